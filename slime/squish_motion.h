#pragma once
#include <array>
#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/scene/component.h"

namespace engine {
class AudioSource;
class Slider;
}  // namespace engine

namespace slime {

// Makes the squish follow the fingers. While the slime's loop sounds, the speed of the fingers
// the scene has (fastest of them, screen heights a second; those the interface holds are left
// out) and their number set a wet grain layered over it (`grainSound`, a looping source: silent
// on a still finger, full at `fullSpeed`, a little more with each extra finger; the speed is
// heard through a square root, so that an idle stroke of a few centimetres a second already
// sounds wetter than a resting finger while a fast one does not run away), the loop's
// level (`stillLevel` on a still finger, full when dragged) and its playback speed (up to
// `pitchRise` higher when dragged fast). Both ease toward their targets (`attack` and `release`
// seconds), so a jerky finger does not crackle. The grain follows the slime's volume slider; it
// starts and stops with the loop, which the Raycaster owns.
class SquishMotion : public engine::Behaviour<SquishMotion> {
  public:
    static constexpr const char* kTypeName = "SquishMotion";

    engine::Ref<engine::AudioSource> loopSound;   // the Raycaster's loop source
    engine::Ref<engine::AudioSource> grainSound;  // set to loop
    engine::Ref<engine::Slider> volumeSlider;     // the slime's volume slider, 0 to 1
    float fullSpeed = 0.8f;                       // screen heights a second for a full grain
    // Slower than this reads as a still finger (a resting finger trembles by a pixel or two).
    float stillSpeed = 0.015f;
    float pitchRise = 0.12f;
    float stillLevel = 0.65f;
    float extraFinger = 0.3f;  // grain added by each finger beyond the first
    float attack = 0.04f;      // seconds to follow a speed-up
    float release = 0.18f;     // seconds to follow a slow-down

    SquishMotion() = default;
    // Settings only: a copy has seen no finger.
    SquishMotion(const SquishMotion& o)
        : Behaviour(o),
          loopSound(o.loopSound),
          grainSound(o.grainSound),
          volumeSlider(o.volumeSlider),
          fullSpeed(o.fullSpeed),
          stillSpeed(o.stillSpeed),
          pitchRise(o.pitchRise),
          stillLevel(o.stillLevel),
          extraFinger(o.extraFinger),
          attack(o.attack),
          release(o.release) {}

    void Update() override;
    void OnDisable() override;
    static void describeReferences(engine::ReferenceTable& r);
    std::string describe() const override;

    float motion() const { return motion_; }  // 0 still .. 1 fast, eased

  private:
    // Where each finger was last frame, by id; a finger seen for the first time has no speed.
    struct Seen {
        int id = -1;
        glm::vec2 at{0.0f};
    };
    static constexpr int kFingers = 10;
    std::array<Seen, kFingers> seen_{};
    int seenCount_ = 0;
    bool mouseSeen_ = false;
    glm::vec2 mouseAt_{0.0f};
    float motion_ = 0.0f;
};

}  // namespace slime
