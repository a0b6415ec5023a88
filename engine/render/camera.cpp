#include "engine/render/camera.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/engine.h"

namespace engine {

float Camera::aspect() const {
    const Screen& s = engine().screen();
    return s.height > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 1.0f;
}

glm::mat4 Camera::viewMatrix() const {
    // The scene looks along +z; GL view space looks along -z, so flip z after the inverse.
    glm::mat4 camToWorld = glm::translate(glm::mat4(1.0f), transform().position()) *
                           glm::mat4_cast(transform().rotation());
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(camToWorld);
}

glm::mat4 Camera::projectionMatrix() const {
    float a = aspect();
    if (orthographic)
        return glm::ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize,
                          orthographicSize, nearClipPlane, farClipPlane);
    return glm::perspective(glm::radians(fieldOfView), a, nearClipPlane, farClipPlane);
}

// Screen point to camera-local point at depth z (+z forward).
static glm::vec3 screenToLocal(const Camera& cam, const glm::vec3& s, float z) {
    const Screen& scr = cam.engine().screen();
    float nx = 2.0f * s.x / static_cast<float>(scr.width) - 1.0f;
    float ny = 2.0f * s.y / static_cast<float>(scr.height) - 1.0f;
    float a = cam.aspect();
    if (cam.orthographic) return {nx * cam.orthographicSize * a, ny * cam.orthographicSize, z};
    float t = std::tan(glm::radians(cam.fieldOfView) * 0.5f);
    return {nx * t * a * z, ny * t * z, z};
}

Ray Camera::ScreenPointToRay(const glm::vec3& screenPoint) const {
    glm::quat rot = transform().rotation();
    glm::vec3 pos = transform().position();
    glm::vec3 nearLocal = screenToLocal(*this, screenPoint, nearClipPlane);
    glm::vec3 origin = pos + rot * nearLocal;
    glm::vec3 dir = orthographic ? rot * glm::vec3(0, 0, 1) : glm::normalize(rot * nearLocal);
    return {origin, dir};
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screenPoint) const {
    glm::vec3 local = screenToLocal(*this, screenPoint, screenPoint.z);
    return transform().position() + transform().rotation() * local;
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    glm::vec3 local = glm::inverse(transform().rotation()) * (world - transform().position());
    const Screen& scr = engine().screen();
    float a = aspect();
    float nx, ny;
    if (orthographic) {
        nx = local.x / (orthographicSize * a);
        ny = local.y / orthographicSize;
    } else {
        float t = std::tan(glm::radians(fieldOfView) * 0.5f);
        float z = local.z != 0.0f ? local.z : 1e-6f;
        nx = local.x / (t * a * z);
        ny = local.y / (t * z);
    }
    return {(nx + 1.0f) * 0.5f * static_cast<float>(scr.width),
            (ny + 1.0f) * 0.5f * static_cast<float>(scr.height), local.z};
}

}  // namespace engine
