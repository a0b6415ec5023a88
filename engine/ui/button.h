#pragma once
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/render/texture.h"
#include "engine/scene/component.h"

namespace engine {

class Image;
class RectTransform;

// A clickable control. Listeners run in the order added.
//
// Looks: the target graphic (an Image; none: the Image on the button's own object) follows
// the button's state by its transition. ColorTint multiplies the image's colour by the
// state's colour. SpriteSwap shows the state's sprite instead (pressedSprite while a pointer
// holds the button, disabledSprite while it is not interactable); a state without its sprite
// keeps the normal sprite, tinted by the state's colour. The image's own `sprite` is never
// changed. Highlighted (hover) and selected (keyboard focus) sprites are kept with the others
// for sprite-swap buttons; pointers on a phone neither hover nor select.
class Button final : public Behaviour<Button> {
  public:
    static constexpr const char* kTypeName = "Button";
    enum class Transition { None, ColorTint, SpriteSwap };
    // The state sprites as one value, read and stored back together.
    struct SpriteState {
        SpriteRef highlightedSprite;
        SpriteRef pressedSprite;
        SpriteRef selectedSprite;
        SpriteRef disabledSprite;
    };
    bool interactable = true;
    Transition transition = Transition::ColorTint;
    Ref<Image> targetGraphic;
    SpriteRef highlightedSprite;
    SpriteRef pressedSprite;
    SpriteRef selectedSprite;
    SpriteRef disabledSprite;
    glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    SpriteState spriteState() const {
        return {highlightedSprite, pressedSprite, selectedSprite, disabledSprite};
    }
    void setSpriteState(SpriteState s) {
        highlightedSprite = std::move(s.highlightedSprite);
        pressedSprite = std::move(s.pressedSprite);
        selectedSprite = std::move(s.selectedSprite);
        disabledSprite = std::move(s.disabledSprite);
    }

    // Held by a pointer (set by the pointer handling, read by the renderer).
    bool isPressed() const { return pressed_; }
    void setPressed(bool p) { pressed_ = p; }
    static void describeReferences(ReferenceTable& r) { r.add(&Button::targetGraphic); }

    void addListener(std::function<void()> fn) { onClick_.push_back(std::move(fn)); }
    // A click calls `method` on `target` while it lives; once it is gone the click does nothing.
    template <class T>
    void addListener(std::type_identity_t<Ref<T>> target, void (T::*method)()) {
        addListener(bindMethod<T>(target, method));
    }
    void removeAllListeners() { onClick_.clear(); }
    int listenerCount() const { return static_cast<int>(onClick_.size()); }
    // A click as the player makes it: ignored unless active, enabled and interactable.
    bool Click();

  private:
    // Listeners are bindings of the original, not copied into spawned copies.
    struct Listeners : std::vector<std::function<void()>> {
        Listeners() = default;
        Listeners(const Listeners&) : std::vector<std::function<void()>>() {}
        Listeners& operator=(const Listeners&) { return *this; }
    };
    Listeners onClick_;
    bool pressed_ = false;
};

// A value in [minValue, maxValue]; listeners get the new value when it changes.
//
// Looks: the slider's rectangle is the track (with its own Image); `fillRect` (a child) is
// stretched from the left edge to the value, and `handleRect` (a child) is centred on it. A
// pointer pressed on the slider sets the value from its position and drags it.
class Slider final : public Behaviour<Slider> {
  public:
    static constexpr const char* kTypeName = "Slider";
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    bool interactable = true;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;

    // The value as a fraction of the range, 0 to 1 (0 for an empty range).
    float normalizedValue() const;
    void setNormalizedValue(float t) { setValue(minValue + t * (maxValue - minValue)); }
    // Anchors the fill and the handle at the current value.
    void layoutVisuals();
    static void describeReferences(ReferenceTable& r) {
        r.add(&Slider::fillRect);
        r.add(&Slider::handleRect);
    }

    float value() const { return value_; }
    // Clamps to the range; listeners run only when the value changes.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    void addListener(std::function<void(float)> fn) { onValueChanged_.push_back(std::move(fn)); }

  private:
    float clampValue(float v) const;
    float value_ = 0.0f;
    struct Listeners : std::vector<std::function<void(float)>> {
        Listeners() = default;
        Listeners(const Listeners&) : std::vector<std::function<void(float)>>() {}
        Listeners& operator=(const Listeners&) { return *this; }
    };
    Listeners onValueChanged_;
};

}  // namespace engine
