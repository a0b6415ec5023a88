/*
 * Holds a scene object's local placement and derives the world placement from it through the
 * owner's parent chain. Only the three local values are stored, so the setters have no cached
 * matrix to invalidate. The transform does not know its parent itself; it asks the owning object,
 * which keeps the tree in one place.
 */
#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace engine {

// Only declared here, because scene_object.h includes this header to hold a Transform by value.
class SceneObject;

// Placement of a scene object relative to its parent (local) and to the world.
class Transform {
  public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}

    SceneObject& object() const { return *owner_; }
    Transform* parent() const;

    const glm::vec3& localPosition() const { return localPosition_; }
    const glm::quat& localRotation() const { return localRotation_; }
    const glm::vec3& localScale() const { return localScale_; }
    void setLocalPosition(const glm::vec3& p) { localPosition_ = p; }
    // Stored as given, without normalising; the matrix conversion expects a unit quaternion.
    void setLocalRotation(const glm::quat& r) { localRotation_ = r; }
    void setLocalScale(const glm::vec3& s) { localScale_ = s; }
    void setLocalEulerDegrees(const glm::vec3& degrees);

    glm::mat4 localMatrix() const;
    glm::mat4 localToWorldMatrix() const;
    // Has a meaningful result only while no scale on the chain up to the root has a zero
    // component.
    glm::mat4 worldToLocalMatrix() const;

    glm::vec3 position() const;  // world
    glm::quat rotation() const;  // world
    glm::vec3 lossyScale() const;
    void setPosition(const glm::vec3& world);
    void setRotation(const glm::quat& world);

    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const;  // rotation only

  private:
    friend class SceneObject;
    // Never owns. A copied Transform would still point at the first one's object.
    SceneObject* owner_;
    glm::vec3 localPosition_{0.0f};
    // The order is w, x, y, z, so this is the identity.
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
};

}  // namespace engine
