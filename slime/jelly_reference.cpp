/*
 * Steps a soft body one vertex at a time. Presses are queued with their world points and leave
 * velocities alone until UpdateVertices, which replays the whole queue in each step of every
 * vertex, then empties it. Vertices never read each other, so one can run through all its steps
 * before the next begins. The results pass through currentMeshVertices into the mesh, whose
 * bounds, normals and tangents are then rebuilt.
 */
#include "slime/jelly_reference.h"

#include <cmath>

#include "slime/jelly_body.h"

namespace slime {

JellyReference::JellyReference(const engine::Mesh& restMesh) : mesh(restMesh) {
    const auto& v = mesh.vertices;
    jellyVertices.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        jellyVertices.emplace_back(static_cast<int>(i), v[i], v[i], glm::vec3(0.0f));
    // Gives the array its full size, since UpdateVertices writes it by index.
    currentMeshVertices = v;
}

void JellyReference::ApplyPressureToPoint(const engine::Transform& transform,
                                          const glm::vec3& point, float pressure,
                                          float targetElevation, float follow, float maxFollow,
                                          float aoe, float sum, float deltaTime) {
    // Kept for the next update's steps: each presses for its own length, as the finger is
    // down through that frame.
    presses.push_back({point, pressure, targetElevation, follow, maxFollow, aoe, sum, deltaTime});
    // Only the latest transform is kept, by address: it serves all queued presses and must stay
    // alive until UpdateVertices has run.
    transform_ = &transform;
}

void JellyReference::ApplyPressureToPoint(const engine::Transform& transform,
                                          const glm::vec3& point, float pressure,
                                          float targetElevation, float follow, float maxFollow,
                                          float aoe, float sum, float deltaTime,
                                          const glm::vec3& drag, float dragReach) {
    ApplyPressureToPoint(transform, point, pressure, targetElevation, follow, maxFollow, aoe, sum,
                         deltaTime);
    presses.back().drag = drag;
    presses.back().dragReach = dragReach;
}

void JellyReference::UpdateVertices(float bounceSpeed, float stiffness, float deltaTime) {
    // Equal steps of at most 1/60 s; a vertex that is no longer finite goes back to rest.
    const int steps = JellyBody::stepsFor(deltaTime);
    const float h = JellyBody::frameTime(deltaTime) / static_cast<float>(steps);

    for (size_t i = 0; i < jellyVertices.size(); ++i) {
        JellyVertex& jv = jellyVertices[i];
        for (int s = 0; s < steps; ++s) {
            for (const Press& p : presses) {
                // If a 0.04 s frame is split into three steps, its press acts for about 0.0133 s
                // in each.
                const float dt =
                    steps == 1 ? p.deltaTime
                               : JellyBody::frameTime(p.deltaTime) / static_cast<float>(steps);
                jv.ApplyPressureToVertex(*transform_, p.point, p.pressure, p.targetElevation,
                                         p.follow, p.maxFollow, p.aoe, p.sum, dt);
                if (p.drag != glm::vec3(0.0f))
                    jv.ApplyDragToVertex(*transform_, p.point, p.drag, p.dragReach, dt);
            }
            // The order matters: the spring reads the position before the move, damping also
            // scales the push just added, and the move uses the resulting velocity.
            jv.UpdateVelocity(bounceSpeed, h);
            jv.Settle(stiffness, h);
            jv.currentVertexPosition += jv.currentVelocity * h;
        }
        const glm::vec3 p = jv.currentVertexPosition, v = jv.currentVelocity;
        // One test covers six components: a NaN or infinity carries through the sum, and opposite
        // infinities give NaN.
        if (!std::isfinite(p.x + p.y + p.z + v.x + v.y + v.z)) {
            jv.currentVertexPosition = jv.initialVertexPosition;
            jv.currentVelocity = glm::vec3(0.0f);
        }
        currentMeshVertices[i] = jv.currentVertexPosition;
    }
    presses.clear();
    mesh.vertices = currentMeshVertices;
    mesh.RecalculateBounds();
    mesh.RecalculateNormals();
    mesh.RecalculateTangents();
}

}  // namespace slime
