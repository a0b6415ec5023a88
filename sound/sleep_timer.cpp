#include "sound/sleep_timer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"
#include "sound/ambient_manager.h"

namespace sound {

void SleepTimer::describeMethods(engine::MethodTable& t) {
    t.add("Cycle", &SleepTimer::Cycle);
}

void SleepTimer::describeReferences(engine::ReferenceTable& r) {
    r.add(&SleepTimer::mixer);
    r.add(&SleepTimer::valueText);
}

std::string SleepTimer::describe() const {
    return minutes() == 0
               ? "off"
               : std::to_string(minutes()) + " min, " +
                     std::to_string(static_cast<int>(std::ceil(secondsLeft_))) + " s left";
}

void SleepTimer::Cycle() {
    if (choice_ == 0 && valueText && !valueText->text.empty()) offCaption_ = valueText->text;
    choice_ = (choice_ + 1) % static_cast<int>(std::size(kChoices));
    secondsLeft_ = 60.0f * static_cast<float>(kChoices[choice_]);
    shownSeconds_ = -1;
    // A fade in progress, or loops paused by the last run: the sound comes back.
    if (mixer && (fading_ || mixer->paused())) mixer->Wake();
    fading_ = false;
    show();
}

void SleepTimer::stop() {
    choice_ = 0;
    secondsLeft_ = 0.0f;
    fading_ = false;
}

void SleepTimer::Update() {
    if (choice_ == 0) return;
    if (fading_ && mixer && mixer->playerChanges() != changesAtFade_) {
        // The player is still up: the mixer has woken the sound, and the timer is done.
        engine().log("sleep timer: off, the mix was changed");
        stop();
        show();
        return;
    }
    secondsLeft_ -= engine().time().unscaledDeltaTime;
    if (secondsLeft_ <= kFadeSeconds) {
        if (!fading_) {
            fading_ = true;
            changesAtFade_ = mixer ? mixer->playerChanges() : 0;
            engine().log("sleep timer: the sounds fade out");
        }
        // Squared: the level falls evenly to the ear rather than lingering loud then dropping.
        const float u = std::clamp(secondsLeft_ / kFadeSeconds, 0.0f, 1.0f);
        if (mixer) mixer->setSleepFade(u * u);
    }
    if (secondsLeft_ <= 0.0f) {
        stop();
        engine().log("sleep timer: the sounds are paused");
        if (mixer) mixer->PauseLoops();
    }
    show();
}

void SleepTimer::show() {
    if (!valueText) return;
    if (choice_ == 0) {
        // Once shown, the caption is left alone: a translation may have its turn after.
        if (shownSeconds_ != 0 && valueText->text != offCaption_) valueText->text = offCaption_;
        shownSeconds_ = 0;
        return;
    }
    // Rounded up: 899.98 shows "15:00" and 0.2 shows "00:01".
    const int left = static_cast<int>(std::ceil(secondsLeft_));
    if (left == shownSeconds_) return;  // a new text once a second, not every frame
    shownSeconds_ = left;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", left / 60, left % 60);
    valueText->text = buf;
}

}  // namespace sound
