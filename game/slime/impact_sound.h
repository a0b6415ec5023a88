#pragma once
#include "engine/scene/component.h"

#include <cstdint>

namespace engine {
class AudioSource;
class Slider;
}  // namespace engine

namespace game {

// Plays `sound` when its object's body lands on something, as loud as the landing is hard
// (full at `fullSpeed` world units a second, nothing below `minSpeed`), at most once every
// `gap` seconds so that a rolling marble does not chatter. With a `volumeSlider` (the toy's
// volume, 0 to 1) the landing is scaled by its value, so a toy the player muted stays quiet.
class ImpactSound : public engine::Behaviour<ImpactSound> {
  public:
    static constexpr const char* kTypeName = "ImpactSound";

    engine::Ref<engine::AudioSource> sound;
    engine::Ref<engine::Slider> volumeSlider;  // optional
    float fullSpeed = 6.0f;
    float minSpeed = 0.6f;
    float gap = 0.15f;

    ImpactSound() = default;
    // Settings only: a copy has not landed yet.
    ImpactSound(const ImpactSound& o)
        : Behaviour(o),
          sound(o.sound),
          volumeSlider(o.volumeSlider),
          fullSpeed(o.fullSpeed),
          minSpeed(o.minSpeed),
          gap(o.gap) {}

    void Update() override;
    void OnCollisionEnter(const engine::Collision& c) override;
    static void describeReferences(engine::ReferenceTable& r);

  private:
    float speed_ = 0.0f;      // the body's speed before this frame's step
    double lastPlay_ = -1e9;  // game time of the last landing heard
};

}  // namespace game
