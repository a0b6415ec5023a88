#include "engine/ui/ui_events.h"

#include <cmath>
#include <memory>

#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_walk.h"
#include "engine/ui/widgets.h"

namespace engine {

namespace {

glm::vec4 intersect(const glm::vec4& a, const glm::vec4& b) {
    float x0 = std::fmax(a.x, b.x), y0 = std::fmax(a.y, b.y);
    float x1 = std::fmin(a.x + a.z, b.x + b.z), y1 = std::fmin(a.y + a.w, b.y + b.w);
    return {x0, y0, std::fmax(x1 - x0, 0.0f), std::fmax(y1 - y0, 0.0f)};
}

// Half open, as pixels are: a rectangle's right and top edges belong to its neighbour, so that a
// panel slid off to the left (its right edge at 0) takes no pointer at the screen's edge.
bool inside(const glm::vec4& r, const glm::vec2& p) {
    return p.x >= r.x && p.x < r.x + r.z && p.y >= r.y && p.y < r.y + r.w;
}

template <class T>
T* live(Engine& e, uint64_t id) {
    if (!id) return nullptr;
    Component* c = e.componentById(id);
    if (!c || c->destroyed() || !c->isActiveAndEnabled()) return nullptr;
    return componentCast<T>(c);
}

}  // namespace

UiEvents::UiEvents(Engine& engine) : engine_(engine) {
    pointers_.reserve(16);
    current_.reserve(16);
    canvases_.reserve(16);
    targets_.reserve(64);
}

UiEvents& UiEvents::install(Engine& engine) {
    auto events = std::make_unique<UiEvents>(engine);
    UiEvents& ref = *events;
    engine.setInterfaceEvents(std::move(events));
    return ref;
}

void UiEvents::collectTargets(SceneObject& o, const glm::vec4& parentRect, float scale,
                              glm::vec4 clip) {
    if (!o.activeInHierarchy() || o.pendingDestroy()) return;
    RectTransform* rt = o.GetComponent<RectTransform>();
    // The parent rectangle of an object under one without a rectangle: the screen inside its
    // insets, as RectTransform::screenRect() has it.
    const Screen::Rect safe = engine_.screen().safeRect();
    const glm::vec4 screen(safe.x, safe.y, safe.w, safe.h);
    glm::vec4 rect = rt ? rt->screenRectWithin(parentRect, scale) : clip;
    if (rt) {
        bool target = false;
        for (auto& c : o.components()) {
            if (c->destroyed() || !c->enabled()) continue;
            Component* p = c.get();
            if (auto* img = componentCast<Image>(p))
                target = target || img->raycastTarget;
            else if (auto* raw = componentCast<RawImage>(p))
                target = target || raw->raycastTarget;
            else if (componentCast<Button>(p) || componentCast<Slider>(p) ||
                     componentCast<ScrollRect>(p))
                target = true;
        }
        if (target) targets_.push_back({&o, rect, clip});
    }
    ScrollRect* sr = o.GetComponent<ScrollRect>();
    if (rt && sr && sr->enabled() && sr->clipContent) clip = intersect(clip, rect);
    // A child's parent rectangle is this one's, or the screen's where this has none.
    const glm::vec4 childParent = rt ? rect : screen;
    for (int i = 0; i < o.childCount(); ++i)
        collectTargets(o.child(i), childParent, scale, clip);
}

SceneObject* UiEvents::hitTargets(const glm::vec2& point) const {
    for (size_t i = targets_.size(); i-- > 0;)
        if (inside(targets_[i].clip, point) && inside(targets_[i].rect, point))
            return targets_[i].object;
    return nullptr;
}

SceneObject* UiEvents::raycast(const glm::vec2& point) {
    if (inProcess_ && targetsCurrent_) return hitTargets(point);
    // Outside process() the canvases may have changed since (a behaviour's update).
    if (!inProcess_) collectCanvases(engine_, canvases_);
    const Screen& s = engine_.screen();
    glm::vec4 screen(0.0f, 0.0f, static_cast<float>(s.width), static_cast<float>(s.height));
    targets_.clear();
    for (Canvas* c : canvases_) {
        // Everything under one canvas shares the scale of the outermost canvas above it, as
        // RectTransform::canvasScale finds it.
        const Canvas* outer = nullptr;
        for (const SceneObject* o = &c->object(); o; o = o->parent())
            if (const Canvas* k = o->GetComponent<Canvas>()) outer = k;
        collectTargets(c->object(), screen, outer ? outer->scaleFactor() : 1.0f, screen);
    }
    targetsCurrent_ = inProcess_;
    return hitTargets(point);
}

bool UiEvents::scrollHeld(uint64_t scrollId) const {
    for (const Pointer& p : pointers_)
        if (p.scroll == scrollId && p.dragging) return true;
    return false;
}

void UiEvents::advanceFlings(SceneObject& o, float dt) {
    if (!o.activeInHierarchy() || o.pendingDestroy()) return;
    if (ScrollRect* sr = o.GetComponent<ScrollRect>(); sr && sr->enabled() && !scrollHeld(sr->id()))
        sr->advance(dt);
    for (int i = 0; i < o.childCount(); ++i)
        advanceFlings(o.child(i), dt);
}

void UiEvents::setSliderFrom(uint64_t sliderId, const glm::vec2& point) {
    Slider* s = live<Slider>(engine_, sliderId);
    if (!s || !s->interactable) return;
    // The span the handle travels: the parent of the handle (or of the fill), else the slider.
    RectTransform* area = nullptr;
    for (RectTransform* part : {s->handleRect, s->fillRect}) {
        if (area || !part) continue;
        if (SceneObject* p = part->object().parent()) area = p->GetComponent<RectTransform>();
    }
    if (!area) area = s->object().GetComponent<RectTransform>();
    if (!area) return;
    glm::vec4 r = area->screenRect();
    if (r.z <= 0.0f) return;
    s->setNormalizedValue(std::fmin(std::fmax((point.x - r.x) / r.z, 0.0f), 1.0f));
    targetsCurrent_ = false;  // its listeners may change the interface
}

void UiEvents::press(Pointer& p) {
    p.pressPosition = p.position;
    p.button = p.slider = p.scroll = 0;
    p.dragging = false;
    SceneObject* hit = raycast(p.position);
    // A press on the interface is the interface's until it lifts, wherever it moves.
    p.claimed = modal_ || hit != nullptr;
    // The nearest Button or Slider above the hit takes the press; the nearest Slider or
    // ScrollRect takes a drag.
    bool pressTaken = false;
    for (SceneObject* o = hit; o; o = o->parent()) {
        if (!pressTaken) {
            if (Slider* s = o->GetComponent<Slider>(); s && s->isActiveAndEnabled()) {
                pressTaken = true;
                if (s->interactable) p.slider = s->id();
                break;  // a slider drags itself, not the list around it
            }
            if (Button* b = o->GetComponent<Button>(); b && b->isActiveAndEnabled()) {
                pressTaken = true;
                if (b->interactable) {
                    p.button = b->id();
                    b->setPressed(true);
                }
            }
        }
        if (ScrollRect* sr = o->GetComponent<ScrollRect>(); sr && sr->isActiveAndEnabled()) {
            p.scroll = sr->id();
            sr->velocity = {0.0f, 0.0f};  // a finger on a flung list stops it
            break;
        }
    }
    if (p.slider) {
        p.dragging = true;
        setSliderFrom(p.slider, p.position);
    }
}

void UiEvents::move(Pointer& p) {
    if (p.slider) {
        setSliderFrom(p.slider, p.position);
        return;
    }
    ScrollRect* sr = live<ScrollRect>(engine_, p.scroll);
    if (sr && !p.dragging) {
        glm::vec2 d = p.position - p.pressPosition;
        float travel =
            std::fabs(sr->horizontal ? d.x : 0.0f) + std::fabs(sr->vertical ? d.y : 0.0f);
        if (travel > dragThreshold) {
            p.dragging = true;
            if (Button* b = live<Button>(engine_, p.button)) b->setPressed(false);
            p.button = 0;
            // The drag starts from where the finger is now: the list does not jump.
            p.pressPosition = p.position;
        }
    }
    if (Button* b = live<Button>(engine_, p.button)) {
        RectTransform* rt = b->object().GetComponent<RectTransform>();
        b->setPressed(!rt || rt->contains(p.position));
    }
}

void UiEvents::release(Pointer& p) {
    Button* b = live<Button>(engine_, p.button);
    if (b) {
        b->setPressed(false);
        // A click needs the release over the same button that took the press.
        bool over = false;
        for (SceneObject* o = raycast(p.position); o; o = o->parent()) {
            if (o == &b->object()) {
                over = true;
                break;
            }
        }
        if (over) {
            b->Click();
            targetsCurrent_ = false;  // its listeners may change the interface
        }
    }
    p.button = p.slider = p.scroll = 0;
    p.dragging = false;
}

bool UiEvents::findModal(SceneObject& o) const {
    if (!o.activeInHierarchy() || o.pendingDestroy()) return false;
    if (const ModalPanel* m = o.GetComponent<ModalPanel>(); m && m->enabled()) {
        const RectTransform* rt = o.GetComponent<RectTransform>();
        const Screen& s = engine_.screen();
        glm::vec4 r = rt ? rt->screenRect() : glm::vec4(0.0f);
        if (rt && r.z > 0.0f && r.w > 0.0f && r.x < static_cast<float>(s.width) &&
            r.x + r.z > 0.0f && r.y < static_cast<float>(s.height) && r.y + r.w > 0.0f)
            return true;
    }
    for (int i = 0; i < o.childCount(); ++i)
        if (findModal(o.child(i))) return true;
    return false;
}

const UiEvents::Pointer* UiEvents::pointerById(int id) const {
    for (const Pointer& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

bool UiEvents::holds(int id, const glm::vec2& point) {
    if (modal_) return true;
    if (const Pointer* p = pointerById(id); p && p->claimed) return true;
    return raycast(point) != nullptr;
}

void UiEvents::writeSceneInput() {
    const Input& in = engine_.input();
    Input& out = engine_.sceneInputForInterface();
    out.touches.clear();
    for (const Touch& t : in.touches)
        if (!holds(t.fingerId, t.position)) out.touches.push_back(t);
    glm::vec2 position = in.mousePosition;
    bool held = false;
    bool inScene = false;
    if (!in.touches.empty()) {
        // The mouse mirrors the first finger the scene still has, as on a phone.
        if (!out.touches.empty()) {
            held = inScene = true;
            position = out.touches.front().position;
        }
    } else {
        inScene = !holds(-1, in.mousePosition);
        held = in.mouseHeld && inScene;
    }
    // Where a press the interface held ends, the mouse is left resting (a lifted finger leaves
    // it there): it stays the interface's until it moves, so that the lift is no hover over a toy.
    bool primaryHeld = !in.touches.empty() || in.mouseHeld;
    bool primaryTaken = !in.touches.empty()
                            ? holds(in.touches.front().fingerId, in.touches.front().position)
                            : in.mouseHeld && !inScene;
    if (primaryHeld && primaryTaken) {
        resting_ = true;
        restingAt_ = in.mousePosition;
    } else if (!primaryHeld && resting_ && in.mousePosition == restingAt_) {
        inScene = false;
    } else if (!primaryHeld) {
        resting_ = false;
    }
    out.mousePosition = position;
    out.mouseInScene = inScene;
    out.mouseHeld = held;
    out.mouseDownThisFrame = held && (!sceneHeld_ || (in.touches.empty() && in.mouseDownThisFrame));
    // The scene sees the mouse land where it went down only if it went down in this frame.
    out.mouseLanded = in.touches.empty() && in.mouseDownThisFrame && in.mouseLanded && held;
    out.mouseLandedAt = in.mouseLandedAt;
    out.mouseUpThisFrame = !held && sceneHeld_;
    sceneHeld_ = held;
}

void UiEvents::process() {
    float dt = engine_.time().unscaledDeltaTime;
    collectCanvases(engine_, canvases_);
    for (Canvas* c : canvases_)
        layoutCanvas(*c);
    for (Canvas* c : canvases_)
        advanceFlings(c->object(), dt);
    modal_ = false;
    for (Canvas* c : canvases_)
        modal_ = modal_ || findModal(c->object());
    // From here on the frame's hit tests share one walk (see targets_), until process() ends
    // (also by a listener's exception).
    struct Sharing {
        UiEvents& u;
        explicit Sharing(UiEvents& events) : u(events) { u.inProcess_ = true; }
        ~Sharing() { u.inProcess_ = u.targetsCurrent_ = false; }
    } sharing(*this);
    targetsCurrent_ = false;
    // A modal panel takes the pointers already down, too, for the rest of their press.
    if (modal_)
        for (Pointer& p : pointers_)
            p.claimed = true;

    const Input& in = engine_.input();
    current_.clear();
    if (!in.touches.empty()) {
        for (const Touch& t : in.touches)
            current_.push_back({t.fingerId, t.position});
    } else if (in.mouseHeld || in.mouseDownThisFrame) {
        current_.push_back({-1, in.mousePosition});
    }

    // Pointers gone since the last frame are released where they were last seen (the mouse at
    // its current position).
    for (Pointer& p : pointers_)
        p.seen = false;
    for (const Current& c : current_)
        for (Pointer& p : pointers_)
            if (p.id == c.id) p.seen = true;
    for (size_t i = 0; i < pointers_.size();) {
        if (!pointers_[i].seen) {
            if (pointers_[i].id == -1) pointers_[i].position = in.mousePosition;
            release(pointers_[i]);
            pointers_.erase(pointers_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }

    for (const Current& c : current_) {
        Pointer* known = nullptr;
        for (Pointer& p : pointers_)
            if (p.id == c.id) known = &p;
        if (!known) {
            Pointer p;
            p.id = c.id;
            p.position = c.position;
            pointers_.push_back(p);
            press(pointers_.back());
            continue;
        }
        glm::vec2 last = known->position;
        known->position = c.position;
        if (c.position == last && !known->dragging) continue;
        move(*known);
        if (known->dragging && !known->slider) {
            ScrollRect* sr = live<ScrollRect>(engine_, known->scroll);
            if (sr && sr->content) {
                glm::vec2 delta = c.position - last;
                sr->dragBy(delta);
                targetsCurrent_ = false;
                if (dt > 0.0f) {
                    // Smoothed finger speed in canvas units, for the fling on release.
                    glm::vec2 v = delta / (dt * sr->content->canvasScale());
                    float k = std::fmin(dt * 10.0f, 1.0f);
                    sr->velocity += (v - sr->velocity) * k;
                }
            }
        }
    }
    // A mouse released this frame (button up, no finger) ends its pointer now.
    if (in.touches.empty() && in.mouseUpThisFrame && !in.mouseHeld) {
        for (size_t i = 0; i < pointers_.size(); ++i) {
            if (pointers_[i].id != -1) continue;
            pointers_[i].position = in.mousePosition;
            release(pointers_[i]);
            pointers_.erase(pointers_.begin() + static_cast<long>(i));
            break;
        }
    }
    writeSceneInput();
}

}  // namespace engine
