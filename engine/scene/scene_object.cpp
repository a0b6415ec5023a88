/*
 * Lets each node answer questions about its place by following parent_ upwards or children_
 * downwards, and tells the engine about attached components and changes of activation. The
 * effective activation is cached in activeInHierarchy_, so a change high in the tree has to be
 * pushed down through refreshActive.
 */
#include "engine/scene/scene_object.h"

#include <algorithm>

#include "engine/scene/engine.h"

namespace engine {

SceneObject::SceneObject(Engine& engine, std::string name, uint64_t id)
    : engine_(&engine), id_(id), name_(std::move(name)), transform_(*this) {}

// Members die in reverse order of declaration: the components go first, then the children, while
// the name and transform still exist.
SceneObject::~SceneObject() = default;

void SceneObject::attach(std::unique_ptr<Component> c) {
    // The reference is taken before the move empties c. Owner, id and list entry are all set
    // before the engine is told.
    Component& ref = *c;
    ref.object_ = this;
    ref.id_ = engine_->nextId();
    components_.push_back(std::move(c));
    engine_->componentAttached(*this, ref);
}

int SceneObject::siblingIndex() const {
    if (!parent_) {
        const auto& r = engine_->roots();
        for (size_t i = 0; i < r.size(); ++i)
            if (r[i].get() == this) return static_cast<int>(i);
        return -1;
    }
    for (size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i].get() == this) return static_cast<int>(i);
    return -1;
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    bool parentActive = !parent_ || parent_->activeInHierarchy_;
    bool was = activeInHierarchy_;
    bool now = parentActive && activeSelf_;
    // Under an inactive parent only the own flag changes, since the effective state stays false
    // and the engine hears nothing.
    if (was == now) return;
    engine_->objectActivationChanged(*this, now);
}

void SceneObject::refreshActive(bool parentActive) {
    activeInHierarchy_ = parentActive && activeSelf_;
    for (auto& ch : children_)
        ch->refreshActive(activeInHierarchy_);
}

// An empty path returns this object. Each step takes the first matching child and never
// backtracks: with two children "a", of which only the second holds "b", "a/b" gives nullptr.
SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (auto& ch : cur->children_)
            if (ch->name_ == head && !ch->pendingDestroy_) {
                next = ch.get();
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<SceneObject*>(cur);
}

bool SceneObject::isDescendantOf(const SceneObject& other) const {
    for (const SceneObject* p = parent_; p; p = p->parent_)
        if (p == &other) return true;
    return false;
}

void SceneObject::walk(const std::function<void(SceneObject&)>& visit) {
    visit(*this);
    for (size_t i = 0; i < children_.size(); ++i)
        children_[i]->walk(visit);
}

// Starts with the root's own name, whereas Find called on that root expects the path without it.
std::string SceneObject::path() const {
    std::string p = name_;
    for (const SceneObject* o = parent_; o; o = o->parent_)
        p = o->name_ + "/" + p;
    return p;
}

}  // namespace engine
