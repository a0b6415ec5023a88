#pragma once
#include <glm/vec4.hpp>

#include "engine/scene/component.h"

namespace engine {
class Image;
class RectTransform;
}  // namespace engine

namespace sound {

// The menu's "Vibration" switch: a pill whose knob sits right (and the pill lit) while the
// toys' touch feedback is on. Toggle() flips it and stores it (Haptics::setEnabled).
class VibrationSwitch : public engine::Behaviour<VibrationSwitch> {
  public:
    static constexpr const char* kTypeName = "VibrationSwitch";

    engine::Image* track = nullptr;
    engine::RectTransform* knob = nullptr;
    glm::vec4 onColor{0.98f, 0.47f, 0.70f, 1.0f};
    glm::vec4 offColor{0.45f, 0.40f, 0.50f, 1.0f};

    void Start() override { show(); }
    void Toggle();
    bool isOn() const;

    void remapReferences(const engine::CloneMap& map) override;
    std::string describe() const override { return isOn() ? "on" : "off"; }
    static void describeMethods(engine::MethodTable& t);

  private:
    void show();
};

}  // namespace sound
