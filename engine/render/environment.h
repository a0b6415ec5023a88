#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

namespace engine {

// A photo studio made by code, for reflections: a bright ceiling fading to a soft horizon and a
// darker floor, with rectangular soft boxes whose sharp reflections slide over glossy surfaces.
// Directions are world directions (y up); most light sits behind and above the main camera
// (toward -z), so that surfaces facing the camera catch it.
class StudioEnvironment {
  public:
    struct SoftBox {
        glm::vec3 direction;  // centre, unit length
        float halfWidth;      // radians across
        float halfHeight;     // radians along the box's up
        glm::vec3 radiance;   // linear, HDR
    };

    StudioEnvironment();
    // Linear HDR radiance arriving from `direction` (need not be unit length).
    glm::vec3 radiance(const glm::vec3& direction) const;

    glm::vec3 zenith{0.95f, 0.93f, 0.92f};
    glm::vec3 horizon{0.42f, 0.44f, 0.5f};
    glm::vec3 ground{0.1f, 0.09f, 0.1f};
    std::vector<SoftBox> boxes;
};

// The environment as a prefiltered cube map: level 0 is the sharp view, each further level
// is blurred by a wider lobe (Phong exponent 4096 / 4^level, at least 1), so that a shader can
// pick the level for a surface's roughness; the level of exponent 1 is the diffuse light.
struct EnvironmentCube {
    int size = 0;    // texels along a face edge at level 0
    int levels = 0;  // mip levels down to 1x1
    // levels[l] holds 6 faces (+x, -x, +y, -y, +z, -z, the GL order) of (size >> l)^2 texels,
    // RGBA half floats, rows in GL's order for cube faces.
    std::vector<std::vector<uint16_t>> data;

    // The Phong exponent a level was blurred with.
    static float levelExponent(int level);
};

// Built once per process and shared (it takes some tens of milliseconds).
const EnvironmentCube& studioEnvironmentCube();

// The direction through texel (i, j) of cube face `face` (GL order), for texel coordinates
// s = (i + 0.5) / size, t = (j + 0.5) / size; the inverse of GL's cube map lookup.
glm::vec3 cubeTexelDirection(int face, int i, int j, int size);

}  // namespace engine
