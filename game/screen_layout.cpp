/*
 * Keeps a portrait and a landscape place for each registered interface object, and a clip of each
 * shape for animator states, and writes the set that fits the screen. Registration only stores
 * data until a first arrangement has set landscape_; from then on hooks and alternatives take
 * effect as they are added, while places and clips wait for the next apply(). Update() compares
 * the screen's shape with landscape_ each frame: a difference runs the full apply(), otherwise
 * only a changed alternative rewrites the places.
 */
#include "game/screen_layout.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"

namespace game {

Placement Placement::of(const engine::RectTransform& rt) {
    return {rt.anchorMin, rt.anchorMax, rt.pivot, rt.anchoredPosition, rt.sizeDelta};
}

void Placement::applyTo(engine::RectTransform& rt) const {
    rt.anchorMin = anchorMin;
    rt.anchorMax = anchorMax;
    rt.pivot = pivot;
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
}

void ScreenLayout::place(engine::SceneObject& object, const Placement& landscape) {
    auto* rt = object.GetComponent<engine::RectTransform>();
    if (!rt) return;
    // The portrait place is read from the object here, so it must already stand in its portrait
    // layout when registered.
    place(object, Placement::of(*rt), landscape);
}

void ScreenLayout::place(engine::SceneObject& object, const Placement& portrait,
                         const Placement& landscape) {
    if (!object.GetComponent<engine::RectTransform>()) return;
    // The id is kept rather than a pointer, so that placeObjects() can look the object up anew and
    // skip it when it is not found.
    placed_.push_back({object.id(), portrait, landscape});
}

void ScreenLayout::placeClip(engine::Animator& animator, const std::string& state,
                             engine::AnimationClip landscape) {
    const engine::AnimationClip* now = animator.clip(state);
    placeClip(animator, state, now ? *now : engine::AnimationClip{}, std::move(landscape));
}

void ScreenLayout::placeClip(engine::Animator& animator, const std::string& state,
                             engine::AnimationClip portrait, engine::AnimationClip landscape) {
    clips_.push_back({animator.id(), state, std::move(portrait), std::move(landscape)});
}

void ScreenLayout::onTurn(std::function<void(bool)> hook) {
    if (!hook) return;
    hooks_.push_back(std::move(hook));
    if (landscape_) hooks_.back()(*landscape_);
}

void ScreenLayout::placeWhile(
    bool landscape, std::function<bool()> when,
    const std::vector<std::pair<engine::SceneObject*, Placement>>& places) {
    if (!when) return;
    Alternative a;
    a.landscape = landscape;
    a.when = std::move(when);
    for (const auto& [object, placement] : places)
        if (object && object->GetComponent<engine::RectTransform>())
            a.places.emplace_back(object->id(), placement);
    alternatives_.push_back(std::move(a));
    // Before the first arrangement there is no shape to test against; apply() then evaluates the
    // condition.
    if (landscape_ && takeAlternatives(*landscape_)) placeObjects(*landscape_);
}

void ScreenLayout::arrange() {
    apply(engine().screen().landscape());
}

void ScreenLayout::Update() {
    const bool wide = engine().screen().landscape();
    if (!landscape_ || *landscape_ != wide)
        apply(wide);
    else if (takeAlternatives(wide))
        placeObjects(wide);
}

bool ScreenLayout::takeAlternatives(bool landscape) {
    bool changed = false;
    for (Alternative& a : alternatives_) {
        // The shape is tested first, so `when` is not called on a screen of the other shape, and
        // an alternative taken before a turn is dropped.
        const bool take = a.landscape == landscape && a.when();
        changed = changed || take != a.taken;
        a.taken = take;
    }
    return changed;
}

void ScreenLayout::placeObjects(bool landscape) {
    engine::Engine& e = engine();
    auto applyTo = [&e](uint64_t id, const Placement& p) {
        engine::SceneObject* o = e.objectById(id);
        if (auto* rt = o ? o->GetComponent<engine::RectTransform>() : nullptr) p.applyTo(*rt);
    };
    // The ordinary places are rewritten first, which is what undoes an alternative that has ended;
    // the taken ones then overwrite them in the order they were added.
    for (const Placed& p : placed_)
        applyTo(p.object, landscape ? p.landscape : p.portrait);
    for (const Alternative& a : alternatives_)
        if (a.taken)
            for (const auto& [id, placement] : a.places)
                applyTo(id, placement);
}

void ScreenLayout::apply(bool landscape) {
    landscape_ = landscape;
    engine::Engine& e = engine();
    takeAlternatives(landscape);
    placeObjects(landscape);
    // New clips, then the animators that were in those states go on from the same fraction of
    // the new clip: a panel at rest stays at rest where the new shape puts it.
    std::vector<engine::Animator*> touched;
    for (const Clip& c : clips_) {
        auto* a = dynamic_cast<engine::Animator*>(e.componentById(c.animator));
        if (!a) continue;
        a->AddState(c.state, landscape ? c.landscape : c.portrait);
        // An animator with clips for several states is listed once, so it is restarted once.
        if (std::find(touched.begin(), touched.end(), a) == touched.end()) touched.push_back(a);
    }
    for (engine::Animator* a : touched) {
        const std::string state = a->currentState();
        const engine::AnimationClip* clip = state.empty() ? nullptr : a->clip(state);
        if (!clip) continue;
        const float length = clip->length();
        // With a 0.3 s clip, 0.15 s into the state gives 0.5, and 0.9 s gives 3, capped to 1, the
        // clip's end. A clip of no length also counts as ended, which avoids dividing by zero.
        const float at = length > 0.0f ? std::min(a->stateTime() / length, 1.0f) : 1.0f;
        a->Play(state, at);
    }
    // Hooks come last, so they find the places and clips of the new shape already set.
    for (const auto& hook : hooks_)
        hook(landscape);
}

std::string ScreenLayout::describe() const {
    if (!landscape_) return "unarranged";
    return *landscape_ ? "landscape" : "portrait";
}

}  // namespace game
