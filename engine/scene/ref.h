#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace engine {

class Engine;
class SceneObject;
class Transform;
class Component;
class CloneMap;

template <class T>
T* componentCast(Component* c);

namespace ref_detail {
// Lookups by id through the engine (defined in ref.cpp, so that this header needs no engine.h).
Component* component(const Engine* e, uint64_t id);
SceneObject* object(const Engine* e, uint64_t id);
Engine* engineOf(const Component& c);
uint64_t idOf(const Component& c);
Engine* engineOf(const SceneObject& o);
uint64_t idOf(const SceneObject& o);
SceneObject& ownerOf(Transform& t);
Transform& transformOf(SceneObject& o);
}  // namespace ref_detail

// A reference to a component (or a scene object, or an object's transform) held by its id.
// It reads as the target while the target lives, and as null from the moment the engine has
// freed it (at the end of the frame of its Destroy), so it never dangles. A component lists
// its Ref fields once, in `static void describeReferences(ReferenceTable&)`, and a spawned
// copy's references into the template are pointed at the copy by that list.
//
// It converts to T* so that it reads like the pointer it replaces; hold the pointer no longer
// than the call that took it.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { *this = target; }  // NOLINT: a component's pointer names it

    Ref& operator=(T* target) {
        if (!target) {
            engine_ = nullptr;
            id_ = 0;
        } else if constexpr (std::is_same_v<T, Transform>) {
            SceneObject& o = ref_detail::ownerOf(*target);
            engine_ = ref_detail::engineOf(o);
            id_ = ref_detail::idOf(o);
        } else {
            engine_ = ref_detail::engineOf(*target);
            id_ = ref_detail::idOf(*target);
        }
        return *this;
    }

    // The target, or null when it was never set or is gone. A lookup by id (a hash probe and
    // for a final class a type-tag compare): take it once per use, not per line.
    T* get() const {
        if (id_ == 0) return nullptr;
        if constexpr (std::is_same_v<T, SceneObject>) {
            return ref_detail::object(engine_, id_);
        } else if constexpr (std::is_same_v<T, Transform>) {
            SceneObject* o = ref_detail::object(engine_, id_);
            return o ? &ref_detail::transformOf(*o) : nullptr;
        } else {
            return componentCast<T>(ref_detail::component(engine_, id_));
        }
    }
    operator T*() const { return get(); }  // NOLINT: reads as the pointer it replaces
    T* operator->() const { return get(); }

    // The target's id (0: none). Stays set after the target is gone.
    uint64_t id() const { return id_; }
    // After a spawn: a reference into the template now names the copy's counterpart.
    void remap(const CloneMap& map);

  private:
    Engine* engine_ = nullptr;  // the target's engine, never owned
    uint64_t id_ = 0;
};

// Maps template objects and components to their copies during a spawn, by id.
class CloneMap {
  public:
    void add(const SceneObject& from, const SceneObject& to);
    void add(const Component& from, const Component& to);
    // The copy's id, or `id` itself for what lies outside the copied subtree.
    uint64_t object(uint64_t id) const { return find(objects_, id); }
    uint64_t component(uint64_t id) const { return find(components_, id); }

  private:
    static uint64_t find(const std::unordered_map<uint64_t, uint64_t>& m, uint64_t id) {
        auto it = m.find(id);
        return it == m.end() ? id : it->second;
    }
    std::unordered_map<uint64_t, uint64_t> objects_;
    std::unordered_map<uint64_t, uint64_t> components_;
};

template <class T>
void Ref<T>::remap(const CloneMap& map) {
    if (id_ == 0) return;
    if constexpr (std::is_same_v<T, SceneObject> || std::is_same_v<T, Transform>)
        id_ = map.object(id_);
    else
        id_ = map.component(id_);
}

// A call of `method` on `target` for a control to make (a click, a delayed action): while the
// target lives it is called, once the target is gone the call does nothing.
template <class T>
std::function<void()> bindMethod(std::type_identity_t<Ref<T>> target, void (T::*method)()) {
    return [target, method] {
        if (T* t = target.get()) (t->*method)();
    };
}

// The Ref fields of a component type, listed once per type in
// `static void describeReferences(ReferenceTable&)`: `r.add(&Button::targetGraphic)`. A field
// may be a Ref, a vector of Refs or an array of them; a type with a base that has references
// of its own lists the base's first (`Base::describeReferences(r)`).
class ReferenceTable {
  public:
    template <class C, class T>
    void add(Ref<T> C::*field) {
        remaps_.push_back(
            [field](Component& c, const CloneMap& m) { (static_cast<C&>(c).*field).remap(m); });
    }
    template <class C, class T>
    void add(std::vector<Ref<T>> C::*field) {
        remaps_.push_back([field](Component& c, const CloneMap& m) {
            for (Ref<T>& r : static_cast<C&>(c).*field)
                r.remap(m);
        });
    }
    template <class C, class T, size_t N>
    void add(std::array<Ref<T>, N> C::*field) {
        remaps_.push_back([field](Component& c, const CloneMap& m) {
            for (Ref<T>& r : static_cast<C&>(c).*field)
                r.remap(m);
        });
    }

    // Points the references of `c` (a component of this table's type) into the copy.
    void remap(Component& c, const CloneMap& map) const {
        for (auto& f : remaps_)
            f(c, map);
    }
    size_t size() const { return remaps_.size(); }

  private:
    std::vector<std::function<void(Component&, const CloneMap&)>> remaps_;
};

}  // namespace engine
