#include "engine/ui/ui_walk.h"

#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"

namespace engine {

namespace {

// The objects that carry a Canvas, in scene order, as of one structure version of one engine
// (versions are unique across engines): the scene is walked for them only when objects or
// components came or went, not every frame (a sheet of 880 bubble-wrap cells has none).
struct CanvasHolders {
    uint64_t version = ~uint64_t{0};
    std::vector<SceneObject*> objects;
};

void findHolders(SceneObject& o, std::vector<SceneObject*>& out) {
    if (o.GetComponent<Canvas>()) out.push_back(&o);
    for (int i = 0; i < o.childCount(); ++i)
        findHolders(o.child(i), out);
}

bool drawsAsCanvas(const SceneObject& o) {
    if (!o.activeInHierarchy() || o.pendingDestroy()) return false;
    const Canvas* c = o.GetComponent<Canvas>();
    return c && c->enabled();
}

}  // namespace

void collectCanvases(Engine& engine, std::vector<Canvas*>& out) {
    static CanvasHolders holders;
    if (holders.version != engine.structureVersion()) {
        holders.objects.clear();
        for (auto& r : engine.roots())
            findHolders(*r, holders.objects);
        holders.version = engine.structureVersion();
    }
    // Those that start an interface tree now: active, enabled, under nothing being destroyed
    // and under no canvas that draws (nested canvases draw as part of it).
    out.clear();
    for (SceneObject* o : holders.objects) {
        if (!drawsAsCanvas(*o)) continue;
        bool nested = false;
        for (const SceneObject* a = o->parent(); a && !nested; a = a->parent())
            nested = a->pendingDestroy() || drawsAsCanvas(*a);
        if (!nested) out.push_back(o->GetComponent<Canvas>());
    }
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
        else if (auto* v = componentCast<VerticalLayoutGroup>(c.get()))
            v->layout();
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
