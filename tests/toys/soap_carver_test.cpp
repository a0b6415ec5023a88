// Soap carving: a groove follows the finger at any speed and stays, the cut's sound lasts as
// long as the blade moves and so does the buzz, curls come off in proportion to the soap cut
// away, and the carving stays until a fresh bar is asked for or the bar is carved nearly away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/mesh/mesh_filter.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh_renderer.h"
#include "toy_world.h"
#include "toys/soap_carver.h"
#include "toys/soap_curls.h"

namespace {

using engine::SceneObject;

// A bar 5 x 2.8 x 1.5 square to the camera at the origin, with its collider, the carver, its
// curls and its cutting sound, and two soaps to choose from.
struct Bar {
    toytest::ToyWorld w;
    toys::SoapCarver* carver = nullptr;
    toys::SoapCurls* curls = nullptr;
    engine::ParticleSystem* crumbs = nullptr;
    engine::AudioSource* sound = nullptr;

    Bar() {
        w.load([&](engine::Engine& e) {
            SceneObject& soap = e.CreateObject("Soap");
            soap.setTag("Soap");
            soap.AddComponent<engine::BoxCollider>()->size = {5.0f, 2.8f, 1.5f};
            soap.AddComponent<engine::MeshFilter>();
            soap.AddComponent<engine::MeshRenderer>();
            carver = soap.AddComponent<toys::SoapCarver>();
            carver->columns = 101;
            carver->rows = 57;
            for (const char* name : {"soap_a", "soap_b"}) {
                auto m = std::make_shared<engine::Material>();
                m->name = name;
                carver->looks.push_back(m);
                auto curl = std::make_shared<engine::Material>();
                curl->name = std::string("curl_") + name;
                curl->color = name[5] == 'a' ? glm::vec4(1.0f, 0.5f, 0.6f, 1.0f)
                                             : glm::vec4(0.5f, 0.9f, 0.7f, 1.0f);
                carver->curlLooks.push_back(curl);
            }
            crumbs = e.CreateObject("Crumbs").AddComponent<engine::ParticleSystem>();
            carver->crumbs = crumbs;
            SceneObject& curlsObj = e.CreateObject("Curls");
            curlsObj.AddComponent<engine::MeshFilter>();
            curlsObj.AddComponent<engine::MeshRenderer>();
            curls = curlsObj.AddComponent<toys::SoapCurls>();
            curls->maxCurls = 1000;
            carver->curls = curls;
            sound = e.CreateObject("Carve").AddComponent<engine::AudioSource>();
            sound->clip = toytest::ToyWorld::clip();
            sound->loop = true;
            carver->carveSound = sound;
        });
        w.frame();
    }
    bool physicsCastsRays() {
        return w.e.physics().Raycast(w.cam->ScreenPointToRay({540, 960, 0})).has_value();
    }
    // The screen point of a point on the bar's front face (face units from its centre).
    glm::vec2 at(float x, float y) const { return w.px({x, y, -0.75f}); }
    // A stroke along the face's middle row from x0 to x1 in `frames` equal steps, then lifted.
    void stroke(float x0, float x1, int frames, float y = 0.0f) {
        for (int i = 0; i <= frames; ++i) {
            w.pointer.touch(at(x0 + (x1 - x0) * static_cast<float>(i) / frames, y));
            w.frame();
        }
        w.pointer.lift();
        w.frame();
    }
    float depthUnder(float x, float y) const {
        glm::ivec2 g = carver->gridPointUnder(at(x, y));
        return g.x < 0 ? -1.0f : carver->depthAt(g.x, g.y);
    }
    const engine::Mesh& mesh() {
        return *carver->object().GetComponent<engine::MeshFilter>()->sharedMesh;
    }
};

// Everything below cuts through ray casts: a ray cast that hits nothing fails here first.
#define ASSERT_RAYS_HIT(b) \
    ASSERT_TRUE((b).physicsCastsRays()) << "a ray through the screen's middle misses the bar"

}  // namespace

