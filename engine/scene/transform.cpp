/*
 * Computes world placement on demand from the local position, rotation and scale. Nothing is
 * cached: every world query climbs the owner's parents, so a moved ancestor shows at once, at a
 * cost that grows with depth. The world setters convert into the parent's space and store only
 * local values.
 */
#include "engine/scene/transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/scene/scene_object.h"

namespace engine {

Transform* Transform::parent() const {
    SceneObject* p = owner_->parent();
    return p ? &p->transform() : nullptr;
}

// The angles turn about x first, then y, then z.
void Transform::setLocalEulerDegrees(const glm::vec3& degrees) {
    localRotation_ = glm::quat(glm::radians(degrees));
}

// Scale applies to a point first, then rotation, then translation.
glm::mat4 Transform::localMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

glm::mat4 Transform::localToWorldMatrix() const {
    glm::mat4 m = localMatrix();
    // Each ancestor multiplies from the left, so the root's matrix is applied last.
    for (Transform* p = parent(); p; p = p->parent())
        m = p->localMatrix() * m;
    return m;
}

glm::mat4 Transform::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

glm::vec3 Transform::position() const {
    Transform* p = parent();
    return p ? p->TransformPoint(localPosition_) : localPosition_;
}

glm::quat Transform::rotation() const {
    Transform* p = parent();
    return p ? p->rotation() * localRotation_ : localRotation_;
}

// A per-axis product that ignores rotation: under a parent scaled (2,1,1), a child turned 90
// degrees about z still reports (2,1,1), though its own y axis is the stretched one.
glm::vec3 Transform::lossyScale() const {
    Transform* p = parent();
    return p ? p->lossyScale() * localScale_ : localScale_;
}

// With a parent at x = 10 scaled by 2, world x = 14 is stored as local x = 2.
void Transform::setPosition(const glm::vec3& world) {
    Transform* p = parent();
    localPosition_ = p ? p->InverseTransformPoint(world) : world;
}

void Transform::setRotation(const glm::quat& world) {
    Transform* p = parent();
    localRotation_ = p ? glm::inverse(p->rotation()) * world : world;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(world, 1.0f));
}

glm::vec3 Transform::TransformDirection(const glm::vec3& local) const {
    return rotation() * local;
}

}  // namespace engine
