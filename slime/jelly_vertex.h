#pragma once
#include <glm/vec3.hpp>

namespace engine {
class Transform;
}

namespace slime {

// One vertex of the slime as a damped point mass on a spring to its rest position. This is the
// readable per-vertex form of the soft body: the Jellyfier runs the same steps over columns of
// all vertices at once (JellyBody), and tests and benchmarks hold the two side by side.
//
// All positions are in the slime object's local space; velocities in local units per second.
// A plain vertex knows no engine, so the frame time (scaled seconds) is passed in.
class JellyVertex {
  public:
    JellyVertex(int index, const glm::vec3& initial, const glm::vec3& current,
                const glm::vec3& velocity)
        : vertexIndex(index),
          initialVertexPosition(initial),
          currentVertexPosition(current),
          currentVelocity(velocity) {}

    int vertexIndex;
    glm::vec3 initialVertexPosition;  // rest, fixed after construction
    glm::vec3 currentVertexPosition;
    glm::vec3 currentVelocity;

    glm::vec3 GetCurrentDisplacement() const {
        return currentVertexPosition - initialVertexPosition;
    }

    // Spring: accelerates toward rest by bounceSpeed (1/s^2) times the displacement.
    void UpdateVelocity(float bounceSpeed, float deltaTime);
    // Damping: scales the velocity by 1 - stiffness * deltaTime, unclamped.
    void Settle(float stiffness, float deltaTime);
    // Adds the velocity that pressure at world point `position` gives this vertex. `transform`
    // is the slime object's: the point is taken into local space by its full inverse.
    void ApplyPressureToVertex(const engine::Transform& transform, const glm::vec3& position,
                               float pressure, float targetElevation, float follow, float maxFollow,
                               float aoe, float sum, float deltaTime);
    // Adds the pull of a finger dragged across the surface at world point `position`: `drag`
    // is its acceleration at the point (local units/s^2), falling off as
    // 1 / (1 + r^2 / dragReach^2)^2 with this vertex's distance r from it.
    void ApplyDragToVertex(const engine::Transform& transform, const glm::vec3& position,
                           const glm::vec3& drag, float dragReach, float deltaTime);
};

}  // namespace slime
