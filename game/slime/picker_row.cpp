/*
 * Recomputes the placement from child order on every Update, so cards added, shown or hidden later
 * fall into line by themselves.
 */
#include "game/slime/picker_row.h"

#include "engine/scene/scene_object.h"
#include "engine/ui/widgets.h"

namespace game {

void PickerRow::layout() {
    engine::SceneObject& self = object();
    const float pitch = cellWidth + spacing;
    int k = 0;
    for (int i = 0; i < self.childCount(); ++i) {
        engine::SceneObject& c = self.child(i);
        auto* rt = c.GetComponent<engine::RectTransform>();
        // Skipped children do not advance k, so a hidden card leaves no gap.
        if (!rt || !c.activeSelf()) continue;
        if (columns > 0) {
            rt->anchorMin = rt->anchorMax = {0.0f, 1.0f};
            rt->pivot = {0.0f, 1.0f};
            // Rows use the same pitch as columns, and y goes negative downwards from the top
            // anchor: with the default sizes and two columns, k = 3 lands at (198, -198).
            rt->anchoredPosition = {spacing + static_cast<float>(k % columns) * pitch,
                                    -(spacing + static_cast<float>(k / columns) * pitch)};
        } else {
            rt->anchorMin = rt->anchorMax = {0.0f, 0.5f};
            rt->pivot = {0.0f, 0.5f};
            rt->anchoredPosition = {spacing + static_cast<float>(k) * pitch, 0.0f};
        }
        ++k;
    }
}

}  // namespace game
