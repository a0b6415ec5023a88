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
    glm::vec3 point{0.0f};    // world, on this body's own surface
    glm::vec3 normal{0.0f};   // world, unit, pointing from the other body towards this one
    float separation = 0.0f;  // world units; negative while the bodies overlap
};

// What a body learns when it starts touching another. The contacts are ordered deepest first:
// contact 0 is the point of greatest overlap.
struct Collision {
    SceneObject* gameObject = nullptr;  // the other object
    Collider* collider = nullptr;       // the other collider (of the deepest contact)
    std::vector<ContactPoint> contacts;
    ContactPoint GetContact(int i) const { return contacts.at(static_cast<size_t>(i)); }
    int contactCount() const { return static_cast<int>(contacts.size()); }
};

// A 3D collision shape on its object, placed by the object's world transform: position,
// rotation and lossy scale (the centre is scaled with the object). An enabled collider on an
// active object takes part in ray casts and contacts; it follows its object when the object
// moves. Without a Rigidbody on the same object the collider is static.
class Collider : public Component {
  public:
    Collider() = default;
    Collider(const Collider& o) : Component(o), center(o.center), layer(o.layer) {}
    glm::vec3 center{0.0f};  // local offset
    int layer = 0;           // 2: ignores rays

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Backend handle, owned by the physics world; null while the collider is out of the world.
    void* body = nullptr;
};

// A ball of `radius` (local units) scaled by the largest of the object's scale factors.
class SphereCollider : public Behaviour<SphereCollider, Collider> {
  public:
    static constexpr const char* kTypeName = "SphereCollider";
    float radius = 0.5f;
};

// A box of `size` (local units, full edge lengths) scaled per axis by the object's scale.
class BoxCollider : public Behaviour<BoxCollider, Collider> {
  public:
    static constexpr const char* kTypeName = "BoxCollider";
    glm::vec3 size{1.0f};
};

// The triangles of `sharedMesh`, hit on both faces. The shape is taken when the collider
// enables and when another mesh is assigned; later edits of the same mesh (a soft body moving
// its vertices) are not followed: disable and enable the collider to take them. On a moving
// (non-kinematic) Rigidbody the mesh collides as its convex hull.
class MeshCollider : public Behaviour<MeshCollider, Collider> {
  public:
    static constexpr const char* kTypeName = "MeshCollider";
    std::shared_ptr<const Mesh> sharedMesh;
};

// Makes its object a simulated body, built from the enabled colliders on the same object
// (colliders on children stay static). A dynamic body's transform follows the simulation; a
// kinematic body follows its transform and pushes dynamic bodies. Changes to the fields take
// effect at the next ray cast or step. `velocity` is read back after every step, and a value
// written by the game replaces the simulated one.
class Rigidbody : public Behaviour<Rigidbody> {
  public:
    static constexpr const char* kTypeName = "Rigidbody";
    float mass = 1.0f;  // kilograms; values below 1e-7 count as 1e-7
    bool useGravity = true;
    bool isKinematic = false;
    glm::vec3 velocity{0.0f};  // world units per second

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

}  // namespace engine
