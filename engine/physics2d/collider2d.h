#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/component.h"

namespace engine {

// A flat 2D area in the plane of its object: world x and y at the object's world z, placed by
// the object's transform (position, rotation about z and scale). While enabled on an active
// object it is registered with the engine's 2D world, so the pointer can find it.
class Collider2D : public Component {
  public:
    Collider2D() = default;
    Collider2D(const Collider2D& o) : Component(o), offset(o.offset) {}

    glm::vec2 offset{0.0f};  // local units, from the object's origin

    // Whether `world` (a point on the object's plane; its z is ignored) lies inside. Edges count.
    bool OverlapPoint(const glm::vec3& world) const;
    // Same test against a transform matrix the caller already has (the 2D world's hot loop).
    virtual bool overlapsLocal(const glm::mat4& localToWorld, const glm::vec3& world) const = 0;
    // The radius, in local units around `offset`, of a circle that holds the whole shape: a
    // cheap first test before overlapsLocal.
    virtual float localBoundingRadius() const = 0;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

class BoxCollider2D : public Behaviour<BoxCollider2D, Collider2D> {
  public:
    static constexpr const char* kTypeName = "BoxCollider2D";
    glm::vec2 size{1.0f};  // local units, full width and height

    bool overlapsLocal(const glm::mat4& localToWorld, const glm::vec3& world) const override;
    float localBoundingRadius() const override;
};

// A circle that stays round under any scale: its radius grows with the larger of the object's
// world x and y scales.
class CircleCollider2D : public Behaviour<CircleCollider2D, Collider2D> {
  public:
    static constexpr const char* kTypeName = "CircleCollider2D";
    float radius = 0.5f;  // local units

    bool overlapsLocal(const glm::mat4& localToWorld, const glm::vec3& world) const override;
    float localBoundingRadius() const override;
};

}  // namespace engine
