#include "engine/input/pointer_events.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/physics2d/collider2d.h"
#include "engine/render/camera.h"
#include "engine/scene/engine.h"

namespace engine {

namespace {
// The fingertip's edge, as eight points round its centre (unit circle).
constexpr float kRing[8][2] = {{1, 0},  {0.7071f, 0.7071f},   {0, 1},  {-0.7071f, 0.7071f},
                               {-1, 0}, {-0.7071f, -0.7071f}, {0, -1}, {0.7071f, -0.7071f}};
}  // namespace

float PointerEvents::fingertipRadius() const {
    if (radius_ > 0.0f) return radius_;
    const Screen& s = engine_.screen();
    return 0.035f * static_cast<float>(std::max(1, std::min(s.width, s.height)));
}

void PointerEvents::process() {
    const Input& in = engine_.sceneInput();
    for (std::size_t i = 0; i < slotCount_; ++i)
        slots_[i].seen = false;
    cameraLooked_ = false;
    camera_ = nullptr;
    physics2d_.snapshot();

    // What the mouse may mirror is read before any handler runs.
    bool touching = in.touchCount() > 0;
    Touch first = touching ? in.touch(0) : Touch{};
    for (int i = 0; i < in.touchCount(); ++i) {
        Touch t = in.touch(i);
        bool isNew = false;
        if (Slot* s = slotFor(t.fingerId, isNew))
            handle(*s, t.position, isNew, true, isNew, isNew && t.landed ? &t.landedAt : nullptr);
    }
    bool isNew = false;
    if (Slot* s = slotFor(kMouseId, isNew)) {
        // The usual echo of the first finger takes that finger's colliders rather than a
        // second pass over every collider.
        Slot* finger = touching ? findSlot(first.fingerId) : nullptr;
        if (finger && in.mousePosition == first.position) {
            s->over = finger->over;
            s->overCount = finger->overCount;
            s->last = finger->last;
            s->held = false;
        } else if (touching || !in.mouseInScene) {
            // Not a pointer of its own now: it keeps nothing, and starts afresh.
            clearOver(*s);
            s->held = false;
        } else {
            bool landed = in.mouseDownThisFrame && in.mouseHeld && in.mouseLanded;
            // Released in this frame after moving on: the stretch to where it let go is
            // still part of the stroke.
            bool letGo = !in.mouseHeld && in.mouseUpThisFrame && s->held;
            handle(*s, in.mousePosition, in.mouseDownThisFrame, in.mouseHeld || letGo, isNew,
                   landed ? &in.mouseLandedAt : nullptr);
            if (letGo) s->held = false;
        }
    }

    // Pointers not seen this frame are gone (lifted fingers).
    std::size_t kept = 0;
    for (std::size_t i = 0; i < slotCount_; ++i)
        if (slots_[i].seen) slots_[kept++] = slots_[i];
    slotCount_ = kept;
}

PointerEvents::Slot* PointerEvents::findSlot(int id) {
    for (std::size_t i = 0; i < slotCount_; ++i)
        if (slots_[i].id == id) return &slots_[i];
    return nullptr;
}

PointerEvents::Slot* PointerEvents::slotFor(int id, bool& isNew) {
    for (std::size_t i = 0; i < slotCount_; ++i)
        if (slots_[i].id == id) {
            // A finger id listed twice in one frame counts once.
            if (slots_[i].seen) return nullptr;
            slots_[i].seen = true;
            isNew = false;
            return &slots_[i];
        }
    if (slotCount_ == kMaxPointers) return nullptr;
    Slot& s = slots_[slotCount_++];
    s = Slot{};
    s.id = id;
    s.seen = true;
    isNew = true;
    return &s;
}

Collider2D* PointerEvents::topmostAt(const glm::vec2& screen) {
    if (physics2d_.colliders().empty()) return nullptr;
    if (!cameraLooked_) {
        camera_ = engine_.mainCamera();
        cameraLooked_ = true;
    }
    if (!camera_) return nullptr;
    return physics2d_.topmostInSnapshot(camera_->ScreenPointToRay(glm::vec3(screen, 0.0f)))
        .collider;
}

void PointerEvents::touchAt(const glm::vec2& screen, float along) {
    Collider2D* c = topmostAt(screen);
    if (!c) return;
    uint64_t id = c->id();
    for (const Hit& h : hits_)
        if (h.id == id) return;
    hits_.push_back({id, c, along});
}

Collider2D* PointerEvents::pressTarget(const glm::vec2& screen) {
    if (Collider2D* c = topmostAt(screen)) return c;
    // Off every collider at its centre: the one its edge covers nearest to the centre.
    float r = fingertipRadius();
    for (float f : {0.5f, 1.0f})
        for (const auto& d : kRing)
            if (Collider2D* c = topmostAt(screen + glm::vec2(d[0], d[1]) * (r * f))) return c;
    return nullptr;
}

// The fingertip's path this frame, sampled at most half a radius apart: its centre line and
// its two sides while it moves, then the whole disc (centre and edge) where it ends. At each
// sample only the topmost collider counts, and each collider is noted once, where the path
// first touched it: that is the order in which the stroke crossed them.
void PointerEvents::handle(Slot& slot, const glm::vec2& screen, bool pressed, bool held, bool isNew,
                           const glm::vec2* landedAt) {
    hits_.clear();
    const float r = fingertipRadius();
    // From where it was at the end of the last frame, or from where it landed in this one.
    const bool path = held && (landedAt || (slot.held && !isNew));
    const glm::vec2 from = !path ? screen : landedAt ? *landedAt : slot.last;
    const glm::vec2 step = screen - from;
    const float len = glm::length(step);
    if (path && len > 0.0f && std::isfinite(len)) {
        glm::vec2 dir = step / len;
        glm::vec2 side(-dir.y * r, dir.x * r);
        // A finger cannot cross the screen many times in a frame: a segment longer than the
        // screen's diagonal four times over is a jump, not a stroke.
        const Screen& sc = engine_.screen();
        float diagonal = std::hypot(static_cast<float>(sc.width), static_cast<float>(sc.height));
        int samples =
            len > 4.0f * diagonal ? 0 : static_cast<int>(std::ceil(len / std::max(0.5f * r, 1.0f)));
        for (int k = 0; k < samples; ++k) {
            float a = len * static_cast<float>(k) / static_cast<float>(samples);
            glm::vec2 p = from + dir * a;
            touchAt(p, a);
            touchAt(p + side, a);
            touchAt(p - side, a);
        }
    }
    // The whole disc where it ends: what it stays over into the next frame. Met on the way or
    // only here, each collider is noted once, where the path first touched it.
    std::array<uint64_t, kMaxOver> over{};
    std::size_t overCount = 0;
    auto endAt = [&](const glm::vec2& p) {
        Collider2D* c = topmostAt(p);
        if (!c) return;
        uint64_t id = c->id();
        for (std::size_t i = 0; i < overCount; ++i)
            if (over[i] == id) return;
        if (overCount < kMaxOver) over[overCount++] = id;
        touchAt(p, len);
    };
    endAt(screen);
    for (const auto& d : kRing)
        endAt(screen + glm::vec2(d[0], d[1]) * r);

    // The press target is chosen before any Enter runs: a collider its own Enter disables
    // gets no Down.
    // A press is where the finger landed.
    Collider2D* down = pressed ? pressTarget(landedAt ? *landedAt : screen) : nullptr;
    uint64_t downId = down ? down->id() : 0;

    auto wasOver = [&](uint64_t id) {
        for (std::size_t i = 0; i < slot.overCount; ++i)
            if (slot.over[i] == id) return true;
        return false;
    };
    heldEnter_ = held;
    for (std::size_t i = 0; i < hits_.size(); ++i) {
        uint64_t id = hits_[i].id;
        if (wasOver(id)) continue;
        // Earlier Enters may have disabled or destroyed it.
        auto* c = componentCast<Collider2D>(engine_.componentById(id));
        if (c && c->isActiveAndEnabled()) deliver(*c, false);
    }
    heldEnter_ = false;
    slot.over = over;
    slot.overCount = overCount;
    slot.last = screen;
    slot.held = held;
    if (!downId) return;
    auto* still = componentCast<Collider2D>(engine_.componentById(downId));
    if (still && still->isActiveAndEnabled()) deliver(*still, true);
}

void PointerEvents::deliver(Collider2D& collider, bool down) {
    SceneObject& o = collider.object();
    // Components added by a handler wait for the next event.
    std::size_t n = o.components().size();
    for (std::size_t i = 0; i < n && i < o.components().size(); ++i) {
        Component& c = *o.components()[i];
        if (!c.isActiveAndEnabled()) continue;
        if (down)
            c.OnPointerDown();
        else
            c.OnPointerEnter();
    }
}

}  // namespace engine
