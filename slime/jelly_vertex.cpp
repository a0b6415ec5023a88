#include "slime/jelly_vertex.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/scene/transform.h"
#include "slime/jelly_body.h"

namespace slime {

void JellyVertex::UpdateVelocity(float bounceSpeed, float deltaTime) {
    currentVelocity -= GetCurrentDisplacement() * bounceSpeed * deltaTime;
}

void JellyVertex::Settle(float stiffness, float deltaTime) {
    currentVelocity *= 1.0f - stiffness * deltaTime;
}

void JellyVertex::ApplyPressureToVertex(const engine::Transform& transform,
                                        const glm::vec3& position, float pressure,
                                        float targetElevation, float follow, float maxFollow,
                                        float aoe, float sum, float deltaTime) {
    // The forward push and the follow term are per call, made for a call every 1/60 s; a
    // frame of another length scales them by its share of that (1 at 60 frames a second).
    const float share = JellyBody::pressShare(deltaTime);
    deltaTime = JellyBody::frameTime(deltaTime);
    targetElevation *= share;
    follow *= share;
    maxFollow *= share;
    glm::vec3 q = transform.InverseTransformPoint(position);
    glm::vec3 d = currentVertexPosition - q;
    float r = glm::length(d);
    // sum > 0 keeps the denominator positive near the point; r^aoe is the float power.
    float f = pressure / (std::pow(r, aoe) + sum);
    // Radial push scaled by the frame time; forward (+z) push per call, not scaled.
    currentVelocity += d * (f * deltaTime) + glm::vec3(0.0f, 0.0f, targetElevation * f);
    // Follow: a vertex already displaced sideways slides further, unless that would be as fast
    // as maxFollow or more (dropped, not clamped). No direction at r = 0.
    if (r != 0.0f) {
        glm::vec3 disp = GetCurrentDisplacement();
        glm::vec3 g = glm::vec3(disp.x, disp.y, 0.0f) * follow / r;
        if (glm::length(g) < maxFollow) currentVelocity += g;
    }
}

void JellyVertex::ApplyDragToVertex(const engine::Transform& transform, const glm::vec3& position,
                                    const glm::vec3& drag, float dragReach, float deltaTime) {
    if (!(dragReach > 0.0f)) return;
    deltaTime = JellyBody::frameTime(deltaTime);
    const float inv = 1.0f / (dragReach * dragReach);
    float r = glm::length(currentVertexPosition - transform.InverseTransformPoint(position));
    float s = 1.0f + r * r * inv;
    currentVelocity += drag * (deltaTime / (s * s));
}

}  // namespace slime
