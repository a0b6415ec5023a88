#include "engine/physics2d/collider2d.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "engine/input/pointer_events.h"
#include "engine/scene/engine.h"

namespace engine {

bool Collider2D::OverlapPoint(const glm::vec3& world) const {
    return overlapsLocal(transform().localToWorldMatrix(), world);
}

void Collider2D::OnEnable() {
    engine().pointers().physics2d().add(*this);
}
void Collider2D::OnDisable() {
    engine().pointers().physics2d().remove(*this);
}
void Collider2D::OnDestroy() {
    engine().pointers().physics2d().remove(*this);
}

bool BoxCollider2D::overlapsLocal(const glm::mat4& localToWorld, const glm::vec3& world) const {
    // Into the object's own axes, on its plane: rotation about z and scale drop out. A zero
    // scale gives non-finite coordinates, which fail the comparisons: a flat box is never hit.
    glm::vec3 onPlane(world.x, world.y, localToWorld[3].z);
    glm::vec3 local = glm::vec3(glm::inverse(localToWorld) * glm::vec4(onPlane, 1.0f));
    glm::vec2 d = glm::vec2(local) - offset;
    return std::fabs(d.x) <= 0.5f * std::fabs(size.x) && std::fabs(d.y) <= 0.5f * std::fabs(size.y);
}

float BoxCollider2D::localBoundingRadius() const {
    return 0.5f * glm::length(size);
}

float CircleCollider2D::localBoundingRadius() const {
    return std::fabs(radius);
}

bool CircleCollider2D::overlapsLocal(const glm::mat4& localToWorld, const glm::vec3& world) const {
    glm::vec3 centre = glm::vec3(localToWorld * glm::vec4(offset, 0.0f, 1.0f));
    float sx = glm::length(glm::vec3(localToWorld[0]));
    float sy = glm::length(glm::vec3(localToWorld[1]));
    float r = std::fabs(radius) * std::max(sx, sy);
    float dx = world.x - centre.x, dy = world.y - centre.y;
    return dx * dx + dy * dy <= r * r;
}

}  // namespace engine
