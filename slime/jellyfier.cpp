#include "slime/jellyfier.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/physics/collider.h"
#include "engine/scene/engine.h"

namespace slime {

void Jellyfier::Start() {
    filter = GetComponent<engine::MeshFilter>();
    mesh = filter ? filter->mesh() : nullptr;
    if (!mesh) return;  // nothing to shape: the component stays idle
    jellyVertices.build(*mesh);
    if (jellyVertices.droppedTriangles() > 0)
        engine().log("Jellyfier: " + std::to_string(jellyVertices.droppedTriangles()) +
                     " triangles of mesh '" + mesh->name + "' index past its " +
                     std::to_string(mesh->vertexCount()) + " vertices; left out");
    // Sized once here, so that the frames only overwrite; the tangents when asked for.
    mesh->normals.resize(mesh->vertices.size());
    if (mesh->tangentsWanted)
        mesh->tangents.resize(mesh->vertices.size());
    else
        mesh->tangents.clear();
}

const std::vector<glm::vec4>& Jellyfier::tangents() {
    static const std::vector<glm::vec4> none;
    if (!ready()) return none;
    mesh->tangentsWanted = true;
    jellyVertices.makeTangents(*mesh);
    return mesh->tangents;
}

void Jellyfier::UpdateVertices() {
    if (!ready()) return;
    const int restored =
        jellyVertices.step(bounceSpeed, stiffness, engine().time().deltaTime, *mesh);
    // A blow-up (parameters far outside what a slime uses) stays with the vertices it hit.
    if (restored > 0)
        engine().log("Jellyfier: " + std::to_string(restored) +
                     " vertices were not finite; put back at rest");
}

void Jellyfier::ApplyPressureToPoint(const glm::vec3& point, float pressure, float targetElevation,
                                     float follow, float maxFollow, float aoe, float sum) {
    press(point, pressure, targetElevation, follow, maxFollow, aoe, sum, false);
}

void Jellyfier::ApplyPressureToPoint(const glm::vec3& point, float pressure, float targetElevation,
                                     float follow, float maxFollow, float aoe, float sum,
                                     const glm::vec3& fingerVelocity) {
    press(point, pressure, targetElevation, follow, maxFollow, aoe, sum, false, fingerVelocity);
}

void Jellyfier::press(const glm::vec3& point, float pressure, float targetElevation, float follow,
                      float maxFollow, float aoe, float sum, bool impulse,
                      const glm::vec3& fingerVelocity) {
    if (!ready()) return;
    Press p;
    // Once per press rather than once per vertex: the same conversion, so the same point.
    p.point = transform().InverseTransformPoint(point);
    p.pressure = pressure;
    p.targetElevation = targetElevation;
    p.follow = follow;
    p.maxFollow = maxFollow;
    p.aoe = aoe;
    p.sum = sum;
    p.deltaTime = engine().time().deltaTime;
    p.impulse = impulse;
    if (fingerVelocity != glm::vec3(0.0f)) {
        p.drag = dragFor(point, fingerVelocity);
        p.dragReach = dragReach;
    }
    jellyVertices.press(p);
}

glm::vec3 Jellyfier::dragFor(const glm::vec3& point, const glm::vec3& fingerVelocity) const {
    if (!(dragHold > 0.0f) || !(dragReach > 0.0f)) return glm::vec3(0.0f);
    // The finger's velocity in local units a second (scale included), capped.
    const engine::Transform& t = transform();
    glm::vec3 u = t.InverseTransformPoint(point) - t.InverseTransformPoint(point - fingerVelocity);
    const float speed = glm::length(u);
    if (!std::isfinite(speed) || speed <= 0.0f) return glm::vec3(0.0f);
    if (speed > maxDragSpeed) u *= maxDragSpeed / speed;
    // dragHold * bounceSpeed sets how far a steady drag stretches the surface against its
    // springs; the damping's share lets the surface keep pace with the finger meanwhile.
    return u * (dragHold * std::max(bounceSpeed, 0.0f) + std::max(stiffness, 0.0f));
}

void Jellyfier::OnCollisionEnter(const engine::Collision& collision) {
    if (!controllable || collision.contactCount() == 0) return;
    // Fixed response: maxFollow 0 leaves out the follow term, f = 5 / (r + 0.005). A landing
    // is one push, as in a frame of a sixtieth of a second, however long this frame is: not a
    // finger held through it.
    press(collision.GetContact(0).point, 5.0f, 0.05f, 0.0f, 0.0f, 1.0f, 0.005f, true);
}

JellyVertex Jellyfier::vertex(int i) {
    jellyVertices.flushPresses();
    glm::vec3 rest = jellyVertices.restPosition(i);
    return JellyVertex(i, rest, jellyVertices.position(i), jellyVertices.velocity(i));
}

std::string Jellyfier::describe() const {
    if (!ready()) return "no mesh";
    int at = 0;
    float d = jellyVertices.maxDisplacement(&at);
    const int broken = jellyVertices.nonFiniteCount();
    std::string out = std::to_string(vertexCount()) + " vertices, ";
    if (at < 0) return out + "none finite";
    glm::vec3 p = jellyVertices.restPosition(at);
    out += "max displacement " + engine::formatFloat(d) + " at (" + engine::formatFloat(p.x) +
           ", " + engine::formatFloat(p.y) + ", " + engine::formatFloat(p.z) + ")";
    if (broken > 0) out += ", " + std::to_string(broken) + " not finite";
    return out;
}

}  // namespace slime
