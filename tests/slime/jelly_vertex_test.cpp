// One vertex of the soft body: spring and damping over time, and the pressure step's edge
// cases, each run through the per-vertex form and the column kernel alike.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "engine/mesh/mesh.h"
#include "engine/scene/engine.h"
#include "slime/jelly_body.h"
#include "slime/jelly_vertex.h"
#include "slime_rig.h"

namespace {

using slime::JellyVertex;
using slimetest::kDt;

// Runs the frame steps of one vertex (spring, damping, move) and returns its x over time.
std::vector<float> swing(float bounceSpeed, float stiffness, float start, int frames) {
    JellyVertex v(0, glm::vec3(0.0f), glm::vec3(start, 0.0f, 0.0f), glm::vec3(0.0f));
    std::vector<float> xs;
    for (int i = 0; i < frames; ++i) {
        v.UpdateVelocity(bounceSpeed, kDt);
        v.Settle(stiffness, kDt);
        v.currentVertexPosition += v.currentVelocity * kDt;
        xs.push_back(v.currentVertexPosition.x);
    }
    return xs;
}

// Largest |x| over each of the given windows of frames.
float peak(const std::vector<float>& xs, size_t from, size_t to) {
    float m = 0.0f;
    for (size_t i = from; i < to; ++i)
        m = std::max(m, std::fabs(xs[i]));
    return m;
}

TEST(JellyVertexSpring, AtRestWithoutPressureStaysExactlyPut) {
    const glm::vec3 rest(0.37f, -1.21f, -1.499f);
    JellyVertex v(7, rest, rest, glm::vec3(0.0f));
    for (int i = 0; i < 10000; ++i) {
        v.UpdateVelocity(250.0f, kDt);
        v.Settle(7.0f, kDt);
        v.currentVertexPosition += v.currentVelocity * kDt;
    }
    EXPECT_EQ(v.currentVertexPosition, rest);
    EXPECT_EQ(v.currentVelocity, glm::vec3(0.0f));
    EXPECT_EQ(v.vertexIndex, 7);
}

TEST(JellyVertexSpring, DisplacedVertexSwingsAboutRestAndDecaysOnlyWithDamping) {
    struct Case {
        const char* name;
        float bounceSpeed, stiffness;
        float decayLow, decayHigh;  // peak in the 5th second over peak in the 1st
    };
    // Amplitude decays as exp(-stiffness t / 2): after 4 s, e^-2 for stiffness 1.
    const Case cases[] = {
        {"undamped", 100.0f, 0.0f, 0.97f, 1.03f},
        {"light damping", 100.0f, 1.0f, 0.10f, 0.16f},
        {"stiff and damped", 400.0f, 3.0f, 0.0f, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto xs = swing(c.bounceSpeed, c.stiffness, 0.2f, 300);
        // It crosses rest: both signs occur in the first second.
        float lo = *std::min_element(xs.begin(), xs.begin() + 60);
        float hi = *std::max_element(xs.begin(), xs.begin() + 60);
        EXPECT_LT(lo, -0.05f);
        EXPECT_GT(hi, 0.05f);
        // Period 2 pi / sqrt(bounceSpeed): count sign changes over the first second.
        int crossings = 0;
        for (size_t i = 1; i < 60; ++i)
            crossings += (xs[i - 1] < 0) != (xs[i] < 0);
        float expected = 2.0f * std::sqrt(c.bounceSpeed) / (2.0f * 3.14159265f);
        EXPECT_NEAR(crossings, expected, 1.5f);
        float ratio = peak(xs, 240, 300) / peak(xs, 0, 60);
        EXPECT_GE(ratio, c.decayLow);
        EXPECT_LE(ratio, c.decayHigh);
    }
}

// Pressure on one vertex, through JellyVertex and through the column kernel, from a chosen
// state; the object transform is the identity, so world and local agree.
struct PressCase {
    const char* name;
    glm::vec3 rest, current, velocity, point;
    float pressure, targetElevation, follow, maxFollow, aoe, sum;
    glm::vec3 expected;
};

glm::vec3 viaVertex(const PressCase& c, const engine::Transform& identity) {
    JellyVertex v(0, c.rest, c.current, c.velocity);
    v.ApplyPressureToVertex(identity, c.point, c.pressure, c.targetElevation, c.follow, c.maxFollow,
                            c.aoe, c.sum, kDt);
    return v.currentVelocity;
}

glm::vec3 viaKernel(const PressCase& c) {
    engine::Mesh mesh;
    mesh.vertices = {c.rest};
    slime::JellyBody body;
    body.build(mesh);
    body.setVertex(0, c.current, c.velocity);
    slime::Press p;
    p.point = c.point;
    p.pressure = c.pressure;
    p.targetElevation = c.targetElevation;
    p.follow = c.follow;
    p.maxFollow = c.maxFollow;
    p.aoe = c.aoe;
    p.sum = c.sum;
    p.deltaTime = kDt;
    body.press(p);
    body.flushPresses();
    return body.velocity(0);
}

TEST(JellyVertexPressure, EdgeCasesAgreeInBothForms) {
    const glm::vec3 o(0.0f);
    const float justAboveOne = std::nextafter(1.0f, 2.0f);
    const PressCase cases[] = {
        // r = 0: no radial term, forward term targetElevation * pressure / (0^aoe + sum), no
        // follow term even though the vertex is displaced sideways.
        {"r = 0, aoe 1",
         o,
         {0.3f, 0.2f, 0.0f},
         o,
         {0.3f, 0.2f, 0.0f},
         2.0f,
         0.25f,
         5.0f,
         100.0f,
         1.0f,
         0.5f,
         {0.0f, 0.0f, 1.0f}},
        {"r = 0, aoe 2.5",
         o,
         {0.3f, 0.2f, 0.0f},
         o,
         {0.3f, 0.2f, 0.0f},
         2.0f,
         0.25f,
         5.0f,
         100.0f,
         2.5f,
         0.5f,
         {0.0f, 0.0f, 1.0f}},
        {"r = 0, aoe 0 (0^0 = 1)",
         o,
         o,
         o,
         o,
         3.0f,
         0.5f,
         0.0f,
         0.0f,
         0.0f,
         0.5f,
         {0.0f, 0.0f, 0.5f * (3.0f / 1.5f)}},
        // Follow term g = (0.5, 0, 0) * 2 / 1 = (1, 0, 0), |g| = 1; no pressure otherwise.
        {"|g| equal to maxFollow is dropped",
         o,
         {0.5f, 0.0f, 0.0f},
         o,
         {0.5f, 0.0f, -1.0f},
         0.0f,
         0.0f,
         2.0f,
         1.0f,
         2.0f,
         1.0f,
         o},
        {"|g| just below maxFollow is taken",
         o,
         {0.5f, 0.0f, 0.0f},
         o,
         {0.5f, 0.0f, -1.0f},
         0.0f,
         0.0f,
         2.0f,
         justAboveOne,
         2.0f,
         1.0f,
         {1.0f, 0.0f, 0.0f}},
        {"maxFollow 0 disables it",
         o,
         {0.5f, 0.0f, 0.0f},
         o,
         {0.5f, 0.0f, -1.0f},
         0.0f,
         0.0f,
         2.0f,
         0.0f,
         2.0f,
         1.0f,
         o},
        {"negative maxFollow disables it",
         o,
         {0.5f, 0.0f, 0.0f},
         o,
         {0.5f, 0.0f, -1.0f},
         0.0f,
         0.0f,
         2.0f,
         -1.0f,
         2.0f,
         1.0f,
         o},
        {"no sideways displacement, no follow",
         o,
         {0.0f, 0.0f, 0.3f},
         {0.1f, -0.2f, 0.0f},
         {0.0f, 0.0f, -0.7f},
         0.0f,
         0.0f,
         2.0f,
         1.0f,
         2.0f,
         1.0f,
         {0.1f, -0.2f, 0.0f}},
        // Radial push, scaled by the frame time: f = 1 / (1 + 1).
        {"radial push",
         {1.0f, 0.0f, 0.0f},
         {1.0f, 0.0f, 0.0f},
         o,
         o,
         1.0f,
         0.0f,
         0.0f,
         0.0f,
         1.0f,
         1.0f,
         {0.5f * kDt, 0.0f, 0.0f}},
        // Forward push is not scaled by the frame time and adds to the velocity there is.
        {"forward push adds to the velocity",
         o,
         o,
         {0.0f, 0.0f, -0.25f},
         {0.0f, 0.0f, -1.0f},
         1.0f,
         1.0f,
         0.0f,
         0.0f,
         1.0f,
         1.0f,
         {0.0f, 0.0f, -0.25f + (0.5f * kDt + 0.5f)}},
    };
    engine::Engine e;
    const engine::Transform& identity = e.CreateObject("identity").transform();
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(viaVertex(c, identity), c.expected);
        EXPECT_EQ(viaKernel(c), c.expected);
    }
}

bool sameBits(const glm::vec3& a, const glm::vec3& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string bits(const glm::vec3& v) {
    char text[64];
    uint32_t u[3];
    std::memcpy(u, &v, sizeof u);
    std::snprintf(text, sizeof text, "%08x %08x %08x", u[0], u[1], u[2]);
    return text;
}

// The follow term is taken when |g| < maxFollow: the kernel must take it for exactly the same
// lengths as the per-vertex form, to the last bit of maxFollow around |g|, whatever the size.
TEST(JellyVertexPressure, FollowIsTakenForTheSameLengthsToTheLastBit) {
    struct Case {
        glm::vec3 current, point;
        float follow;
    };
    const Case cases[] = {
        {{0.5f, 0.0f, 0.0f}, {0.5f, 0.0f, -1.0f}, 2.0f},
        {{0.3f, -0.7f, 0.1f}, {0.1f, 0.2f, -0.9f}, 0.04f},
        {{1e-3f, 3e-4f, 0.0f}, {0.0f, 0.0f, -2.0f}, 0.05f},
        {{-2.5f, 1.25f, 0.5f}, {0.3f, 0.1f, -0.2f}, 7.0f},
        {{1e-19f, 1e-19f, 0.0f}, {0.0f, 0.0f, -1.0f}, 1.0f},  // |g|^2 is subnormal
        {{3e18f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, 1.0f},     // |g|^2 overflows
    };
    engine::Engine e;
    const engine::Transform& identity = e.CreateObject("identity").transform();
    int taken = 0, dropped = 0;
    for (const Case& c : cases) {
        const glm::vec3 disp = c.current;  // rest at the origin
        const float r = glm::length(c.current - c.point);
        const float len = glm::length(glm::vec3(disp.x, disp.y, 0.0f) * c.follow / r);
        float below = len, above = len;
        for (int k = 0; k < 3; ++k) {
            below = std::nextafter(below, 0.0f);
            above = std::nextafter(above, INFINITY);
        }
        for (float maxFollow = below; maxFollow <= above;
             maxFollow = std::nextafter(maxFollow, INFINITY)) {
            SCOPED_TRACE(testing::Message() << "|g| " << len << " maxFollow " << maxFollow);
            const PressCase p{"",        glm::vec3(0.0f),
                              c.current, glm::vec3(0.0f),
                              c.point,   0.0f,
                              0.0f,      c.follow,
                              maxFollow, 2.0f,
                              1.0f,      glm::vec3(0.0f)};
            const glm::vec3 want = viaVertex(p, identity), got = viaKernel(p);
            EXPECT_TRUE(sameBits(got, want)) << bits(got) << " want " << bits(want);
            (want.x != 0.0f ? taken : dropped) += 1;
        }
    }
    EXPECT_GT(taken, 6);
    EXPECT_GT(dropped, 6);
}

// Signed zeros come through as in the per-vertex form: a velocity of -0 stays -0 where the
// follow term is not taken, and takes the follow term's own zero where it is.
TEST(JellyVertexPressure, SignedZerosComeThroughAsInThePerVertexForm) {
    const float negZero = -0.0f;
    struct Case {
        const char* name;
        float follow, maxFollow;
        uint32_t zBits;  // of the velocity's z afterwards
    };
    // Pressure -0 makes the push -0 along z on a velocity of -0: z stays -0 before the follow
    // term; g = (+-1, 0, +-0).
    const Case cases[] = {
        {"taken, follow 2: -0 + +0", 2.0f, 100.0f, 0x00000000u},
        {"not taken", 2.0f, 0.5f, 0x80000000u},
        {"taken, follow -2: -0 + -0", -2.0f, 100.0f, 0x80000000u},
    };
    engine::Engine e;
    const engine::Transform& identity = e.CreateObject("identity").transform();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PressCase p{c.name,
                          glm::vec3(0.0f),
                          {0.5f, 0.0f, 0.0f},
                          {0.0f, 0.0f, negZero},
                          {0.5f, 0.0f, -1.0f},
                          negZero,
                          1.0f,
                          c.follow,
                          c.maxFollow,
                          2.0f,
                          1.0f,
                          glm::vec3(0.0f)};
        const glm::vec3 want = viaVertex(p, identity), got = viaKernel(p);
        EXPECT_TRUE(sameBits(got, want)) << bits(got) << " want " << bits(want);
        uint32_t z = 0;
        std::memcpy(&z, &got.z, sizeof z);
        EXPECT_EQ(z, c.zBits) << bits(got);
    }
}

// A velocity that is not finite puts its vertex back at rest in any step, also in a frame of
// no time (where it moves the position by inf * 0).
TEST(JellyVertexSpring, ANonFiniteVelocityIsPutBackAtRestAtAnyStepLength) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const glm::vec3 velocities[] = {{inf, 0.0f, 0.0f}, {0.0f, -inf, 0.0f}, {0.0f, 0.0f, nan}};
    const float frames[] = {0.0f, kDt, 0.5f};
    engine::Mesh rest;
    for (int i = 0; i < 70; ++i)  // more than a block, with a partial one
        rest.vertices.push_back({0.01f * static_cast<float>(i), 0.5f, -0.25f});
    for (const glm::vec3& v : velocities)
        for (float dt : frames) {
            SCOPED_TRACE(testing::Message() << "velocity " << bits(v) << " frame " << dt);
            for (int bad : {3, 66}) {
                slime::JellyBody body;
                body.build(rest);
                engine::Mesh mesh = rest;
                body.setVertex(bad, rest.vertices[static_cast<size_t>(bad)], v);
                EXPECT_EQ(body.step(80.0f, 5.0f, dt, mesh), 1);
                EXPECT_EQ(body.nonFiniteCount(), 0);
                EXPECT_EQ(body.position(bad), rest.vertices[static_cast<size_t>(bad)]);
                EXPECT_EQ(body.velocity(bad), glm::vec3(0.0f));
            }
        }
}

}  // namespace
