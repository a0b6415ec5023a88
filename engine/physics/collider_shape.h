#pragma once
// Internal to the physics world: the Bullet shape of one collider.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/physics/mesh_tree.h"

class btCollisionShape;
class btBvhTriangleMeshShape;
class btTriangleIndexVertexArray;

namespace engine {

class Collider;
class Mesh;
class SceneObject;

namespace physics_detail {

struct Body;

// The shape of one collider in world units, rebuilt when the collider's settings, its object's
// lossy scale or its mesh change. Rotation and position are the body's business.
class ColliderShape {
  public:
    explicit ColliderShape(Collider& collider);
    ~ColliderShape();
    ColliderShape(const ColliderShape&) = delete;
    ColliderShape& operator=(const ColliderShape&) = delete;

    Collider& collider() const { return *collider_; }
    SceneObject& object() const { return *object_; }
    uint64_t colliderId() const { return colliderId_; }
    uint64_t objectId() const { return objectId_; }

    // Reads the settings and rebuilds what changed. `hull`: take a mesh as its convex hull (a
    // moving body cannot carry a triangle mesh). Returns whether the shape changed.
    bool refresh(bool hull);
    // Null when there is nothing to collide with (no mesh, zero size, a broken mesh).
    btCollisionShape* shape() const { return shape_.get(); }
    // The collider's centre, scaled, in the object's rotated frame.
    const glm::vec3& offset() const { return offset_; }

    Body* body = nullptr;  // the body this shape is part of, never owned

  private:
    enum class Kind { Sphere, Box, Mesh, Unknown };
    struct Settings {
        glm::vec3 dims{0.0f};  // sphere: radius in x; box: size
        glm::vec3 center{0.0f};
        glm::vec3 scale{1.0f};
        const Mesh* mesh = nullptr;
        bool hull = false;
        bool same(const Settings& o) const;
    };
    Settings read(bool hull) const;
    void build(const Settings& s);
    bool buildMesh(const Mesh& mesh, const glm::vec3& scale, bool hull);
    void complain(const std::string& what) const;

    Collider* collider_;
    SceneObject* object_;
    uint64_t colliderId_;
    uint64_t objectId_;
    Kind kind_;
    bool built_ = false;
    Settings settings_;
    glm::vec3 offset_{0.0f};
    std::unique_ptr<btCollisionShape> shape_;
    // A triangle mesh: our copy of its arrays, the tree over it (kept across scale changes),
    // and the mesh itself, held so that its address cannot be reused by another mesh.
    std::shared_ptr<const Mesh> meshSource_;
    std::shared_ptr<MeshTree> meshTree_;
};

}  // namespace physics_detail
}  // namespace engine
