#pragma once
#include <glm/vec4.hpp>

#include "engine/scene/component.h"

namespace engine {
class Image;
class RectTransform;
class SceneObject;
class Text;
}  // namespace engine

namespace sound {

// The menu's "Vibration" switch: a pill whose knob sits right (and the pill lit) while the
// toys' touch feedback is on. Toggle() flips it and stores it (Haptics::setEnabled).
//
// Only a phone with a vibrator offers it: CheckVibrator() (the scene calls it when the menu
// first opens, so a run that never shows the menu asks the phone nothing) asks once
// (Vibration::HasVibrator). Without one, or when the phone's Java side refuses to say, the
// switch is shown off and greyed, `note` says why, and Toggle() does nothing.
class VibrationSwitch : public engine::Behaviour<VibrationSwitch> {
  public:
    static constexpr const char* kTypeName = "VibrationSwitch";

    engine::Ref<engine::Image> track;
    engine::Ref<engine::RectTransform> knob;
    engine::Ref<engine::Text> caption;
    engine::Ref<engine::SceneObject> note;  // shown on a phone without a vibrator
    glm::vec4 onColor{0.98f, 0.47f, 0.70f, 1.0f};
    glm::vec4 offColor{0.45f, 0.40f, 0.50f, 1.0f};
    glm::vec4 disabledColor{0.30f, 0.27f, 0.33f, 1.0f};

    void Start() override { show(); }
    void Toggle();
    void CheckVibrator();
    bool isOn() const;
    // Until CheckVibrator() has asked, the phone is taken to have one.
    bool available() const { return available_; }

    static void describeReferences(engine::ReferenceTable& r);
    std::string describe() const override {
        return !available_ ? "no vibrator" : isOn() ? "on" : "off";
    }
    static void describeMethods(engine::MethodTable& t);

  private:
    void show();
    bool asked_ = false;
    bool available_ = true;
};

}  // namespace sound
