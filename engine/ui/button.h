#pragma once
#include <functional>
#include <vector>

#include "engine/scene/component.h"

namespace engine {

// A clickable control. Listeners run in the order added.
class Button : public Behaviour<Button> {
  public:
    static constexpr const char* kTypeName = "Button";
    bool interactable = true;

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
};

// A value in [minValue, maxValue]; listeners get the new value when it changes.
class Slider : public Behaviour<Slider> {
  public:
    static constexpr const char* kTypeName = "Slider";
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;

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