TEST(SoapCarver, AGrooveFollowsTheStrokeAtAnySpeedAndStays) {
    // The same stroke slow (3 s) and quick (5 frames) cuts the same groove: the cut goes with
    // the length of the stroke, not its speed.
    Bar slow, quick;
    ASSERT_RAYS_HIT(slow);
    slow.stroke(-1.5f, 1.5f, 180);
    quick.stroke(-1.5f, 1.5f, 5);
    for (float x : {-1.0f, 0.0f, 1.0f}) {
        SCOPED_TRACE(x);
        EXPECT_GT(slow.depthUnder(x, 0.0f), 0.02f) << "along the stroke";
        EXPECT_NEAR(slow.depthUnder(x, 0.0f), quick.depthUnder(x, 0.0f),
                    0.05f * slow.depthUnder(x, 0.0f));
        EXPECT_EQ(slow.depthUnder(x, 1.0f), 0.0f) << "off the stroke, untouched";
    }
    EXPECT_EQ(slow.depthUnder(2.2f, 0.0f), 0.0f) << "past its end";
    // It stays after the lift, and the mesh shows it: the front's vertices moved into the bar.
    const float before = slow.depthUnder(0.0f, 0.0f);
    slow.w.frames(180);
    EXPECT_EQ(slow.depthUnder(0.0f, 0.0f), before);
    // The bar is square to the camera here: its faces lie at z = -0.75 and +0.75, and only cut
    // vertices between them.
    int cut = 0;
    for (const auto& v : slow.mesh().vertices)
        cut += v.z > -0.74f && v.z < 0.74f;
    EXPECT_GT(cut, 100);

    // Passes add up to the deepest cut, and never open the bar's edges.
    for (int pass = 0; pass < 40; ++pass)
        slow.stroke(-2.6f, 2.6f, 20);
    EXPECT_NEAR(slow.depthUnder(0.0f, 0.0f), slow.carver->maxDepth, 1e-4f);
    const int last = slow.carver->columns - 1;
    EXPECT_EQ(slow.carver->depthAt(0, slow.carver->rows / 2), 0.0f);
    EXPECT_EQ(slow.carver->depthAt(last, slow.carver->rows / 2), 0.0f);
}

TEST(SoapCarver, TheCuttingSoundLastsAsLongAsTheBladeMoves) {
    Bar b;
    ASSERT_RAYS_HIT(b);
    // Arriving on the soap is not a cut; the first move is.
    b.w.pointer.touch(b.at(-1.0f, 0.0f));
    b.w.frame();
    EXPECT_FALSE(b.sound->isPlaying());
    b.w.pointer.touch(b.at(-0.98f, 0.0f));  // a slow drag: 1.2 units a second
    b.w.frame();
    EXPECT_TRUE(b.sound->isPlaying());
    const float slowLevel = b.sound->level();
    b.w.pointer.touch(b.at(-0.9f, 0.0f));  // a quick one: 4.8 units a second
    b.w.frame();
    EXPECT_GT(b.sound->level(), slowLevel);
    EXPECT_GT(b.sound->pitch(), 1.0f);
    // Held still: it stops within a few frames, not at once (a slow stroke may rest a frame).
    b.w.frame();
    EXPECT_TRUE(b.sound->isPlaying());
    b.w.frames(4);
    EXPECT_FALSE(b.sound->isPlaying());
    // Moving again, then lifting: it stops at the lift and nothing starts after it.
    b.w.pointer.touch(b.at(-0.8f, 0.0f));
    b.w.frame();
    EXPECT_TRUE(b.sound->isPlaying());
    b.w.pointer.lift();
    b.w.frame();
    EXPECT_FALSE(b.sound->isPlaying());
    b.w.frames(30);
    EXPECT_FALSE(b.sound->isPlaying());
    // Off the soap the finger cuts nothing and is silent.
    b.w.pointer.touch({540, 1700});
    b.w.frame();
    b.w.pointer.touch({600, 1700});
    b.w.frame();
    EXPECT_FALSE(b.sound->isPlaying());
}

TEST(SoapCarver, CurlsComeOffInProportionToTheSoapCutAway) {
    Bar shortStroke, longStroke;
    ASSERT_RAYS_HIT(shortStroke);
    shortStroke.stroke(-1.0f, 0.0f, 30);
    longStroke.stroke(-2.0f, 2.0f, 120);
    const int few = shortStroke.curls->curlCount(), many = longStroke.curls->curlCount();
    EXPECT_GT(few, 0);
    EXPECT_GT(many, 3 * few);
    EXPECT_LT(many, 5 * few);
}

