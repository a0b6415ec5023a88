/*
 * Runs one mixer row: fills in its picture and caption, passes a click on its lock to the ad hook,
 * and fits its height to its picture. The lock button's active flag is the row's locked state:
 * isLocked() reads it and Unlock() clears it. Configure() may itself call Unlock(), so the row
 * must already stand at its final place among its siblings, from which the stored key is derived.
 */
#include "sound/sound_container.h"

#include "engine/prefs/prefs.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "sound/ad_requests.h"

namespace sound {

void SoundContainer::describeMethods(engine::MethodTable& t) {
    t.add("WatchVideo", &SoundContainer::WatchVideo);
    t.add("Unlock", &SoundContainer::Unlock);
}

// Each widget pointer a cloned row must own needs its line here, or the copy would keep driving
// the template's widget.
void SoundContainer::remapReferences(const engine::CloneMap& map) {
    map.remap(soundImage);
    map.remap(volumeSlider);
    map.remap(soundNameText);
    map.remap(vipAccessButton);
}

// A row without a lock button counts as unlocked.
bool SoundContainer::isLocked() const {
    return vipAccessButton && vipAccessButton->object().activeSelf();
}

std::string SoundContainer::describe() const {
    return isLocked() ? "locked" : "unlocked";
}

void SoundContainer::Configure(engine::SpriteRef soundSprite, const std::string& soundName,
                               bool requiresVIP) {
    if (soundSprite && soundImage) soundImage->sprite = std::move(soundSprite);
    if (soundNameText) soundNameText->text = soundName;
    if (vipAccessButton) {
        // By id: a click that comes after the row is gone does nothing.
        vipAccessButton->addListener([&e = engine(), self = id()] {
            if (auto* row = dynamic_cast<SoundContainer*>(e.componentById(self))) row->WatchVideo();
        });
    }
    if (!requiresVIP) Unlock();
}

void SoundContainer::WatchVideo() {
    if (showRewardedVideo) showRewardedVideo(*this);
}

void SoundContainer::RewardStep() {
    engine().log("调用 回调");
    Unlock();
}

void SoundContainer::Unlock() {
    if (vipAccessButton) vipAccessButton->object().SetActive(false);
    const int index = object().siblingIndex() - 1;
    engine().prefs().SetInt(kUnlockKeyPrefix + std::to_string(index), 1);
}

void SoundContainer::Start() {
    StartCoroutine(SizeRow());
}

engine::Routine SoundContainer::SizeRow() {
    co_await engine::NextFrame{};
    auto* picture = object().GetComponent<engine::Image>();
    auto* rect = object().GetComponent<engine::RectTransform>();
    if (!picture || !picture->sprite || !rect) co_return;
    const engine::Sprite& s = *picture->sprite;
    // Both sizes test s.w, so a sprite without a width takes width and height together from its
    // texture.
    const float w = static_cast<float>(s.w > 0 ? s.w : (s.texture ? s.texture->width : 0));
    const float h = static_cast<float>(s.w > 0 ? s.h : (s.texture ? s.texture->height : 0));
    // A picture with no size has no aspect: the row keeps the height it has.
    if (!(w > 0.0f) || !(h > 0.0f)) co_return;
    const float aspect = w / h;
    // For example, 600 pixels at scale 2 are 300 units; a 512 by 256 picture then gives height
    // 150.
    const float width = rect->screenRect().z / rect->canvasScale();  // canvas units
    rect->sizeDelta.y = width / aspect;
}

}  // namespace sound
