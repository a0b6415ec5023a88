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

bool inside(const glm::vec4& r, const glm::vec2& p) {
    return p.x >= r.x && p.x <= r.x + r.z && p.y >= r.y && p.y <= r.y + r.w;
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
}

UiEvents& UiEvents::install(Engine& engine) {
    auto events = std::make_unique<UiEvents>(engine);
    UiEvents& ref = *events;
    engine.setInterfaceEvents(std::move(events));
    return ref;
}

void UiEvents::hitTree(SceneObject& o, const glm::vec2& point, glm::vec4 clip, SceneObject*& hit) {
    if (!o.activeInHierarchy() || o.pendingDestroy()) return;
    RectTransform* rt = o.GetComponent<RectTransform>();
    glm::vec4 rect = rt ? rt->screenRect() : clip;
    if (rt && inside(clip, point) && inside(rect, point)) {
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
        if (target) hit = &o;  // later in drawing order lies on top
    }
    ScrollRect* sr = o.GetComponent<ScrollRect>();
    if (rt && sr && sr->enabled() && sr->clipContent) clip = intersect(clip, rect);
    for (int i = 0; i < o.childCount(); ++i)
        hitTree(o.child(i), point, clip, hit);
}

SceneObject* UiEvents::raycast(const glm::vec2& point) {
    collectCanvases(engine_, canvases_);
    const Screen& s = engine_.screen();
    glm::vec4 screen(0.0f, 0.0f, static_cast<float>(s.width), static_cast<float>(s.height));
    SceneObject* hit = nullptr;
    for (Canvas* c : canvases_)
        hitTree(c->object(), point, screen, hit);
    return hit;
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
}

void UiEvents::press(Pointer& p) {
    p.pressPosition = p.position;
    p.button = p.slider = p.scroll = 0;
    p.dragging = false;
    SceneObject* hit = raycast(p.position);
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
        if (over) b->Click();
    }
    p.button = p.slider = p.scroll = 0;
    p.dragging = false;
}

void UiEvents::process() {
    float dt = engine_.time().unscaledDeltaTime;
    collectCanvases(engine_, canvases_);
    for (Canvas* c : canvases_)
        layoutCanvas(*c);
    for (Canvas* c : canvases_)
        advanceFlings(c->object(), dt);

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
}

}  // namespace engine
