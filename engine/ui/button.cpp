/*
 * Runs the listeners of a click and keeps a slider's value inside its range. Every stored slider
 * value passes through clampValue(), and layoutVisuals() turns its fraction of the range into
 * anchors. Setting a value does not itself move the fill or handle.
 */
#include "engine/ui/button.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/widgets.h"

namespace engine {

bool Button::Click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    // Copy: a listener may add listeners or destroy this button.
    auto listeners = static_cast<const std::vector<std::function<void()>>&>(onClick_);
    for (auto& fn : listeners)
        fn();
    return true;
}

float Slider::clampValue(float v) const {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

float Slider::normalizedValue() const {
    float span = maxValue - minValue;
    if (span == 0.0f) return 0.0f;
    // A reversed range works too: from 10 to 0, a value of 7 gives -3 / -10 = 0.3.
    return std::clamp((value_ - minValue) / span, 0.0f, 1.0f);
}

void Slider::layoutVisuals() {
    float t = normalizedValue();
    if (RectTransform* fill = fillRect) {
        fill->anchorMin = {0.0f, 0.0f};
        fill->anchorMax = {t, 1.0f};
        fill->anchoredPosition = {0.0f, 0.0f};
        fill->sizeDelta.x = 0.0f;
    }
    if (RectTransform* handle = handleRect) {
        handle->anchorMin = {t, 0.0f};
        handle->anchorMax = {t, 1.0f};
        handle->anchoredPosition = {0.0f, 0.0f};
    }
}

void Slider::setValueWithoutNotify(float v) {
    value_ = clampValue(v);
}

void Slider::setValue(float v) {
    float nv = clampValue(v);
    if (nv == value_) return;
    value_ = nv;
    // Copied through the vector base, because the copy constructor of Listeners makes an empty
    // list and no listener would run.
    auto listeners = static_cast<const std::vector<std::function<void(float)>>&>(onValueChanged_);
    for (auto& fn : listeners)
        fn(value_);
}

}  // namespace engine
