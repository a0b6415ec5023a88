#pragma once
#include <cstdint>
#include <deque>

#include <glm/vec3.hpp>

#include "engine/scene/component.h"

namespace engine {
class SceneObject;
}

namespace game {

// Drops a marble on the slime: spawns a copy of `marbleTemplate` (a sphere with a collider and
// a Rigidbody) under `marbleParent`, at `dropPoint` plus a random sideways offset, and lets it
// fall. Each marble is destroyed after `lifetime` seconds; at most `maxMarbles` are live, the
// oldest goes first. With a controllable Jellyfier, the first contact dents the slime.
class MarbleDropper : public engine::Behaviour<MarbleDropper> {
  public:
    static constexpr const char* kTypeName = "MarbleDropper";

    engine::Ref<engine::SceneObject> marbleTemplate;
    engine::Ref<engine::SceneObject> marbleParent;
    glm::vec3 dropPoint{0.0f, 4.5f, -0.6f};  // world
    float spread = 1.2f;                     // +- x offset, world units
    float lifetime = 6.0f;                   // seconds
    int maxMarbles = 4;

    MarbleDropper() = default;
    // Settings only: a copy has dropped nothing.
    MarbleDropper(const MarbleDropper& o)
        : Behaviour(o),
          marbleTemplate(o.marbleTemplate),
          marbleParent(o.marbleParent),
          dropPoint(o.dropPoint),
          spread(o.spread),
          lifetime(o.lifetime),
          maxMarbles(o.maxMarbles) {}

    void Drop();
    int liveMarbles() const;

    static void describeReferences(engine::ReferenceTable& r);
    static void describeMethods(engine::MethodTable& m);

  private:
    std::deque<uint64_t> dropped_;  // object ids, oldest first
};

}  // namespace game