TEST(SoapCarver, TheCarvingStaysUntilThePlayerAsksOrTheBarIsNearlyGone) {
    Bar b;
    ASSERT_RAYS_HIT(b);
    auto* renderer = b.carver->object().GetComponent<engine::MeshRenderer>();
    auto* curlRenderer = b.curls->object().GetComponent<engine::MeshRenderer>();
    EXPECT_EQ(renderer->material->name, "soap_a");
    EXPECT_EQ(curlRenderer->material->name, "curl_soap_a");
    // Half the face carved and the finger lifted: the carving stays, however long.
    for (float y = -1.3f; y <= 0.0f; y += 0.2f)
        for (int pass = 0; pass < 3; ++pass)
            b.stroke(-2.4f, 2.4f, 12, y);
    const float half = b.carver->carvedShare();
    ASSERT_GT(half, 0.3f);
    ASSERT_LT(half, b.carver->replaceShare);
    ASSERT_GT(b.curls->curlCount(), 0);
    b.w.frames(120);
    EXPECT_EQ(b.carver->barsCarved(), 0);
    EXPECT_EQ(b.carver->carvedShare(), half);
    // Asked for (the scene's key): a fresh bar in the next soap, and the old curls gone with it.
    b.carver->NextSoap();
    EXPECT_EQ(b.carver->barsCarved(), 1);
    EXPECT_EQ(renderer->material->name, "soap_b");
    // Its curls and crumbs are of the new soap.
    EXPECT_EQ(curlRenderer->material->name, "curl_soap_b");
    EXPECT_LT(b.crumbs->startColorMin.r, b.crumbs->startColorMin.g);
    EXPECT_LE(b.crumbs->startColorMin.g, 0.9f);
    EXPECT_GE(b.crumbs->startColorMax.g, 0.9f);
    EXPECT_EQ(b.carver->carvedShare(), 0.0f);
    EXPECT_EQ(b.depthUnder(0.0f, -0.6f), 0.0f);
    EXPECT_EQ(b.curls->curlCount(), 0);
    // Carved nearly away: swapped by itself at the lift, never mid-stroke.
    for (int round = 0; round < 12 && b.carver->barsCarved() == 1; ++round)
        for (float y = -1.3f; y <= 1.31f; y += 0.2f)
            b.stroke(-2.4f, 2.4f, 12, y);
    EXPECT_EQ(b.carver->barsCarved(), 2);
    EXPECT_EQ(renderer->material->name, "soap_a") << "the looks go round";
    EXPECT_EQ(b.carver->carvedShare(), 0.0f);
}

TEST(SoapCarver, ItBuzzesFromTheFirstMoveToTheLiftOnceAStrokeAtAnySpeedAndFrameRate) {
    // Screen pixels a frame, at 12, 60 and 144 frames a second, back and forth across the bar
    // for two seconds: whole pixels, so that 3.5 px a frame moves 3 and 4 by turns.
    struct Case {
        float fps;
        float pxPerFrame;
    };
    std::vector<Case> cases;
    for (float fps : {12.0f, 60.0f, 144.0f})
        for (float px : {3.0f, 3.5f, 6.0f})
            cases.push_back({fps, px});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fps) + " fps, " + std::to_string(c.pxPerFrame) + " px");
        Bar b;
        ASSERT_RAYS_HIT(b);
        const float dt = 1.0f / c.fps;
        const glm::vec2 from = b.at(-1.8f, 0.0f);
        const float span = b.at(1.8f, 0.0f).x - from.x;
        int starts = 0, offFrames = 0;
        bool was = false;
        const int frames = static_cast<int>(2.0f * c.fps);
        for (int i = 0; i <= frames; ++i) {
            // Whole pixels, as a touch screen reports them.
            const float run = std::fmod(c.pxPerFrame * static_cast<float>(i), 2.0f * span);
            const float x = from.x + (run < span ? run : 2.0f * span - run);
            b.w.pointer.touch({std::round(x), from.y});
            b.w.frame(dt);
            const bool now = b.carver->isBuzzing();
            starts += now && !was;
            offFrames += i > 1 && !now;
            was = now;
        }
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(offFrames, 0) << "on through the whole carve";
        b.w.pointer.lift();
        b.w.frame(dt);
        EXPECT_FALSE(b.carver->isBuzzing()) << "off at the lift";
    }
}

