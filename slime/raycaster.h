#pragma once
#include <array>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/component.h"

namespace engine {
struct Input;
class AudioSource;
class Camera;
class Slider;
}  // namespace engine

namespace slime {

// Whether the game's menu is open: the slime takes no presses then. The slime knows no shell:
// the game hands the question in when it builds its scene (game/subsystem_links.cpp); unset,
// the menu is never open.
using MenuQuestion = bool (*)();
inline MenuQuestion menuIsOpen = nullptr;

// Turns fingers (or the mouse) into pressure on the slime: every frame a ray from the main
// camera through each finger's screen point; where it hits an object with a Jellyfier, that
// slime is pressed at the hit point. The first press starts the looping squish sound
// (source 0); when no finger is left and the mouse button is up it stops and the release
// sound (source 1) plays once. While the menu is open touches are ignored and the loop is
// silenced without a release sound.
class Raycaster : public engine::Behaviour<Raycaster> {
  public:
    static constexpr const char* kTypeName = "Raycaster";

    // Pressure parameters, overwritten by the slime catalogue whenever a slime is chosen.
    float pressure = 10.0f;
    float targetElevation = 0.05f;
    float followFactor = 0.05f;
    float maxFollow = 0.03f;
    float aoe = 2.0f;
    float sum = 1.0f;
    // [0] plays the loop (a source set to repeat), [1] the release sound.
    std::vector<engine::AudioSource*> loopReleaseSounds;
    engine::Slider* slimeSoundSlider = nullptr;  // its value is used as a volume, 0 to 1

    Raycaster() = default;
    // Settings only; the squish state starts silent in a copy.
    Raycaster(const Raycaster& o)
        : Behaviour(o),
          pressure(o.pressure),
          targetElevation(o.targetElevation),
          followFactor(o.followFactor),
          maxFollow(o.maxFollow),
          aoe(o.aoe),
          sum(o.sum),
          loopReleaseSounds(o.loopReleaseSounds),
          slimeSoundSlider(o.slimeSoundSlider) {}

    void Start() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void remapReferences(const engine::CloneMap& map) override;
    std::string describe() const override { return playingSound ? "squishing" : "silent"; }
    static void describeMethods(engine::MethodTable& m);

    // Every source in loopReleaseSounds takes the slider's current value as its volume.
    void ChangeSlimeVolume();

    bool isPlayingSound() const { return playingSound; }
    // The camera taken before the first frame, or null once it is gone.
    engine::Camera* camera() const;

  private:
    // A finger (or the mouse) as this component has seen it: where it last pressed the slime,
    // for the drag, and whether it came down before the slime was shown (on another toy, or on
    // the key that switched to the slime): such a finger never presses the slime.
    struct Finger {
        int id = 0;
        bool foreign = false;
        bool onSlime = false;  // pressed the slime last frame, at `hit` (world)
        glm::vec3 hit{0.0f};
    };
    static constexpr int kFingers = 10;
    static constexpr int kMouseId = -1000;  // the mouse's slot, no finger's id

    // The slots of this frame's fingers, carried over by id from the frame before.
    void trackFingers(const engine::Input& in);
    Finger* finger(int id);
    void pressAt(const glm::vec2& screenPoint, Finger* f);
    engine::AudioSource* source(size_t i) const {
        return i < loopReleaseSounds.size() ? loopReleaseSounds[i] : nullptr;
    }

    // The main camera, held by component id so that a destroyed camera is noticed.
    uint64_t mainCamera = 0;
    // From the frame the loop was started until it is stopped.
    bool playingSound = false;
    std::array<Finger, kFingers + 1> fingers_{};  // this frame's touches and the mouse
    int fingerCount_ = 0;
};

}  // namespace slime
