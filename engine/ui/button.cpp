/*
 * Runs the listeners of clicks and slider changes after checking that the control may react or
 * that its value really changed.
 */
#include "engine/ui/button.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool Button::Click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    // Copy: a listener may add listeners or destroy this button.
    auto listeners = static_cast<const std::vector<std::function<void()>>&>(onClick_);
    // The copy is made through the vector base because copying a Listeners object yields an empty
    // list.
    for (auto& fn : listeners)
        fn();
    return true;
}

float Slider::clampValue(float v) const {
    // A reversed range works too: limits 10 and 0 clamp as 0 to 10.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::setValueWithoutNotify(float v) {
    value_ = clampValue(v);
}

void Slider::setValue(float v) {
    float nv = clampValue(v);
    // Compared after clamping, so pushing past an end already reached notifies nobody.
    if (nv == value_) return;
    value_ = nv;
    auto listeners = static_cast<const std::vector<std::function<void(float)>>&>(onValueChanged_);
    for (auto& fn : listeners)
        fn(value_);
}

}  // namespace engine
