#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/engine.h"

namespace engine {

namespace {

// The screen in pixels, at least one each way: a minimised window reports 0x0, and dividing by
// it would turn every conversion into NaN.
glm::vec2 screenPixels(const Camera& cam) {
    const Screen& s = cam.engine().screen();
    return {static_cast<float>(std::max(s.width, 1)), static_cast<float>(std::max(s.height, 1))};
}

}  // namespace

float Camera::aspect() const {
    glm::vec2 px = screenPixels(*this);
    return px.x / px.y;
}

glm::mat4 Camera::viewMatrix() const {
    // Our world is left-handed and the camera looks along its +z; GL's view space is
    // right-handed and looks along -z. So z is flipped after the inverse. The flip mirrors
    // only the viewing axis: every point lands on the same pixel as WorldToScreenPoint says,
    // so a triangle keeps the winding a viewer in our world sees. Our meshes' front faces are
    // clockwise as seen from the camera (RecalculateNormals: n = (b - a) x (c - a) faces the
    // viewer when a, b, c run clockwise), while GL takes counter-clockwise as front: draw with
    // glFrontFace(GL_CW) (or cull GL_FRONT). Normals in view space need the same flip, which the
    // usual inverse-transpose of view * model carries.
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
    glm::vec2 px = screenPixels(cam);
    float nx = 2.0f * s.x / px.x - 1.0f;
    float ny = 2.0f * s.y / px.y - 1.0f;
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
    glm::vec2 px = screenPixels(*this);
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
    return {(nx + 1.0f) * 0.5f * px.x, (ny + 1.0f) * 0.5f * px.y, local.z};
}

}  // namespace engine
