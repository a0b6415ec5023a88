#include "slime/squish_motion.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"

namespace slime {

void SquishMotion::describeReferences(engine::ReferenceTable& r) {
    r.add(&SquishMotion::loopSound);
    r.add(&SquishMotion::grainSound);
    r.add(&SquishMotion::volumeSlider);
}

std::string SquishMotion::describe() const {
    return "motion=" + engine::formatFloat(motion_);
}

void SquishMotion::OnDisable() {
    if (engine::AudioSource* grain = grainSound) grain->Stop();
    if (engine::AudioSource* loop = loopSound) {
        loop->setPitch(1.0f);
        loop->setLevel(1.0f);
    }
    motion_ = 0.0f;
    seenCount_ = 0;
    mouseSeen_ = false;
}

void SquishMotion::Update() {
    // The fingers the slime's scene has, as the Raycaster reads them: one that scrolls the
    // picker or drags the volume slider is no drag of the slime.
    const engine::Input& in = engine().sceneInput();
    const float dt = engine().time().deltaTime;
    const float screenH = static_cast<float>(std::max(engine().screen().height, 1));

    // The fastest finger, in screen heights a second; fingers new this frame count as still.
    float fastest = 0.0f;
    std::array<Seen, kFingers> now{};
    int nowCount = 0;
    for (const engine::Touch& t : in.touches) {
        for (int k = 0; k < seenCount_; ++k)
            if (seen_[static_cast<size_t>(k)].id == t.fingerId && dt > 0.0f)
                fastest =
                    std::max(fastest, glm::length(t.position - seen_[static_cast<size_t>(k)].at) /
                                          screenH / dt);
        if (nowCount < kFingers) now[static_cast<size_t>(nowCount++)] = {t.fingerId, t.position};
    }
    seen_ = now;
    seenCount_ = nowCount;
    const bool mouse = in.touches.empty() && in.mouseHeld;
    if (mouse && mouseSeen_ && dt > 0.0f)
        fastest = std::max(fastest, glm::length(in.mousePosition - mouseAt_) / screenH / dt);
    mouseSeen_ = mouse;
    mouseAt_ = in.mousePosition;

    engine::AudioSource* loop = loopSound;
    engine::AudioSource* grain = grainSound;
    const bool squishing = loop && loop->isPlaying();
    const int fingers = std::max(in.touchCount(), mouse ? 1 : 0);
    const float moving =
        std::max(fastest - stillSpeed, 0.0f) / std::max(fullSpeed - stillSpeed, 1e-3f);
    float target = squishing ? std::min(std::sqrt(moving), 1.0f) : 0.0f;
    // Ease toward the target: quicker up than down, so a drag is heard at once and a pause
    // between strokes does not snap to silence. Time constants in seconds, any frame rate.
    const float tau = target > motion_ ? attack : release;
    motion_ += (target - motion_) * (1.0f - std::exp(-dt / std::max(tau, 1e-3f)));
    if (!std::isfinite(motion_)) motion_ = 0.0f;

    if (loop) {
        loop->setPitch(1.0f + pitchRise * motion_);
        loop->setLevel(stillLevel + (1.0f - stillLevel) * motion_);
    }
    if (!grain) return;
    if (!squishing) {
        grain->Stop();
        motion_ = 0.0f;
        return;
    }
    if (!grain->isPlaying()) grain->Play();
    engine::Slider* slider = volumeSlider;
    const float level = slider ? slider->value() : 1.0f;
    const float crowd = 1.0f + extraFinger * static_cast<float>(std::max(fingers - 1, 0));
    // The grain comes in ahead of the loop's rise: it is what tells a stroke from a press.
    grain->setVolume(std::clamp(level * std::sqrt(motion_) * crowd, 0.0f, 1.0f));
}

}  // namespace slime
