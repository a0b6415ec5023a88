#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/physics/ray.h"

namespace engine {

class Collider2D;
class Transform;

// Where a ray from the camera meets a 2D collider.
struct PointerHit2D {
    Collider2D* collider = nullptr;
    glm::vec3 point{0.0f};  // world, on the collider's plane
    float distance = 0.0f;  // along the ray
};

// The enabled 2D colliders of active objects, in the order they were enabled. Colliders add
// and remove themselves; nothing here owns them.
class Physics2D {
  public:
    Physics2D() {
        colliders_.reserve(256);
        snapshot_.reserve(256);
    }

    void add(Collider2D& c);
    void remove(Collider2D& c);
    const std::vector<Collider2D*>& colliders() const { return colliders_; }

    // The topmost collider that the ray meets, each collider tested on the plane z = its
    // object's world z. Topmost: the highest sorting order of a SpriteRenderer on the
    // collider's object (0 without one), then the nearest to the ray's origin, then the one
    // enabled last (spawned later, drawn later). No hit: collider is null.
    PointerHit2D topmost(const Ray& ray) const;

    // The same query, many times in one frame: snapshot() reads every collider's placement and
    // sorting order once, and topmostInSnapshot() answers from that. Colliders disabled since
    // the snapshot are skipped; ones enabled since are not seen until the next snapshot. Valid
    // within one frame (destruction waits for its end).
    void snapshot();
    PointerHit2D topmostInSnapshot(const Ray& ray) const;

  private:
    struct Placed {
        Collider2D* collider;
        glm::mat4 localToWorld;
        glm::vec2 centre;  // world x, y of the shape's bounding circle
        float bound2;      // its radius, squared (world units)
        int order;
    };
    std::vector<Collider2D*> colliders_;  // never owns
    std::vector<Placed> snapshot_;
    std::vector<std::pair<const Transform*, glm::mat4>> ancestors_;  // of the last snapshot
};

}  // namespace engine