TEST(SoapCarver, ARealPauseEndsTheBuzzAndHidingStopsIt) {
    Bar b;
    ASSERT_RAYS_HIT(b);
    auto move = [&](float x) {
        b.w.pointer.touch(b.at(x, 0.0f));
        b.w.frame();
    };
    move(-1.5f);
    move(-1.4f);
    ASSERT_TRUE(b.carver->isBuzzing());
    // A rest of a few frames keeps it; a second's rest ends it, and the next move starts it.
    b.w.frames(5);
    EXPECT_TRUE(b.carver->isBuzzing());
    b.w.frames(60);
    EXPECT_FALSE(b.carver->isBuzzing());
    move(-1.3f);
    EXPECT_TRUE(b.carver->isBuzzing());
    // A stroke that runs off the bar and back keeps it.
    b.w.pointer.touch({540, 1800});
    b.w.frames(3);
    EXPECT_TRUE(b.carver->isBuzzing());
    move(-1.2f);
    move(-1.1f);
    EXPECT_TRUE(b.carver->isBuzzing());
    // Another toy chosen mid-stroke: off at once.
    b.carver->object().SetActive(false);
    EXPECT_FALSE(b.carver->isBuzzing());
}

TEST(SoapCarver, HiddenMidStrokeItForgetsTheStroke) {
    Bar b;
    ASSERT_RAYS_HIT(b);
    b.w.pointer.touch(b.at(-1.0f, 0.0f));
    b.w.frame();
    b.w.pointer.touch(b.at(-0.5f, 0.0f));
    b.w.frame();
    ASSERT_TRUE(b.sound->isPlaying());
    b.carver->object().SetActive(false);
    b.w.frame();
    EXPECT_FALSE(b.sound->isPlaying());
    // Shown again under a finger somewhere else: no cut joins the old point to the new one.
    b.w.pointer.touch(b.at(1.5f, 0.0f));
    b.carver->object().SetActive(true);
    b.w.frame();
    EXPECT_EQ(b.depthUnder(0.5f, 0.0f), 0.0f);
    EXPECT_FALSE(b.sound->isPlaying());
}

TEST(SoapCarver, WhenTheCarvingFingerLiftsAnotherStillDownCarvesOnlyFromItsOwnMoves) {
    Bar b;
    ASSERT_RAYS_HIT(b);
    // Finger 0 carves on the left while finger 1 rests on the right; then finger 0 lifts.
    b.w.pointer.touch(b.at(-2.0f, -0.8f), 0);
    b.w.pointer.touch(b.at(1.5f, 0.8f), 1);
    b.w.frame();
    for (float x = -1.9f; x <= -1.21f; x += 0.1f) {
        b.w.pointer.touch(b.at(x, -0.8f), 0);
        b.w.frame();
    }
    ASSERT_GT(b.depthUnder(-1.5f, -0.8f), 0.0f);
    ASSERT_TRUE(b.sound->isPlaying());
    b.w.pointer.lift(0);
    b.w.frame();
    // No finger went between them: the soap there is whole, and the resting finger is silent.
    for (float t : {0.25f, 0.5f, 0.75f})
        EXPECT_EQ(b.depthUnder(-1.2f + 2.7f * t, -0.8f + 1.6f * t), 0.0f) << t;
    EXPECT_EQ(b.depthUnder(1.5f, 0.8f), 0.0f);
    b.w.frames(5);
    EXPECT_FALSE(b.sound->isPlaying());
    // Its own stroke carves, from where it rested.
    for (float x = 1.4f; x >= 0.99f; x -= 0.1f) {
        b.w.pointer.touch(b.at(x, 0.8f), 1);
        b.w.frame();
    }
    EXPECT_GT(b.depthUnder(1.2f, 0.8f), 0.0f);
    EXPECT_TRUE(b.sound->isPlaying());
}
