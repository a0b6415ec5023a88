#pragma once
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include <glm/vec3.hpp>

#include "engine/scene/component.h"
#include "slime/jelly_body.h"
#include "slime/jelly_vertex.h"

namespace engine {
class Mesh;
class MeshFilter;
}  // namespace engine

namespace slime {

// Makes the mesh of its object behave like jelly: every vertex is a damped spring to its rest
// position; pressure at a world point pushes nearby vertices away and along local +z. The
// object carries a MeshFilter (the slime mesh), a renderer and a collider for the touch ray.
class Jellyfier : public engine::Behaviour<Jellyfier> {
  public:
    static constexpr const char* kTypeName = "Jellyfier";

    float bounceSpeed = 60.0f;  // spring rate, 1/s^2
    float stiffness = 6.0f;     // damping rate, 1/s: velocity *= 1 - stiffness * dt per frame
    bool controllable = false;  // physics contacts dent the slime
    // A finger dragged across the slime pulls the surface near it along: a steady drag at
    // speed u stretches it by about dragHold * u toward the finger's way (the pull scales with
    // bounceSpeed, so firm and soft slimes stretch alike), over about dragReach local units
    // around the finger; faster fingers than maxDragSpeed (local units a second) pull as that.
    float dragHold = 0.45f;  // seconds
    float dragReach = 2.7f;
    float maxDragSpeed = 9.0f;

    Jellyfier() = default;
    // Settings only: a copy sets itself up from its own mesh before its first frame.
    Jellyfier(const Jellyfier& o)
        : Behaviour(o),
          bounceSpeed(o.bounceSpeed),
          stiffness(o.stiffness),
          controllable(o.controllable),
          dragHold(o.dragHold),
          dragReach(o.dragReach),
          maxDragSpeed(o.maxDragSpeed) {}

    void Start() override;
    void Update() override { UpdateVertices(); }
    void OnCollisionEnter(const engine::Collision& collision) override;
    std::string describe() const override;

    // Spring, damping and move for every vertex, then the mesh's positions, bounds, normals
    // and, while something reads them (the mesh's tangentsWanted), tangents. Presses made
    // since the last call are applied first.
    void UpdateVertices();
    // Pressure at world point `point`. Any number of calls per frame; their velocities add up
    // and show at the next UpdateVertices.
    void ApplyPressureToPoint(const glm::vec3& point, float pressure, float targetElevation,
                              float follow, float maxFollow, float aoe, float sum);
    // The same press from a finger moving across the slime at `fingerVelocity` (world units a
    // second): the surface near it is dragged along. A zero velocity presses as above.
    void ApplyPressureToPoint(const glm::vec3& point, float pressure, float targetElevation,
                              float follow, float maxFollow, float aoe, float sum,
                              const glm::vec3& fingerVelocity);

    // ---- read side, for the dump and tests
    bool ready() const { return mesh != nullptr && !jellyVertices.empty(); }
    int vertexCount() const { return jellyVertices.vertexCount(); }
    // Vertex i as the per-vertex form holds it, with every press so far in its velocity.
    JellyVertex vertex(int i);
    const JellyBody& body() const { return jellyVertices; }
    engine::Mesh* ownMesh() const { return mesh; }
    // The tangents of the current frame, for code that reads them: asking keeps them made
    // every frame from now on (the mesh's tangentsWanted). Empty without a mesh.
    const std::vector<glm::vec4>& tangents();
    // The pull (local units/s^2, Press::drag) of a finger at world `point` moving at
    // `fingerVelocity` (world units a second); zero when it does not move.
    glm::vec3 dragFor(const glm::vec3& point, const glm::vec3& fingerVelocity) const;

  private:
    // `impulse`: one push the same in a frame of any length (a landing), not a held finger.
    void press(const glm::vec3& point, float pressure, float targetElevation, float follow,
               float maxFollow, float aoe, float sum, bool impulse,
               const glm::vec3& fingerVelocity = glm::vec3(0.0f));

    engine::MeshFilter* filter = nullptr;  // the object's, taken at set-up
    engine::Mesh* mesh = nullptr;          // this object's own instance, owned by the filter
    // All vertex state, one entry per mesh vertex in mesh order; written into the mesh's own
    // vertex array every frame.
    JellyBody jellyVertices;
};

}  // namespace slime
