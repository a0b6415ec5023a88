#pragma once
#include "engine/scene/component.h"

namespace game {

// Lays the active children of its object out in a row from the left, in child order, each
// `cellWidth` pixels wide with `spacing` between them and centred vertically: the slime
// picker's content, whose buttons all arrive with the template's placement.
class PickerRow : public engine::Behaviour<PickerRow> {
  public:
    static constexpr const char* kTypeName = "PickerRow";
    float cellWidth = 150.0f;
    float spacing = 24.0f;

    void Update() override { layout(); }
    void layout();
};

}  // namespace game
