#pragma once
#include <span>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/random.h"
#include "engine/mesh/mesh.h"
#include "engine/particles/particle_system.h"
#include "engine/scene/component.h"

namespace toys {

// The curls of soap a carving peels off: thin ribbons rolled into a loose spiral, each a
// little different (its length, width, how tightly and how many times it rolls), that fly
// off the cut, tumble as they fall and come to rest lying on the table (the `table` object's
// height), where they stay until cleared with the bar. When all `maxCurls` are out, a new
// curl takes the place of the oldest.
//
// They are drawn as one mesh, the object's MeshFilter's, in world space (the object itself
// stays at the origin, unturned and unscaled), with the material its MeshRenderer is given.
// Storage for every curl is made when the component wakes: emitting, falling and settling
// allocate nothing.
class SoapCurls : public engine::Behaviour<SoapCurls> {
  public:
    static constexpr const char* kTypeName = "SoapCurls";
    static constexpr int kSegments = 16;  // along a ribbon

    // One curl. Its shape, in its own frame: a ribbon `width` wide along x, rolled round the
    // x axis from radius `radius` inwards through `turns` turns, drifting `drift` along x
    // as it rolls.
    struct Curl {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 spin{0.0f};  // world axis times radians a second
        float radius = 0.1f, width = 0.1f, turns = 1.5f, drift = 0.0f;
        float age = 0.0f;
        bool settled = false;
        float settling = 1.0f;  // 0 to 1: from the pose it landed in to the one it lies in
        glm::quat landed{1.0f, 0.0f, 0.0f, 0.0f}, lies{1.0f, 0.0f, 0.0f, 0.0f};
    };

    int maxCurls = 240;
    engine::Ref<engine::SceneObject> table;  // its world height is the table's
    glm::vec3 gravity{0.0f, -9.0f, 0.0f};
    float drag = 1.2f;                        // per second, as the particles' drag
    engine::FloatRange speed{0.5f, 1.5f};     // off the cut, world units a second at scale 1
    engine::FloatRange radius{0.07f, 0.13f};  // the outer roll's radius, at scale 1
    engine::FloatRange width{0.05f, 0.1f};    // across the ribbon, at scale 1
    engine::FloatRange turns{1.4f, 2.8f};
    engine::FloatRange drift{1.0f, 3.2f};  // along the roll over its length, in widths
    float settleTime = 0.15f;              // seconds to come to lie once landed

    SoapCurls() = default;
    // Settings only: a copy makes its own mesh and has no curls.
    SoapCurls(const SoapCurls& o)
        : Behaviour(o),
          maxCurls(o.maxCurls),
          table(o.table),
          gravity(o.gravity),
          drag(o.drag),
          speed(o.speed),
          radius(o.radius),
          width(o.width),
          turns(o.turns),
          drift(o.drift),
          settleTime(o.settleTime) {}

    void Awake() override;
    void Update() override;
    // Hidden with its toy: nothing is left lying for its return.
    void OnDisable() override;
    static void describeReferences(engine::ReferenceTable& r);
    std::string describe() const override;

    // `count` curls off a cut at `at` (world), leaving the face along `out` (its outward
    // normal) and along the stroke `along` (either may be zero), sized by `scale` (the bar's).
    void Emit(int count, glm::vec3 at, glm::vec3 out, glm::vec3 along, float scale = 1.0f);
    void Clear();
    // The bar moved from `from` at scale `fromScale` to `to` at `toScale` (a screen of another
    // shape): every curl moves and scales with it, those lying on the old table onto the new.
    void Refit(glm::vec3 from, float fromScale, glm::vec3 to, float toScale);
    // Advances by `seconds` in steps of at most a 60th of a second (a hitch lands the curls
    // where the same time at 60 frames a second would).
    void Simulate(float seconds);

    int curlCount() const { return count_; }
    int settledCount() const;
    // The live curls, oldest first only until the first replacement.
    std::span<const Curl> curls() const { return {curls_.data(), static_cast<size_t>(count_)}; }

  private:
    void write(size_t slot);     // the curl's vertices into the mesh
    void collapse(size_t slot);  // an empty slot: all its vertices at one point
    float tableHeight() const;

    std::vector<Curl> curls_;
    int count_ = 0;
    size_t next_ = 0;  // the slot the next curl takes when all are out
    engine::MeshRef mesh_;
    engine::Random random_;
    bool changed_ = false;
};

}  // namespace toys
