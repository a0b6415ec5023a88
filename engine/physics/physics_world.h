#pragma once
#include <limits>
#include <memory>
#include <optional>

#include "engine/physics/ray.h"

namespace engine {

class Engine;
class Collider;
class SceneObject;

struct RaycastHit {
    Collider* collider = nullptr;
    SceneObject* gameObject = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
};

// 3D physics: ray casts against the enabled colliders of active objects, and simulated bodies
// whose first contacts are delivered as OnCollisionEnter before the behaviours' updates.
class PhysicsWorld {
  public:
    static constexpr int kIgnoreRaycastLayer = 2;
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld();

    // Nearest hit along the ray, skipping the layer that ignores rays.
    std::optional<RaycastHit> Raycast(const Ray& ray,
                                      float maxDistance = std::numeric_limits<float>::infinity());
    void step(float seconds);

    // Called by colliders and bodies.
    void addCollider(Collider& c);
    void removeCollider(Collider& c);

  private:
    struct Impl;
    Engine& engine_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
