#include "sound/vibration_switch.h"

#include "engine/java/haptics.h"
#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"

namespace sound {

using engine::Haptics;

void VibrationSwitch::describeMethods(engine::MethodTable& t) {
    t.add("Toggle", &VibrationSwitch::Toggle);
}

void VibrationSwitch::remapReferences(const engine::CloneMap& map) {
    map.remap(track);
    map.remap(knob);
}

bool VibrationSwitch::isOn() const {
    return Haptics::enabled(engine());
}

void VibrationSwitch::Toggle() {
    const bool on = !isOn();
    Haptics::setEnabled(engine(), on);
    // A buzz to feel that it is on.
    if (on) Haptics::Pulse(engine());
    show();
}

void VibrationSwitch::show() {
    const bool on = isOn();
    if (track) track->color = on ? onColor : offColor;
    if (knob) {
        const float x = on ? 1.0f : 0.0f;
        knob->anchorMin = {x, 0.5f};
        knob->anchorMax = {x, 0.5f};
        knob->pivot = {x, 0.5f};
    }
}

}  // namespace sound
