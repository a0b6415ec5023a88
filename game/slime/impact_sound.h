#pragma once
#include "engine/scene/component.h"

namespace engine {
class AudioSource;
}

namespace game {

// Plays `sound` when its object's body lands on something, as loud as the landing is hard
// (full at `fullSpeed` world units a second, nothing below `minSpeed`), at most once every
// `gap` seconds so that a rolling marble does not chatter.
class ImpactSound : public engine::Behaviour<ImpactSound> {
  public:
    static constexpr const char* kTypeName = "ImpactSound";

    engine::AudioSource* sound = nullptr;
    float fullSpeed = 6.0f;
    float minSpeed = 0.6f;
    float gap = 0.15f;

    ImpactSound() = default;
    // Settings only: a copy has not landed yet.
    ImpactSound(const ImpactSound& o)
        : Behaviour(o), sound(o.sound), fullSpeed(o.fullSpeed), minSpeed(o.minSpeed), gap(o.gap) {}

    void Update() override;
    void OnCollisionEnter(const engine::Collision& c) override;
    void remapReferences(const engine::CloneMap& map) override;

  private:
    float speed_ = 0.0f;      // the body's speed before this frame's step
    double lastPlay_ = -1e9;  // game time of the last landing heard
};

}  // namespace game
