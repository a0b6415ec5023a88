#include "game/slime/slime_stage.h"

#include <algorithm>

#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"

namespace game {

void SlimeStage::describeReferences(engine::ReferenceTable& r) {
    r.add(&SlimeStage::dropper);
}

glm::vec3 SlimeStage::shiftFor(int width, int height) const {
    if (width <= 0 || height <= 0) return glm::vec3(0.0f);
    if (width > height) return landscapeShift;
    // The camera's view is a fixed angle high: a screen taller for its width than 16:9 shows
    // the slime larger by that much, unless it stands as much farther back.
    const float tall = (static_cast<float>(height) / static_cast<float>(width)) / (16.0f / 9.0f);
    return {0.0f, 0.0f, cameraDistance * (std::max(tall, 1.0f) - 1.0f)};
}

void SlimeStage::place() {
    const engine::Screen& s = engine().screen();
    placedWidth_ = s.width;
    placedHeight_ = s.height;
    const glm::vec3 shift = shiftFor(s.width, s.height);
    transform().setLocalPosition(rest + shift);
    if (MarbleDropper* d = dropper) d->dropPoint = restDrop + shift;
}

void SlimeStage::Start() {
    place();
}

void SlimeStage::Update() {
    const engine::Screen& s = engine().screen();
    if (s.width != placedWidth_ || s.height != placedHeight_) place();
}

}  // namespace game
