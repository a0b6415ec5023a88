/*
 * Shows a menu toggle from two facts, whether the phone can vibrate and whether haptics are
 * enabled, and repaints after a change to either. CheckVibrator() settles the first; Toggle()
 * flips the second and does nothing while the first is false.
 */
#include "sound/vibration_switch.h"

#include "engine/java/haptics.h"
#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"
#include "sound/vibration.h"

namespace sound {

using engine::Haptics;

void VibrationSwitch::describeMethods(engine::MethodTable& t) {
    t.add("Toggle", &VibrationSwitch::Toggle);
    t.add("CheckVibrator", &VibrationSwitch::CheckVibrator);
}

void VibrationSwitch::describeReferences(engine::ReferenceTable& r) {
    r.add(&VibrationSwitch::track);
    r.add(&VibrationSwitch::knob);
    r.add(&VibrationSwitch::caption);
    r.add(&VibrationSwitch::note);
}

bool VibrationSwitch::isOn() const {
    return available_ && Haptics::enabled(engine());
}

void VibrationSwitch::CheckVibrator() {
    if (asked_) return;
    // Set before the query, so a query that throws is not repeated on the next call.
    asked_ = true;
    try {
        available_ = Vibration::HasVibrator(engine());
    } catch (const engine::JavaError& err) {
        engine().log(std::string("vibration: the phone would not say whether it has a vibrator: ") +
                     err.what());
        available_ = false;
    }
    show();
}

void VibrationSwitch::Toggle() {
    if (!available_) return;
    const bool on = !isOn();
    // Stored before show(), which reads the setting back through isOn().
    Haptics::setEnabled(engine(), on);
    // A buzz to feel that it is on.
    if (on) Haptics::Pulse(engine());
    show();
}

void VibrationSwitch::show() {
    const bool on = isOn();
    if (track) track->color = on ? onColor : available_ ? offColor : disabledColor;
    if (caption) caption->color.a = available_ ? 1.0f : 0.45f;
    if (note) note->SetActive(!available_);
    if (knob) {
        // The pivot moves with the anchors: when on, the knob's own right edge, not its centre, is
        // tied to the right edge of its parent.
        const float x = on ? 1.0f : 0.0f;
        knob->anchorMin = {x, 0.5f};
        knob->anchorMax = {x, 0.5f};
        knob->pivot = {x, 0.5f};
    }
}

}  // namespace sound
