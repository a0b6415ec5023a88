#pragma once
#include "engine/scene/component.h"

namespace game {

// Lays the active children of its object out in a row from the left, in child order, each
// `cellWidth` pixels wide with `spacing` between them and centred vertically: the slime
// picker's content, whose buttons all arrive with the template's placement. With `columns`
// set, in a grid of that many columns instead, filled row by row from the top left (the
// picker as a column beside the slime on a landscape screen).
class PickerRow : public engine::Behaviour<PickerRow> {
  public:
    static constexpr const char* kTypeName = "PickerRow";
    float cellWidth = 150.0f;
    float spacing = 24.0f;
    int columns = 0;  // 0: one row

    void Update() override { layout(); }
    void layout();
};

}  // namespace game
