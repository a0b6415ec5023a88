#include "slime/jelly_reference.h"

namespace slime {

JellyReference::JellyReference(const engine::Mesh& restMesh) : mesh(restMesh) {
    const auto& v = mesh.vertices;
    jellyVertices.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        jellyVertices.emplace_back(static_cast<int>(i), v[i], v[i], glm::vec3(0.0f));
    currentMeshVertices = v;
}

void JellyReference::ApplyPressureToPoint(const engine::Transform& transform,
                                          const glm::vec3& point, float pressure,
                                          float targetElevation, float follow, float maxFollow,
                                          float aoe, float sum, float deltaTime) {
    for (JellyVertex& jv : jellyVertices)
        jv.ApplyPressureToVertex(transform, point, pressure, targetElevation, follow, maxFollow,
                                 aoe, sum, deltaTime);
}

void JellyReference::UpdateVertices(float bounceSpeed, float stiffness, float deltaTime) {
    for (size_t i = 0; i < jellyVertices.size(); ++i) {
        JellyVertex& jv = jellyVertices[i];
        jv.UpdateVelocity(bounceSpeed, deltaTime);
        jv.Settle(stiffness, deltaTime);
        jv.currentVertexPosition += jv.currentVelocity * deltaTime;
        currentMeshVertices[i] = jv.currentVertexPosition;
    }
    mesh.vertices = currentMeshVertices;
    mesh.RecalculateBounds();
    mesh.RecalculateNormals();
    mesh.RecalculateTangents();
}

}  // namespace slime
