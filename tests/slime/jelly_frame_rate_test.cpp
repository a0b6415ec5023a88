// The soft body at any frame rate: a held finger dents each catalogue slime about as deep at
// 10 to 144 frames a second and through a long hitch as at 60, every vertex stays finite and
// the slime comes back to rest; a marble's landing dents alike at any rate; a vertex whose state is
// not finite goes back to rest with a log line and shows in the dump's summary until then.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/physics/collider.h"
#include "game/slime/slime_catalogue.h"
#include "slime_rig.h"

namespace {

// Presses like the touch input: in its own update, with the frame's time.
class Finger : public engine::Behaviour<Finger> {
  public:
    static constexpr const char* kTypeName = "Finger";
    slime::Jellyfier* jelly = nullptr;
    slime::Slime slime;
    glm::vec3 point{0.0f};
    bool down = false;
    void Update() override {
        if (down)
            jelly->ApplyPressureToPoint(point, slime.pressure, slime.targetElevation, slime.follow,
                                        slime.maxFollow, slime.aoe, slime.sum);
    }
};

struct Outcome {
    float dent = 0;     // deepest displacement while the finger is held
    float after = 0;    // largest displacement four seconds after the release
    int nonFinite = 0;  // largest count of non-finite vertices seen after any frame
};

// Holds a finger on the centre of the blob's front for one second of frames of `dt` (with one
// frame of `hitch` seconds half-way when it is above 0), lets go and waits four seconds.
Outcome holdAndRelease(const slime::Slime& s, float dt, float hitch = 0.0f) {
    slimetest::SlimeRig rig(slimetest::smallBlob(4000), {}, s.bounceSpeed, s.stiffness);
    const int v = rig.nearestVertex({0.0f, 0.0f, -1.5f});
    Finger* finger = rig.slime->AddComponent<Finger>();
    finger->jelly = rig.jelly;
    finger->slime = s;
    finger->point = rig.worldOfVertex(v);
    Outcome o;
    auto frame = [&](float seconds, bool pressed) {
        finger->down = pressed;
        rig.engine.tick(seconds);
        if (pressed) o.dent = std::max(o.dent, rig.jelly->body().maxDisplacement());
        o.nonFinite = std::max(o.nonFinite, rig.jelly->body().nonFiniteCount());
    };
    bool hitched = hitch <= 0.0f;
    for (float t = 0.0f; t < 1.0f - 1e-4f; t += dt) {
        if (!hitched && t >= 0.5f) {
            frame(hitch, true);
            t += hitch;
            hitched = true;
        }
        frame(dt, true);
    }
    for (float t = 0.0f; t < 4.0f; t += dt)
        frame(dt, false);
    o.after = rig.jelly->body().maxDisplacement();
    return o;
}

TEST(JellyFrameRate, EverySlimeDentsAlikeAndSettlesAtAnyFrameRateAndThroughAHitch) {
    struct Case {
        const char* name;
        float dt;
        float hitch;
    };
    const Case cases[] = {
        {"10 fps", 1.0f / 10.0f, 0.0f},
        {"12 fps", 1.0f / 12.0f, 0.0f},
        {"20 fps", 1.0f / 20.0f, 0.0f},
        {"30 fps", 1.0f / 30.0f, 0.0f},
        {"120 fps", 1.0f / 120.0f, 0.0f},
        {"144 fps", 1.0f / 144.0f, 0.0f},
        {"60 fps, 0.5 s hitch", 1.0f / 60.0f, 0.5f},
        {"30 fps, 0.5 s hitch", 1.0f / 30.0f, 0.5f},
    };
    for (const slime::Slime& s : game::makeSlimeCatalogue()) {
        const Outcome at60 = holdAndRelease(s, 1.0f / 60.0f);
        ASSERT_GT(at60.dent, 0.05f) << s.name;
        for (const Case& c : cases) {
            SCOPED_TRACE(s.name + ", " + c.name);
            const Outcome o = holdAndRelease(s, c.dt, c.hitch);
            EXPECT_EQ(o.nonFinite, 0);
            // As deep as at 60 within a fifth: the springs and damping run in the same steps,
            // and a frame's press counts for its length. (What is left: the finger lands and
            // lifts on frame boundaries, and the damping of 1 - stiffness * step is a little
            // lighter in shorter steps.)
            EXPECT_NEAR(o.dent / at60.dent, 1.0f, 0.2f) << o.dent << " vs " << at60.dent;
            // Back at rest: within a fiftieth of a unit (the thick putty creeps back slowest,
            // about 0.011 after four seconds at any rate), and no further out than at 60.
            EXPECT_LT(o.after, 0.02f);
            EXPECT_LT(o.after, 1.25f * at60.after + 1e-3f);
        }
    }
}

// The deepest dent in the second after a marble lands on the top of the blob, in frames of
// `dt`; the contact comes in a frame of `landingFrame` seconds, before the slime's update, as
// the physics step reports it.
float landingDent(float dt, float landingFrame) {
    const slime::Slime s = game::makeSlimeCatalogue().front();
    slimetest::SlimeRig rig(slimetest::smallBlob(4000), {}, s.bounceSpeed, s.stiffness);
    rig.jelly->controllable = true;
    const int v = rig.nearestVertex({0.0f, 2.5f, -0.5f});
    for (int f = 0; f < 3; ++f)
        rig.engine.tick(dt);
    engine::Collision contact;
    contact.contacts.push_back({rig.worldOfVertex(v), {0.0f, 1.0f, 0.0f}});
    rig.jelly->OnCollisionEnter(contact);
    rig.engine.tick(landingFrame);
    float deepest = rig.jelly->body().maxDisplacement();
    for (float t = 0.0f; t < 1.0f; t += dt) {
        rig.engine.tick(dt);
        deepest = std::max(deepest, rig.jelly->body().maxDisplacement());
    }
    return deepest;
}

// A landing is one push, not a finger held through a frame: it dents alike however long the
// frame it comes in lasts.
TEST(JellyFrameRate, AMarbleLandingDentsAlikeAtAnyFrameRate) {
    const float at60 = landingDent(1.0f / 60.0f, 1.0f / 60.0f);
    ASSERT_GT(at60, 0.02f);
    struct Case {
        const char* name;
        float dt;
        float landingFrame;
    };
    const Case cases[] = {
        {"10 fps", 0.1f, 0.1f},
        {"20 fps", 0.05f, 0.05f},
        {"30 fps", 1.0f / 30.0f, 1.0f / 30.0f},
        {"120 fps", 1.0f / 120.0f, 1.0f / 120.0f},
        {"144 fps", 1.0f / 144.0f, 1.0f / 144.0f},
        {"60 fps, landing in a frame of 50 ms", 1.0f / 60.0f, 0.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(landingDent(c.dt, c.landingFrame) / at60, 1.0f, 0.2f) << at60;
    }
}

TEST(JellyFrameRate, StepsAreAtMostASixtiethOfASecondAndOneAtSixtyOrMore) {
    using slime::JellyBody;
    struct Case {
        float dt;
        int steps;
        float share;  // of a 1/60 s press
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {1.0f / 60.0f, 1, 1.0f}, {1.0f / 144.0f, 1, 60.0f / 144.0f},
        {1.0f / 30.0f, 2, 2.0f}, {0.1f, 6, 6.0f},
        {0.5f, 30, 30.0f},       {0.0170f, 2, 0.0170f * 60.0f},
        {0.0f, 1, 0.0f},         {-0.5f, 1, 0.0f},
        {nan, 1, 0.0f},          {1e30f, 60, 60.0f},  // cut to a second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        EXPECT_EQ(JellyBody::stepsFor(c.dt), c.steps);
        EXPECT_NEAR(JellyBody::pressShare(c.dt), c.share, 1e-5f * c.share);
        EXPECT_LE(JellyBody::frameTime(c.dt) / static_cast<float>(c.steps),
                  JellyBody::kMaxStep * (1.0f + 1e-6f));
    }
    EXPECT_EQ(JellyBody::pressShare(1.0f / 60.0f), 1.0f);  // exactly: 60 fps is unchanged
}

TEST(JellyFrameRate, ANonFiniteVertexGoesBackToRestWithALogLineAndTheDumpSaysSo) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        glm::vec3 position;  // offset from rest
        glm::vec3 velocity;
    };
    const Case cases[] = {
        {"NaN position", {nan, 0, 0}, {0, 0, 0}},
        {"infinite velocity", {0, 0, 0}, {0, -inf, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        slimetest::SlimeRig rig;
        const int bad = 37, good = 38;
        const glm::vec3 rest = rig.rest->vertices[bad];
        const_cast<slime::JellyBody&>(rig.jelly->body())
            .setVertex(bad, rest + c.position, c.velocity);
        const_cast<slime::JellyBody&>(rig.jelly->body())
            .setVertex(good, rig.rest->vertices[good] + glm::vec3(0.1f, 0, 0), glm::vec3(0.0f));
        const std::string before = rig.jelly->describe();
        // The summary does not look at rest with a broken vertex in it.
        EXPECT_NE(before.find("1 not finite"), std::string::npos) << before;
        EXPECT_NE(before.find("max displacement 0.1"), std::string::npos) << before;
        rig.frames(1);
        EXPECT_EQ(rig.jelly->body().nonFiniteCount(), 0);
        EXPECT_EQ(rig.jelly->body().position(bad), rest);
        EXPECT_EQ(rig.jelly->body().velocity(bad), glm::vec3(0.0f));
        EXPECT_EQ(rig.jelly->ownMesh()->vertices[bad], rest);
        // Its neighbour is untouched by it and springs back as usual.
        EXPECT_NE(rig.jelly->body().velocity(good), glm::vec3(0.0f));
        for (const glm::vec3& n : rig.jelly->ownMesh()->normals)
            ASSERT_TRUE(std::isfinite(n.x + n.y + n.z));
        int lines = 0;
        for (const auto& line : rig.engine.log().history())
            lines += line.find("Jellyfier: 1 vertices were not finite; put back at rest") !=
                     std::string::npos;
        EXPECT_EQ(lines, 1);
        EXPECT_EQ(rig.jelly->describe().find("not finite"), std::string::npos);
    }
}

TEST(JellyFrameRate, ABlowUpFromWildParametersNeverLeavesAVertexNonFinite) {
    // Damping of 500 per second turns every step's factor to -7.3: the state grows until it
    // overflows, and each vertex that does goes back to rest.
    slimetest::SlimeRig rig(slimetest::smallBlob(), {}, 80.0f, 500.0f);
    const glm::vec3 finger = rig.worldOfVertex(40);
    int restoredFrames = 0;
    for (int f = 0; f < 200; ++f) {
        rig.jelly->ApplyPressureToPoint(finger, 12.0f, 0.05f, 0.05f, 0.03f, 2.0f, 0.8f);
        const size_t before = rig.engine.log().history().size();
        rig.frames(1);
        restoredFrames += rig.engine.log().history().size() > before;
        ASSERT_EQ(rig.jelly->body().nonFiniteCount(), 0) << f;
        for (const glm::vec3& v : rig.jelly->ownMesh()->vertices)
            ASSERT_TRUE(std::isfinite(v.x + v.y + v.z)) << f;
    }
    EXPECT_GT(restoredFrames, 0);
}

}  // namespace
