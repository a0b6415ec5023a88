#pragma once
#include <string>

#include "engine/render/texture.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"

namespace engine {
class Button;
class Image;
class Slider;
class Text;
}  // namespace engine

namespace sound {

// One row of the ambient mixer: the sound's picture, its name, its volume slider and the lock
// button that stays in front of the slider until the sound is unlocked by a rewarded video.
// The row takes its sound index from its place under the list's content: child position - 1.
class SoundContainer : public engine::Behaviour<SoundContainer> {
  public:
    static constexpr const char* kTypeName = "SoundContainer";
    static constexpr const char* kUnlockKeyPrefix = "SOUNDUNLOCKED";

    engine::Image* soundImage = nullptr;
    engine::Slider* volumeSlider = nullptr;
    engine::Text* soundNameText = nullptr;
    engine::Button* vipAccessButton = nullptr;

    // Fills the row and wires its lock; a row that needs no video is unlocked at once.
    void Configure(engine::SpriteRef soundSprite, const std::string& soundName, bool requiresVIP);
    // The lock's click: asks the game's ads for a rewarded video (sound/ad_requests.h).
    void WatchVideo();
    // Hides the lock and stores "SOUNDUNLOCKED" + (child position - 1) = 1.
    void Unlock();
    // While the lock stands in front of the slider.
    bool isLocked() const;

    void Start() override;
    void remapReferences(const engine::CloneMap& map) override;
    std::string describe() const override;
    static void describeMethods(engine::MethodTable& t);

    // The reward of a completed video (the ad side calls it): a log line, then Unlock().
    void RewardStep();

  private:
    // One frame after the start: height = width / aspect of the row's own picture.
    engine::Routine SizeRow();
};

}  // namespace sound
