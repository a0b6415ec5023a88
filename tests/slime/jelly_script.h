#pragma once
// A fixed scripted run of the soft body whose every input is exact on any machine, hashed: the
// determinism test pins its hashes, and the soft-body benchmark prints them, so that the page's
// wasm build can be held to the same bits as the native builds (scripts/web_measure.sh).
//
// The blob is the slime's grid of rows with positions and uvs made of integers by one
// correctly rounded division each (a rational parametrisation of the sphere: no sin or cos,
// whose last bits differ between libraries, and no product a compiler could fuse with a sum),
// and the press points likewise. What differs between builds can then only be the kernel.
#include <cstdint>

#include "engine/mesh/mesh.h"
#include "game/slime/slime_mesh.h"
#include "slime/jelly_body.h"

namespace slimetest {

struct Hash {
    uint64_t h = 1469598103934665603ull;  // FNV-1a, 64 bits
    void add(const void* data, size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < bytes; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    }
};

// num / den, rounded once.
inline float ratio(int64_t num, int64_t den) {
    return static_cast<float>(static_cast<double>(num) / static_cast<double>(den));
}

// The grid's layout (segments around, rings from pole to pole) with exact positions: ring i
// at cos = (P^2 - Q^2) / (P^2 + Q^2), sin = 2PQ / (P^2 + Q^2) for P = rings - i, Q = i; column
// j the same with M = 2j - seg, N = seg / 4 (most of the way round: the seam stays open).
inline engine::Mesh exactBlob(int seg, int rings) {
    game::SlimeMeshShape shape;
    shape.segments = seg;
    shape.rings = rings;
    engine::Mesh mesh = *game::makeSlimeMesh(shape);
    size_t k = 0;
    const int64_t n = seg / 4 > 0 ? seg / 4 : 1;
    for (int i = 0; i <= rings; ++i) {
        const bool pole = i == 0 || i == rings;
        const int64_t p = rings - i, q = i, d1 = p * p + q * q;
        for (int j = 0; j < (pole ? seg : seg + 1); ++j, ++k) {
            const int64_t m = 2 * j - seg, d2 = m * m + n * n;
            // Radius 2.9 across, 1.8 deep: 29/10 and 18/10.
            mesh.vertices[k] = {ratio(29 * 2 * p * q * 2 * m * n, 10 * d1 * d2),
                                ratio(29 * (p * p - q * q), 10 * d1),
                                ratio(18 * 2 * p * q * (n * n - m * m), 10 * d1 * d2)};
            mesh.uv[k] = {ratio(2 * j + (pole ? 1 : 0), 2 * seg), ratio(rings - i, rings)};
        }
    }
    return mesh;
}

struct ScriptParams {
    float bounce, stiffness, pressure, elevation, follow, maxFollow, aoe, sum;
};

inline slime::Press pressAt(const glm::vec3& point, const ScriptParams& p, float dt,
                            bool impulse = false) {
    slime::Press press;
    press.point = point;
    press.pressure = p.pressure;
    press.targetElevation = p.elevation;
    press.follow = p.follow;
    press.maxFollow = p.maxFollow;
    press.aoe = p.aoe;
    press.sum = p.sum;
    press.deltaTime = dt;
    press.impulse = impulse;
    return press;
}

// Hashes of the state after the script: positions, velocities, bounds and normals in one,
// tangents in the other (0 when none were made).
struct ScriptHashes {
    uint64_t state = 0, tangents = 0;
};

// Every power path (0, 1, 2, the approximation, the library's), follow on and off, frames of
// one step and of several, an impulse, a press exactly on a vertex, and a blow-up that puts
// vertices back at rest. Tangents are asked for from frame `tangentsFrom` on; `general` holds
// the grid to the general triangle pass; with `drags` the first finger is dragged across the
// surface (exact pulls and reaches), so that the pull of a moving finger is pinned too.
inline ScriptHashes runJellyScript(bool general, int tangentsFrom, float* maxDisplacement,
                                   bool drags = false) {
    const engine::Mesh rest = exactBlob(64, 30);
    slime::JellyBody body;
    body.build(rest, general);
    engine::Mesh mesh = rest;
    const ScriptParams params[] = {
        {80.0f, 5.0f, 12.0f, 0.05f, 0.05f, 0.03f, 2.0f, 0.8f},
        {120.0f, 3.0f, 18.0f, 0.05f, 0.04f, 0.02f, 1.7f, 1.0f},
        {60.0f, 6.0f, 10.0f, 0.03f, 0.0f, 0.0f, 1.0f, 0.5f},
        {90.0f, 4.0f, 4.0f, 0.02f, 0.2f, 0.05f, 0.0f, 3.0f},
        {70.0f, 7.0f, 30.0f, 0.05f, 0.05f, 0.03f, 3.0f, 0.8f},
        {70.0f, 7.0f, 2.0f, 0.01f, 0.05f, 0.03f, 80.0f, 0.8f},
    };
    for (int f = 0; f < 160; ++f) {
        const ScriptParams& p = params[(f / 20) % 6];
        const float dt = f == 45 ? 0.1f : f == 97 ? 0.5f : f == 120 ? 0.03f : 1.0f / 60.0f;
        if (f < 130) {
            slime::Press first = pressAt({ratio(2 * f - 100, 100), 0.3f, -1.4f}, p, dt);
            if (drags) {
                first.drag = {ratio(3 * (f % 7) - 9, 4), ratio(2 - f % 5, 2), 0.25f};
                first.dragReach = ratio(5 + f % 3, 8);
            }
            body.press(first);
            if (f % 3 == 0) body.press(pressAt({0.1f, ratio(140 - f, 100), -0.9f}, p, dt));
            if (f % 25 == 0) body.press(pressAt(body.position(17 * f % body.vertexCount()), p, dt));
            if (f == 60) body.press(pressAt({0.0f, 0.0f, -1.5f}, p, dt, true));
        }
        if (f == 140) body.setVertex(400, {1e30f, 0.0f, 0.0f}, {1e38f, 1e38f, 0.0f});
        mesh.tangentsWanted = f >= tangentsFrom;
        body.step(p.bounce, p.stiffness, dt, mesh);
    }
    Hash state, tangents;
    for (int i = 0; i < body.vertexCount(); ++i) {
        const glm::vec3 v = body.velocity(i);
        state.add(&v, sizeof v);
    }
    state.add(mesh.vertices.data(), mesh.vertices.size() * sizeof(glm::vec3));
    state.add(mesh.normals.data(), mesh.normals.size() * sizeof(glm::vec3));
    state.add(&mesh.bounds, sizeof mesh.bounds);
    if (maxDisplacement) *maxDisplacement = body.maxDisplacement();
    if (mesh.tangents.size() != mesh.vertices.size()) return {state.h, 0};
    tangents.add(mesh.tangents.data(), mesh.tangents.size() * sizeof(glm::vec4));
    return {state.h, tangents.h};
}

}  // namespace slimetest
