#include "engine/render/environment.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/packing.hpp>

namespace engine {

StudioEnvironment::StudioEnvironment() {
    // Key box: large, above and to the left of the camera. Strip: tall, to the right side.
    // Kicker: small, high and behind the subject, for a rim on the upper edge. Floor bounce: wide
    // and dim below.
    boxes.push_back({glm::normalize(glm::vec3(-0.6f, 0.72f, -0.3f)), 0.36f, 0.26f,
                     glm::vec3(8.0f, 7.8f, 7.4f)});
    boxes.push_back(
        {glm::normalize(glm::vec3(0.92f, 0.1f, 0.1f)), 0.09f, 0.5f, glm::vec3(5.0f, 5.2f, 5.6f)});
    boxes.push_back(
        {glm::normalize(glm::vec3(0.15f, 0.85f, 0.5f)), 0.22f, 0.1f, glm::vec3(3.5f, 3.4f, 3.3f)});
    boxes.push_back({glm::normalize(glm::vec3(0.0f, -0.8f, -0.6f)), 0.7f, 0.25f,
                     glm::vec3(0.35f, 0.32f, 0.3f)});
}

glm::vec3 StudioEnvironment::radiance(const glm::vec3& direction) const {
    float len = glm::length(direction);
    if (!(len > 0.0f)) return horizon;
    glm::vec3 d = direction / len;
    // Sky: smooth blend from ground through horizon to zenith by elevation.
    float y = d.y;
    glm::vec3 c;
    if (y >= 0.0f) {
        float t = std::pow(y, 0.6f);
        c = horizon + (zenith - horizon) * t;
    } else {
        float t = std::min(1.0f, std::pow(-y, 0.4f) * 1.3f);
        c = horizon + (ground - horizon) * t;
    }
    for (const SoftBox& b : boxes) {
        float cosAngle = glm::dot(d, b.direction);
        if (cosAngle <= 0.0f) continue;
        // Angular coordinates on the box: across (horizontal) and along its up axis.
        glm::vec3 up0(0.0f, 1.0f, 0.0f);
        if (std::fabs(b.direction.y) > 0.95f) up0 = glm::vec3(0.0f, 0.0f, 1.0f);
        glm::vec3 right = glm::normalize(glm::cross(up0, b.direction));
        glm::vec3 up = glm::cross(b.direction, right);
        float u = std::atan2(glm::dot(d, right), cosAngle);
        float v = std::atan2(glm::dot(d, up), cosAngle);
        // Soft edge of about 0.03 rad: bright, crisp but not aliased.
        float edge = 0.03f;
        float fu = std::clamp((b.halfWidth - std::fabs(u)) / edge + 0.5f, 0.0f, 1.0f);
        float fv = std::clamp((b.halfHeight - std::fabs(v)) / edge + 0.5f, 0.0f, 1.0f);
        float f = fu * fv;
        if (f > 0.0f) {
            // A little falloff toward the edges, as a diffuser has.
            float r2 =
                (u * u) / (b.halfWidth * b.halfWidth) + (v * v) / (b.halfHeight * b.halfHeight);
            c += b.radiance * f * (1.0f - 0.25f * std::min(r2, 1.0f));
        }
    }
    return c;
}

float EnvironmentCube::levelExponent(int level) {
    return std::max(1.0f, 4096.0f / std::pow(4.0f, static_cast<float>(level)));
}

// GL's table: for each major axis, which direction components become s and t (sc, tc in -1..1).
static glm::vec3 faceDirection(int face, float sc, float tc) {
    switch (face) {
        case 0:
            return {1.0f, -tc, -sc};  // +x
        case 1:
            return {-1.0f, -tc, sc};  // -x
        case 2:
            return {sc, 1.0f, tc};  // +y
        case 3:
            return {sc, -1.0f, -tc};  // -y
        case 4:
            return {sc, -tc, 1.0f};  // +z
        default:
            return {-sc, -tc, -1.0f};  // -z
    }
}

static float texelCoord(float i, int size) {
    return 2.0f * (i + 0.5f) / static_cast<float>(size) - 1.0f;
}

glm::vec3 cubeTexelDirection(int face, int i, int j, int size) {
    return glm::normalize(faceDirection(face, texelCoord(static_cast<float>(i), size),
                                        texelCoord(static_cast<float>(j), size)));
}

namespace {

// Radical inverse in base 2, for a fixed, evenly spread set of lobe samples.
float radicalInverse(uint32_t bits) {
    bits = (bits << 16u) | (bits >> 16u);
    bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
    bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
    bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
    bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
    return static_cast<float>(bits) * 2.3283064365386963e-10f;
}

void put(std::vector<uint16_t>& out, size_t texel, const glm::vec3& c) {
    out[texel * 4 + 0] = glm::packHalf1x16(c.r);
    out[texel * 4 + 1] = glm::packHalf1x16(c.g);
    out[texel * 4 + 2] = glm::packHalf1x16(c.b);
    out[texel * 4 + 3] = glm::packHalf1x16(1.0f);
}

EnvironmentCube build(const StudioEnvironment& env, int size) {
    EnvironmentCube cube;
    cube.size = size;
    cube.levels = 1;
    while ((size >> (cube.levels - 1)) > 1)
        ++cube.levels;
    cube.data.resize(static_cast<size_t>(cube.levels));
    for (int level = 0; level < cube.levels; ++level) {
        int s = size >> level;
        std::vector<uint16_t>& out = cube.data[static_cast<size_t>(level)];
        out.assign(static_cast<size_t>(6 * s * s * 4), 0);
        float n = EnvironmentCube::levelExponent(level);
        // Sharp levels need few samples (the lobe is narrower than a texel); wide ones more.
        int samples = level == 0 ? 4 : std::min(96, 8 + 8 * level * level);
        for (int face = 0; face < 6; ++face) {
            for (int j = 0; j < s; ++j) {
                for (int i = 0; i < s; ++i) {
                    glm::vec3 axis = cubeTexelDirection(face, i, j, s);
                    glm::vec3 sum(0.0f);
                    if (level == 0) {
                        // 2x2 supersampling inside the texel keeps box edges smooth.
                        for (int k = 0; k < 4; ++k) {
                            float di = (k & 1) ? 0.25f : -0.25f, dj = (k & 2) ? 0.25f : -0.25f;
                            sum += env.radiance(
                                faceDirection(face, texelCoord(static_cast<float>(i) + di, s),
                                              texelCoord(static_cast<float>(j) + dj, s)));
                        }
                        put(out, static_cast<size_t>((face * s + j) * s + i), sum * 0.25f);
                        continue;
                    }
                    // Phong lobe around the axis: cos(theta) = u^(1 / (n + 1)).
                    glm::vec3 helper =
                        std::fabs(axis.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
                    glm::vec3 tx = glm::normalize(glm::cross(helper, axis));
                    glm::vec3 ty = glm::cross(axis, tx);
                    for (int k = 0; k < samples; ++k) {
                        float u = (static_cast<float>(k) + 0.5f) / static_cast<float>(samples);
                        float v = radicalInverse(static_cast<uint32_t>(k) + 1u);
                        float cosT = std::pow(u, 1.0f / (n + 1.0f));
                        float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
                        float phi = 6.2831853f * v;
                        glm::vec3 d =
                            tx * (std::cos(phi) * sinT) + ty * (std::sin(phi) * sinT) + axis * cosT;
                        sum += env.radiance(d);
                    }
                    put(out, static_cast<size_t>((face * s + j) * s + i),
                        sum / static_cast<float>(samples));
                }
            }
        }
    }
    return cube;
}

}  // namespace

const EnvironmentCube& studioEnvironmentCube() {
    static const EnvironmentCube cube = build(StudioEnvironment(), 128);
    return cube;
}

}  // namespace engine
