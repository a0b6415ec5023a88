#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/physics/ray.h"
#include "engine/scene/component.h"

namespace engine {

// Looks along its object's local +z (world forward), x to the right and y up on the screen;
// the object's scale is ignored. Screen points are pixels, origin bottom left, z the distance
// from the camera along its view direction (negative behind it). The view is the whole screen;
// a 0x0 screen counts as 1x1.
class Camera : public Behaviour<Camera> {
  public:
    static constexpr const char* kTypeName = "Camera";

    bool orthographic = false;
    float fieldOfView = 60.0f;      // vertical, degrees (perspective)
    float orthographicSize = 5.0f;  // half the view height in world units (orthographic)
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    glm::vec4 backgroundColor{0.1f, 0.1f, 0.12f, 1.0f};

    float aspect() const;
    glm::mat4 viewMatrix() const;        // world to camera (camera looks down -z in GL terms)
    glm::mat4 projectionMatrix() const;  // GL clip space

    // From the near plane through the screen point (z ignored); unit direction.
    Ray ScreenPointToRay(const glm::vec3& screenPoint) const;
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screenPoint) const;
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
};

}  // namespace engine
