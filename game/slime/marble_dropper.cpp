/*
 * Remembers dropped marbles by object id, not pointer, so one whose lifetime has run out simply
 * stops resolving; Drop prunes such ids before it applies the cap and spawns.
 */
#include "game/slime/marble_dropper.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/scene/engine.h"

namespace game {

void MarbleDropper::describeMethods(engine::MethodTable& m) {
    m.add("Drop", &MarbleDropper::Drop);
}

void MarbleDropper::describeReferences(engine::ReferenceTable& r) {
    r.add(&MarbleDropper::marbleTemplate);
    r.add(&MarbleDropper::marbleParent);
}

int MarbleDropper::liveMarbles() const {
    int n = 0;
    for (uint64_t id : dropped_) {
        engine::SceneObject* o = engine().objectById(id);
        n += o && !o->pendingDestroy();
    }
    return n;
}

void MarbleDropper::Drop() {
    if (!marbleTemplate) return;
    // Forget the ones already gone, then make room.
    std::erase_if(dropped_, [&](uint64_t id) {
        engine::SceneObject* o = engine().objectById(id);
        return !o || o->pendingDestroy();
    });
    // The pruning above lets size() stand for the live count. With maxMarbles at 4 and four live,
    // the front one goes and three remain, so the new marble makes four again. Zero or less means
    // no cap.
    while (maxMarbles > 0 && static_cast<int>(dropped_.size()) >= maxMarbles) {
        if (engine::SceneObject* o = engine().objectById(dropped_.front())) engine().Destroy(*o);
        dropped_.pop_front();
    }
    glm::vec3 at = dropPoint + glm::vec3(engine().random().range(-spread, spread), 0.0f, 0.0f);
    engine::SceneObject& m =
        engine().Instantiate(*marbleTemplate, at, glm::quat(1, 0, 0, 0), marbleParent);
    m.SetActive(true);
    if (lifetime > 0.0f) engine().Destroy(m, lifetime);
    dropped_.push_back(m.id());
}

}  // namespace game
