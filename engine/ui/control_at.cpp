/*
 * Searches the trees of all roots depth-first and stops at the first control whose rectangle
 * contains the point.
 */
#include "engine/ui/control_at.h"

#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"

namespace engine {

namespace {

bool controlIn(SceneObject& o, const glm::vec2& screen, bool underCanvas) {
    // An inactive or dying object rules out its whole subtree.
    if (!o.activeInHierarchy() || o.pendingDestroy()) return false;
    // Passed by value, so a Canvas covers its own object and descendants but not its siblings.
    underCanvas = underCanvas || o.GetComponent<Canvas>() != nullptr;
    if (underCanvas) {
        const Component* control = o.GetComponent<Button>();
        if (!control) control = o.GetComponent<Slider>();
        // Interactability is not checked: a greyed-out button still counts as a hit.
        if (control && control->enabled()) {
            const RectTransform* rt = o.GetComponent<RectTransform>();
            if (rt && rt->contains(screen)) return true;
        }
    }
    for (int i = 0; i < o.childCount(); ++i)
        if (controlIn(o.child(i), screen, underCanvas)) return true;
    return false;
}

}  // namespace

bool interfaceControlAt(Engine& engine, const glm::vec2& screenPoint) {
    for (const auto& root : engine.roots())
        if (controlIn(*root, screenPoint, false)) return true;
    return false;
}

}  // namespace engine
