#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace engine {

class Engine;

// A node of the scene tree: name, tag, transform, own activation flag, children in order and
// components. Objects are owned by their parent (roots by the engine).
class SceneObject {
  public:
    SceneObject(Engine& engine, std::string name, uint64_t id);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    Engine& engine() const { return *engine_; }
    uint64_t id() const { return id_; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    // Activation: the own flag, and the effective state (own flag of this and every ancestor).
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool pendingDestroy() const { return pendingDestroy_; }

    // Tree.
    SceneObject* parent() const { return parent_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    SceneObject& child(int i) const { return *children_[static_cast<size_t>(i)]; }
    int siblingIndex() const;
    // Moves this object under `newParent` (nullptr: a root) as its last child. With
    // worldPositionStays the world placement is kept, otherwise the local one.
    void SetParent(SceneObject* newParent, bool worldPositionStays = false);
    // Direct child by name; "a/b" descends. Inactive children count.
    SceneObject* Find(std::string_view path) const;
    bool isDescendantOf(const SceneObject& other) const;
    // The object first, then its descendants depth-first in child order, inactive included.
    // Hazard: the visitor must not add or remove children of visited objects.
    void walk(const std::function<void(SceneObject&)>& visit);
    std::string path() const;  // names from the root, joined by '/'

    // Components.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = componentCast<T>(c.get()); t && !c->destroyed()) return t;
        return nullptr;
    }
    // This object first, then its ancestors, nearest first.
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    // In walk order; objects that are not active in the hierarchy are skipped unless asked.
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
        std::vector<T*> out;
        walk([&](SceneObject& o) {
            if (!includeInactive && !o.activeInHierarchy()) return;
            for (auto& c : o.components_)
                if (auto* t = componentCast<T>(c.get()); t && !c->destroyed()) out.push_back(t);
        });
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  private:
    friend class Engine;
    void attach(std::unique_ptr<Component> c);
    void refreshActive(bool parentActive);

    Engine* engine_;
    uint64_t id_;
    std::string name_;
    std::string tag_ = "Untagged";
    Transform transform_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool pendingDestroy_ = false;
    bool persistent_ = false;        // survives scene loads (roots only)
    bool constructing_ = false;      // built by a load or a spawn: lifecycle waits for its end
    SceneObject* parent_ = nullptr;  // back-pointer, never owns
    std::vector<std::unique_ptr<SceneObject>> children_;  // owns
    std::vector<std::unique_ptr<Component>> components_;  // owns
};

template <class T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}

}  // namespace engine
