#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene/component.h"

namespace engine {

class Mesh;
class SceneObject;
class Collider;

struct ContactPoint {
    glm::vec3 point{0.0f};   // world
    glm::vec3 normal{0.0f};  // world, pointing from the other body towards this one
};

// What a body learns when it starts touching another.
struct Collision {
    SceneObject* gameObject = nullptr;  // the other object
    Collider* collider = nullptr;       // the other collider
    std::vector<ContactPoint> contacts;
    ContactPoint GetContact(int i) const { return contacts.at(static_cast<size_t>(i)); }
    int contactCount() const { return static_cast<int>(contacts.size()); }
};

// A 3D collision shape on its object, placed by the object's transform (scale included).
class Collider : public Component {
  public:
    Collider() = default;
    Collider(const Collider& o) : Component(o), center(o.center), layer(o.layer) {}
    glm::vec3 center{0.0f};  // local offset
    int layer = 0;           // 2: ignores rays

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Backend handle, owned by the physics world.
    void* body = nullptr;
};

class SphereCollider : public Behaviour<SphereCollider, Collider> {
  public:
    static constexpr const char* kTypeName = "SphereCollider";
    float radius = 0.5f;
};

class BoxCollider : public Behaviour<BoxCollider, Collider> {
  public:
    static constexpr const char* kTypeName = "BoxCollider";
    glm::vec3 size{1.0f};
};

class MeshCollider : public Behaviour<MeshCollider, Collider> {
  public:
    static constexpr const char* kTypeName = "MeshCollider";
    std::shared_ptr<const Mesh> sharedMesh;  // shape taken when the collider is enabled
};

// Makes its object a simulated body: gravity moves it and contacts report collisions.
class Rigidbody : public Behaviour<Rigidbody> {
  public:
    static constexpr const char* kTypeName = "Rigidbody";
    float mass = 1.0f;
    bool useGravity = true;
    bool isKinematic = false;
    glm::vec3 velocity{0.0f};
};

}  // namespace engine
