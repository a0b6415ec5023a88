#pragma once
#include <limits>
#include <memory>
#include <optional>

#include <glm/vec3.hpp>

#include "engine/physics/ray.h"

namespace engine {

class Engine;
class Collider;
class Rigidbody;
class SceneObject;

struct RaycastHit {
    Collider* collider = nullptr;
    SceneObject* gameObject = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // unit, facing the ray's origin
    float distance = 0.0f;   // from the ray's origin, world units
};

// 3D physics: ray casts against the enabled colliders of active objects, and simulated bodies
// whose first contacts are delivered as OnCollisionEnter before the behaviours' updates.
//
// Colliders and bodies follow their objects: before every ray cast and every internal step
// the world reads the transforms and collider settings and updates what changed. A collider
// that is disabled, on a deactivated object, or queued for destruction is out of the world
// from that moment on.
class PhysicsWorld {
  public:
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr float kFixedStep = 1.0f / 60.0f;  // seconds of one internal step
    // A hitch of half a second (a phone resuming the game) is caught up in full, so that bodies
    // move through it as through thirty frames; a longer stall drops the time beyond this.
    static constexpr int kMaxStepsPerCall = 31;

    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Nearest hit along the ray, skipping the layer that ignores rays. A ray that starts inside
    // a sphere or box does not hit that shape; triangles are hit from either side.
    std::optional<RaycastHit> Raycast(const Ray& ray,
                                      float maxDistance = std::numeric_limits<float>::infinity());

    // Advances the simulation by `seconds` of scaled time in fixed steps of kFixedStep (the
    // remainder waits for the next call). After each step, moving bodies' transforms are
    // written back, then every pair of objects that started touching in that step gets
    // OnCollisionEnter on every component of both objects. Handlers may destroy, deactivate
    // or spawn objects and may cast rays; a step called from a handler is ignored.
    void step(float seconds);

    glm::vec3 gravity() const;
    void setGravity(const glm::vec3& g);  // world units per second squared; default (0,-9.81,0)

    // Called by colliders and bodies from their lifecycle; repeated calls are harmless.
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addRigidbody(Rigidbody& rb);
    void removeRigidbody(Rigidbody& rb);

  private:
    struct Impl;
    Engine& engine_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
