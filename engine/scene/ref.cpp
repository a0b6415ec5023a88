/*
 * Converts between scene objects or components and the engine-and-id pairs that name them, and
 * records which copy's id stands for which original's.
 */
#include "engine/scene/ref.h"

#include "engine/scene/engine.h"

namespace engine::ref_detail {

// A null engine, as engineOf gives for an unattached component, resolves to null.
Component* component(const Engine* e, uint64_t id) {
    return e ? e->componentById(id) : nullptr;
}
SceneObject* object(const Engine* e, uint64_t id) {
    return e ? e->objectById(id) : nullptr;
}
Engine* engineOf(const Component& c) {
    return c.id() != 0 ? &c.engine() : nullptr;  // a component not yet attached names nothing
}
uint64_t idOf(const Component& c) {
    return c.id();
}
Engine* engineOf(const SceneObject& o) {
    return &o.engine();
}
uint64_t idOf(const SceneObject& o) {
    return o.id();
}
SceneObject& ownerOf(Transform& t) {
    return t.object();
}
Transform& transformOf(SceneObject& o) {
    return o.transform();
}

}  // namespace engine::ref_detail

namespace engine {

void CloneMap::add(const SceneObject& from, const SceneObject& to) {
    objects_[from.id()] = to.id();
}
// Originals must be attached first: those with id 0 would overwrite each other's entry.
void CloneMap::add(const Component& from, const Component& to) {
    components_[from.id()] = to.id();
}

}  // namespace engine
