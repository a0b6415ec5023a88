/*
 * Places the row afresh on every Update, so showing or hiding a button moves its neighbours
 * without a call.
 */
#include "game/slime/picker_row.h"

#include "engine/scene/scene_object.h"
#include "engine/ui/widgets.h"

namespace game {

void PickerRow::layout() {
    engine::SceneObject& self = object();
    float x = spacing;
    for (int i = 0; i < self.childCount(); ++i) {
        engine::SceneObject& c = self.child(i);
        auto* rt = c.GetComponent<engine::RectTransform>();
        if (!rt || !c.activeSelf()) continue;
        rt->anchorMin = rt->anchorMax = {0.0f, 0.5f};
        rt->pivot = {0.0f, 0.5f};
        rt->anchoredPosition = {x, 0.0f};
        // Skipped children leave no hole; at the defaults the left edges fall at 24, 198, 372.
        x += cellWidth + spacing;
    }
}

}  // namespace game
