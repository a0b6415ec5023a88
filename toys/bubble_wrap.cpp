#include "toys/bubble_wrap.h"

#include "engine/scene/engine.h"
#include "sound/haptics.h"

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
    sound::Haptics::Tick(engine());  // the game's own touch feedback, one tick a cell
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

void BubbleWrap::remapReferences(const engine::CloneMap& map) {
    map.remap(renderer);
    map.remap(collider);
}

std::string BubbleWrap::describe() const {
    return popped() ? "popped" : "intact";
}

void BubbleWrap::describeMethods(engine::MethodTable& t) {
    t.add("Reset", &BubbleWrap::Reset);
}

void BubbleWrapParent::PlayPopSound() {
    if (popSounds.empty()) return;
    int i = engine().random().range(0, static_cast<int>(popSounds.size()));
    if (engine::AudioSource* s = popSounds[static_cast<std::size_t>(i)]) s->Play();
}

void BubbleWrapParent::Reset() {
    // The count is read each time round: a reset never changes it, but a child that is not a
    // cell is skipped rather than trusted.
    engine::SceneObject& sheet = object();
    for (int i = 0; i < sheet.childCount(); ++i)
        if (auto* cell = sheet.child(i).GetComponent<BubbleWrap>()) cell->Reset();
}

void BubbleWrapParent::remapReferences(const engine::CloneMap& map) {
    map.remap(popSounds);
}

void BubbleWrapParent::describeMethods(engine::MethodTable& t) {
    t.add("Reset", &BubbleWrapParent::Reset);
    t.add("PlayPopSound", &BubbleWrapParent::PlayPopSound);
}

}  // namespace toys
