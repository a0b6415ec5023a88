#pragma once
#include <functional>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/render/texture.h"
#include "engine/scene/component.h"

namespace engine {

class Image;
class RectTransform;

// A clickable control. Listeners run in the order added.
//
// Looks: the target graphic (an Image; none: the Image on the button's own object) shows
// pressedSprite while a pointer holds the button and disabledSprite while it is not
// interactable. A state without its sprite keeps the normal sprite, tinted by the state's
// colour instead. The image's own `sprite` is never changed.
class Button final : public Behaviour<Button> {
  public:
    static constexpr const char* kTypeName = "Button";
    bool interactable = true;
    Image* targetGraphic = nullptr;
    SpriteRef pressedSprite;
    SpriteRef disabledSprite;
    glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // Held by a pointer (set by the pointer handling, read by the renderer).
    bool isPressed() const { return pressed_; }
    void setPressed(bool p) { pressed_ = p; }
    void remapReferences(const CloneMap& map) override;

    void addListener(std::function<void()> fn) { onClick_.push_back(std::move(fn)); }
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
    RectTransform* fillRect = nullptr;
    RectTransform* handleRect = nullptr;

    // The value as a fraction of the range, 0 to 1 (0 for an empty range).
    float normalizedValue() const;
    void setNormalizedValue(float t) { setValue(minValue + t * (maxValue - minValue)); }
    // Anchors the fill and the handle at the current value.
    void layoutVisuals();
    void remapReferences(const CloneMap& map) override;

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
