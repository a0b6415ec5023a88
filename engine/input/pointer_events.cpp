#include "engine/input/pointer_events.h"

#include "engine/physics2d/collider2d.h"
#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"

namespace engine {

void PointerEvents::process() {
    const Input& in = engine_.input();
    for (std::size_t i = 0; i < slotCount_; ++i)
        slots_[i].seen = false;
    cameraLooked_ = false;
    camera_ = nullptr;

    // What the mouse may mirror is read before any handler runs.
    bool touching = in.touchCount() > 0;
    Touch first = touching ? in.touch(0) : Touch{};
    for (int i = 0; i < in.touchCount(); ++i) {
        Touch t = in.touch(i);
        bool isNew = false;
        if (Slot* s = slotFor(t.fingerId, isNew)) handle(*s, t.position, isNew, true);
    }
    bool unused = false;
    if (Slot* s = slotFor(kMouseId, unused)) {
        // The usual echo of the first finger takes that finger's collider rather than a
        // second pass over every collider.
        Slot* finger = touching ? findSlot(first.fingerId) : nullptr;
        if (finger && in.mousePosition == first.position)
            s->over = finger->over;
        else
            handle(*s, in.mousePosition, in.mouseDownThisFrame, !touching);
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
    s = {id, 0, true};
    isNew = true;
    return &s;
}

void PointerEvents::handle(Slot& slot, const glm::vec2& screen, bool pressed, bool live) {
    PointerHit2D hit = hitAt(screen);
    uint64_t id = hit.collider ? hit.collider->id() : 0;
    uint64_t before = slot.over;
    slot.over = id;
    if (!live || id == 0) return;
    if (id != before) deliver(*hit.collider, false);
    if (!pressed) return;
    // The Enter handlers may have disabled or destroyed the collider.
    auto* still = dynamic_cast<Collider2D*>(engine_.componentById(id));
    if (still && still->isActiveAndEnabled()) deliver(*still, true);
}

PointerHit2D PointerEvents::hitAt(const glm::vec2& screen) {
    if (physics2d_.colliders().empty()) return {};
    if (!cameraLooked_) {
        camera_ = engine_.mainCamera();
        cameraLooked_ = true;
    }
    if (!camera_) return {};
    PointerHit2D hit = physics2d_.topmost(camera_->ScreenPointToRay(glm::vec3(screen, 0.0f)));
    // The walk over the interface is the dear part, so it runs only for a hit.
    if (hit.collider && overControl(screen)) return {};
    return hit;
}

static bool controlAt(SceneObject& o, const glm::vec2& screen, bool underCanvas) {
    if (!o.activeInHierarchy() || o.pendingDestroy()) return false;
    underCanvas = underCanvas || o.GetComponent<Canvas>() != nullptr;
    if (underCanvas) {
        const Component* control = o.GetComponent<Button>();
        if (!control) control = o.GetComponent<Slider>();
        if (control && control->enabled()) {
            const RectTransform* rt = o.GetComponent<RectTransform>();
            if (rt && rt->contains(screen)) return true;
        }
    }
    for (int i = 0; i < o.childCount(); ++i)
        if (controlAt(o.child(i), screen, underCanvas)) return true;
    return false;
}

bool PointerEvents::overControl(const glm::vec2& screen) const {
    for (const auto& root : engine_.roots())
        if (controlAt(*root, screen, false)) return true;
    return false;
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
