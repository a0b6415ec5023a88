#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "engine/mesh/mesh.h"
#include "slime/jelly_body.h"
#include "slime/jelly_vertex.h"

namespace engine {
class Transform;
}

namespace slime {

// The soft body done the plain way: one JellyVertex object per mesh vertex, the pressure point
// taken into local space for every vertex, and the mesh's generic Recalculate functions. The
// game runs the Jellyfier; this is the yardstick its tests and benchmarks hold it against.
class JellyReference {
  public:
    explicit JellyReference(const engine::Mesh& restMesh);

    void ApplyPressureToPoint(const engine::Transform& transform, const glm::vec3& point,
                              float pressure, float targetElevation, float follow, float maxFollow,
                              float aoe, float sum, float deltaTime);
    // The same press from a dragging finger: `drag` (local units/s^2) and `dragReach` as in
    // Press.
    void ApplyPressureToPoint(const engine::Transform& transform, const glm::vec3& point,
                              float pressure, float targetElevation, float follow, float maxFollow,
                              float aoe, float sum, float deltaTime, const glm::vec3& drag,
                              float dragReach);
    void UpdateVertices(float bounceSpeed, float stiffness, float deltaTime);

    std::vector<JellyVertex> jellyVertices;
    std::vector<glm::vec3> currentMeshVertices;
    // The frame's presses, world points, applied in UpdateVertices (in each of its steps).
    std::vector<Press> presses;
    engine::Mesh mesh;

  private:
    const engine::Transform* transform_ = nullptr;
};

}  // namespace slime
