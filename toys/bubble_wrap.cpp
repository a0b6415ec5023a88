#include "toys/bubble_wrap.h"

#include <cmath>

#include "engine/java/haptics.h"
#include "engine/scene/engine.h"
#include "toys/pick_new.h"

namespace toys {

void BubbleWrap::Start() {
    if (!renderer) return;
    bubble = renderer->sprite;
    bubbleTaken_ = true;
}

void BubbleWrap::OnPointerEnter() {
    if (renderer) renderer->sprite = explodedBubble;
    if (collider) collider->setEnabled(false);
    if (auto* sheet = object().GetComponentInParent<BubbleWrapParent>()) sheet->PlayPopSound();
    engine::Haptics::Tick(engine());  // the game's own touch feedback, one tick a cell
}

void BubbleWrap::Reset() {
    // A cell that has not yet seen its first frame has not popped either: its renderer still
    // shows the intact picture, which must not be replaced by the empty one.
    if (renderer && bubbleTaken_) renderer->sprite = bubble;
    if (collider) collider->setEnabled(true);
}

bool BubbleWrap::popped() const {
    return collider && !collider->enabled();
}

void BubbleWrap::describeReferences(engine::ReferenceTable& r) {
    r.add(&BubbleWrap::renderer);
    r.add(&BubbleWrap::collider);
}

std::string BubbleWrap::describe() const {
    return popped() ? "popped" : "intact";
}

void BubbleWrap::describeMethods(engine::MethodTable& t) {
    t.add("Reset", &BubbleWrap::Reset);
}

void BubbleWrapParent::PlayPopSound() {
    if (popSounds.empty()) return;
    const int i = pickNew(engine().random(), static_cast<int>(popSounds.size()), lastPop_);
    if (engine::AudioSource* s = popSounds[static_cast<std::size_t>(i)]) s->Play();
}

void BubbleWrapParent::Reset() {
    // The count is read each time round: a reset never changes it, but a child that is not a
    // cell is skipped rather than trusted.
    engine::SceneObject& sheet = object();
    for (int i = 0; i < sheet.childCount(); ++i)
        if (auto* cell = sheet.child(i).GetComponent<BubbleWrap>()) cell->Reset();
}

void BubbleWrapParent::describeReferences(engine::ReferenceTable& r) {
    r.add(&BubbleWrapParent::popSounds);
}

void BubbleWrapParent::describeMethods(engine::MethodTable& t) {
    t.add("Reset", &BubbleWrapParent::Reset);
    t.add("PlayPopSound", &BubbleWrapParent::PlayPopSound);
}

}  // namespace toys

namespace toys {

void WrapSquash::Start() {
    cells_.clear();
    engine::SceneObject& sheet = object();
    cells_.reserve(static_cast<size_t>(sheet.childCount()));
    for (int i = 0; i < sheet.childCount(); ++i) {
        engine::SceneObject& o = sheet.child(i);
        Cell c;
        c.wrap = o.GetComponent<BubbleWrap>();
        c.renderer = c.wrap ? c.wrap->renderer : nullptr;
        if (!c.wrap || !c.renderer) continue;
        c.intact = c.renderer->sprite;
        c.scale = o.transform().localScale();
        c.wasPopped = c.wrap->popped();
        cells_.push_back(std::move(c));
    }
}

void WrapSquash::rest(Cell& c) {
    c.t = -1.0f;
    c.wrap->transform().setLocalScale(c.scale);
}

void WrapSquash::OnDisable() {
    // Hidden mid-squash: the cells come back at rest, each with the picture it should have.
    for (Cell& c : cells_) {
        if (c.t < 0.0f) continue;
        if (c.wrap->popped()) c.renderer->sprite = c.wrap->explodedBubble;
        rest(c);
    }
}

int WrapSquash::squashing() const {
    int n = 0;
    for (const Cell& c : cells_)
        n += c.t >= 0.0f;
    return n;
}

void WrapSquash::Update() {
    const float dt = engine().time().deltaTime;
    const float pi = 3.14159265f;
    for (Cell& c : cells_) {
        const bool popped = c.wrap->popped();
        if (popped && !c.wasPopped) c.t = 0.0f;  // popped since the last frame
        c.wasPopped = popped;
        if (c.t < 0.0f) continue;
        if (!popped) {  // reset while squashing
            rest(c);
            continue;
        }
        c.t += dt;  // the frame of the pop already shows the squash
        float k;
        if (c.t < squashSeconds) {
            // Pressed flat, the dome still whole.
            c.renderer->sprite = c.intact;
            k = std::sin(0.5f * pi * c.t / squashSeconds);
        } else if (c.t < squashSeconds + settleSeconds) {
            // Burst: the popped film springs back past flat and settles.
            c.renderer->sprite = c.wrap->explodedBubble;
            const float u = (c.t - squashSeconds) / settleSeconds;
            k = std::cos(1.5f * pi * u) * (1.0f - u);
        } else {
            c.renderer->sprite = c.wrap->explodedBubble;
            rest(c);
            continue;
        }
        c.wrap->transform().setLocalScale(
            c.scale * glm::vec3(1.0f + 0.6f * squash * k, 1.0f - squash * k, 1.0f));
    }
}

}  // namespace toys
