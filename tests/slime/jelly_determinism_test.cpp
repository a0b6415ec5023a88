// The soft body's results pinned: a fixed scripted run over the game's grid and the general
// triangle pass hashes to the same bits on every build (AVX-512, AVX2, the 128-bit baseline,
// the page's wasm SIMD), and to the bits the kernel gave when these hashes were taken. A change
// of any rounding, of the order of a sum or of a lane's select shows here as a new hash.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "game/slime/slime_mesh.h"
#include "slime/jelly_body.h"

namespace {

using slime::JellyBody;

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

struct Params {
    float bounce, stiffness, pressure, elevation, follow, maxFollow, aoe, sum;
};

slime::Press pressAt(const glm::vec3& point, const Params& p, float dt, bool impulse = false) {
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
// tangents in the other (asked for from `tangentsFrom` on; 0 when none were made).
struct Result {
    uint64_t state = 0, tangents = 0;
};

// Every power path (0, 1, 2, the approximation, the library's), follow on and off, frames of
// one step and of several, an impulse, a press exactly on a vertex, and a blow-up that puts
// vertices back at rest.
Result runScript(bool general, int tangentsFrom) {
    const engine::MeshRef rest = game::makeSlimeMesh(game::slimeShapeWithVertices(3000));
    JellyBody body;
    body.build(*rest, general);
    engine::Mesh mesh = *rest;
    const Params params[] = {
        {80.0f, 5.0f, 12.0f, 0.05f, 0.05f, 0.03f, 2.0f, 0.8f},
        {120.0f, 3.0f, 18.0f, 0.05f, 0.04f, 0.02f, 1.7f, 1.0f},
        {60.0f, 6.0f, 10.0f, 0.03f, 0.0f, 0.0f, 1.0f, 0.5f},
        {90.0f, 4.0f, 4.0f, 0.02f, 0.2f, 0.05f, 0.0f, 3.0f},
        {70.0f, 7.0f, 30.0f, 0.05f, 0.05f, 0.03f, 3.0f, 0.8f},
        {70.0f, 7.0f, 2.0f, 0.01f, 0.05f, 0.03f, 80.0f, 0.8f},
    };
    Hash state, tangents;
    for (int f = 0; f < 160; ++f) {
        const Params& p = params[(f / 20) % 6];
        const float dt = f == 45 ? 0.1f : f == 97 ? 0.5f : f == 120 ? 0.03f : 1.0f / 60.0f;
        const float t = static_cast<float>(f);
        if (f < 130) {
            body.press(pressAt({0.02f * t - 1.0f, 0.3f, -1.4f}, p, dt));
            if (f % 3 == 0) body.press(pressAt({0.1f, 1.4f - 0.01f * t, -0.9f}, p, dt));
            if (f % 25 == 0) body.press(pressAt(body.position(17 * f), p, dt));
            if (f == 60) body.press(pressAt({0.0f, 0.0f, -1.5f}, p, dt, true));
        }
        if (f == 140) body.setVertex(400, {1e30f, 0.0f, 0.0f}, {1e38f, 1e38f, 0.0f});
        mesh.tangentsWanted = f >= tangentsFrom;
        body.step(p.bounce, p.stiffness, dt, mesh);
        if (!mesh.tangentsWanted) {
            EXPECT_TRUE(mesh.tangents.empty()) << f;
        }
    }
    for (int i = 0; i < body.vertexCount(); ++i) {
        const glm::vec3 v = body.velocity(i);
        state.add(&v, sizeof v);
    }
    state.add(mesh.vertices.data(), mesh.vertices.size() * sizeof(glm::vec3));
    state.add(mesh.normals.data(), mesh.normals.size() * sizeof(glm::vec3));
    state.add(&mesh.bounds, sizeof mesh.bounds);
    if (mesh.tangents.empty()) return {state.h, 0};
    EXPECT_EQ(mesh.tangents.size(), mesh.vertices.size());
    tangents.add(mesh.tangents.data(), mesh.tangents.size() * sizeof(glm::vec4));
    EXPECT_GT(body.maxDisplacement(), 0.01f);
    return {state.h, tangents.h};
}

TEST(JellyDeterminism, AScriptedRunGivesThePinnedBits) {
    // Tangents asked for throughout, from a frame in the middle (made from the positions of
    // that frame on, the same bits), and never: the positions and normals do not change.
    constexpr uint64_t kState = 0x2ba4a1c3d53f1fa4ull, kTangents = 0x282de57346a8abe6ull;
    struct Case {
        const char* name;
        bool general;
        int tangentsFrom;
        uint64_t state, tangents;
    };
    const Case cases[] = {
        {"the grid's row pass", false, 0, kState, kTangents},
        {"the general triangle pass", true, 0, kState, kTangents},
        {"the grid, tangents asked for late", false, 150, kState, kTangents},
        {"the general pass, tangents asked for late", true, 150, kState, kTangents},
        {"the grid without tangents", false, 1000, kState, 0},
        {"the general pass without tangents", true, 1000, kState, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = runScript(c.general, c.tangentsFrom);
        EXPECT_EQ(r.state, c.state) << std::hex << "0x" << r.state;
        EXPECT_EQ(r.tangents, c.tangents) << std::hex << "0x" << r.tangents;
    }
}

}  // namespace
