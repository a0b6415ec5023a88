#include "engine/ui/ui_walk.h"

#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"

namespace engine {

static void findCanvases(SceneObject& o, std::vector<Canvas*>& out) {
    if (!o.activeInHierarchy() || o.pendingDestroy()) return;
    Canvas* c = o.GetComponent<Canvas>();
    if (c && c->enabled()) {
        out.push_back(c);
        return;  // nested canvases draw as part of this one
    }
    for (int i = 0; i < o.childCount(); ++i)
        findCanvases(o.child(i), out);
}

void collectCanvases(Engine& engine, std::vector<Canvas*>& out) {
    out.clear();
    for (auto& r : engine.roots())
        findCanvases(*r, out);
    // Insertion sort: stable, and unlike std::stable_sort it never asks for a buffer.
    for (size_t i = 1; i < out.size(); ++i) {
        Canvas* c = out[i];
        size_t j = i;
        for (; j > 0 && out[j - 1]->sortingOrder > c->sortingOrder; --j)
            out[j] = out[j - 1];
        out[j] = c;
    }
}

static void layoutTree(SceneObject& o) {
    if (!o.activeInHierarchy() || o.pendingDestroy()) return;
    // Parents first: a row layout sizes the content before its children read their rectangles.
    for (auto& c : o.components()) {
        if (c->destroyed() || !c->enabled()) continue;
        if (auto* h = componentCast<HorizontalLayoutGroup>(c.get()))
            h->layout();
        else if (auto* s = componentCast<Slider>(c.get()))
            s->layoutVisuals();
    }
    for (int i = 0; i < o.childCount(); ++i)
        layoutTree(o.child(i));
}

void layoutCanvas(Canvas& canvas) {
    layoutTree(canvas.object());
}

}  // namespace engine
