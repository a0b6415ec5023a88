#pragma once
#include <functional>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine {

class Engine;

// One live particle as the renderer draws it: a round, soft-edged billboard facing the camera.
struct ParticleQuad {
    glm::vec3 position{0.0f};  // world
    float size = 0.1f;         // world units, full width
    glm::vec4 color{1.0f};     // sRGB and alpha
    int sortingOrder = 0;      // drawn with the sprites of the same order
};

// ParticleSystem components are drawn without any set-up (their live particles, with the
// system's texture or a soft dot). This hook is for particles from anywhere else: called once
// per drawn frame, it appends them to `out` (which the renderer clears and keeps, so a steady
// frame allocates nothing). Set with Renderer::setParticleSource.
using ParticleSource = std::function<void(Engine&, std::vector<ParticleQuad>& out)>;

}  // namespace engine
