#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene/methods.h"
#include "engine/scene/ref.h"

namespace engine {

class Engine;
class SceneObject;
class Transform;
class CloneMap;
struct Collision;
class Routine;

// A behaviour attached to a scene object. The engine calls the lifecycle; a behaviour never
// calls its own. Order per object: Awake, OnEnable (each component in turn) when the object
// first becomes active; Start once, at the start of the frame after that, before its first
// Update; Update every frame while the object is active and the component enabled; OnDisable on
// deactivation; OnDestroy at the end of the frame in which it was destroyed.
class Component {
  public:
    Component() = default;
    // Copies carry settings only: a copy is a new, unattached component.
    Component(const Component& other) : enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Events delivered by the engine's subsystems.
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnPointerEnter() {}
    virtual void OnPointerDown() {}
    virtual void OnParticleCollision(SceneObject&) {}

    // A copy of this component with its settings, for spawning templates. Use Behaviour<T>.
    virtual std::unique_ptr<Component> clone() const = 0;
    // Short type name for dumps and logs.
    virtual std::string_view typeName() const = 0;
    // One address per component class (Behaviour<T> gives T's): a cast to a final class is a
    // comparison of these, not a walk of the class hierarchy (see componentCast).
    virtual const void* typeTag() const { return nullptr; }
    // Whether the class has an Update of its own: only those are visited every frame.
    virtual bool hasUpdate() const { return true; }
    // Extra detail for the runner's scene dump (a label's text, a sprite's name), or empty.
    virtual std::string describe() const { return {}; }
    // Methods reachable by name; a type lists them in `static void describeMethods(MethodTable&)`.
    virtual const MethodTable& methods() const;
    // Ref fields, pointed into a spawned copy; a type lists them in
    // `static void describeReferences(ReferenceTable&)`.
    virtual const ReferenceTable& references() const;

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    Engine& engine() const;
    uint64_t id() const { return id_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled, on an object that is active in the hierarchy, and not destroyed.
    bool isActiveAndEnabled() const;
    bool destroyed() const { return destroyed_; }

    // Delayed self-call of a named method after `seconds` (scaled time). It still fires while
    // the object is inactive, and is dropped when the component is destroyed.
    void Invoke(std::string_view method, float seconds);
    void CancelInvoke();
    // Frame-spanning routine owned by this component; it ends when the object is deactivated
    // or destroyed.
    void StartCoroutine(Routine routine);
    void StopAllCoroutines();

    template <class T>
    T* GetComponent() const;

  private:
    friend class Engine;
    friend class SceneObject;
    SceneObject* object_ = nullptr;  // owner, never owned
    uint64_t id_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool started_ = false;
    bool destroyed_ = false;
    bool startQueued_ = false;
    size_t updateSlot_ = 0;
};

// Gives a component its clone() and typeName() from its copy constructor and a literal name.
template <class Derived, class Base = Component>
class Behaviour : public Base {
  public:
    using Base::Base;
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    std::string_view typeName() const override { return Derived::kTypeName; }
    static const void* staticTypeTag() {
        static const char tag = 0;
        return &tag;
    }
    const void* typeTag() const override { return staticTypeTag(); }
    bool hasUpdate() const override {
        return !std::is_same_v<decltype(&Derived::Update), void (Component::*)()>;
    }
    const MethodTable& methods() const override {
        static const MethodTable table = [] {
            MethodTable t;
            if constexpr (requires(MethodTable & m) { Derived::describeMethods(m); })
                Derived::describeMethods(t);
            return t;
        }();
        return table;
    }
    const ReferenceTable& references() const override {
        static const ReferenceTable table = [] {
            ReferenceTable t;
            if constexpr (requires(ReferenceTable & r) { Derived::describeReferences(r); })
                Derived::describeReferences(t);
            return t;
        }();
        return table;
    }
};

// `c` as a T, or nullptr: for a final component class by its type tag, otherwise dynamic_cast.
template <class T>
T* componentCast(Component* c) {
    if constexpr (std::is_final_v<T> && requires { T::staticTypeTag(); })
        return c && c->typeTag() == T::staticTypeTag() ? static_cast<T*>(c) : nullptr;
    else
        return dynamic_cast<T*>(c);
}
template <class T>
const T* componentCast(const Component* c) {
    return componentCast<T>(const_cast<Component*>(c));
}

}  // namespace engine
