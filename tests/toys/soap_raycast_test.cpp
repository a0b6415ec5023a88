// Soap cutting: the flakes start where a held pointer moves fast enough across the soap, stop
// when it holds still, leaves or lifts, and always stand at z = -0.5.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/particles/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "game/toys/toy_scenes.h"
#include "toy_world.h"
#include "toys/soap_raycast.h"

namespace {

using engine::SceneObject;

// A soap bar 4 x 2 x 1 at `soapAt`, a plate (not soap) in front of its right end, the cutter
// with a threshold of 5 px per frame, and its flakes.
struct Soap {
    toytest::ToyWorld w;
    toys::SoapRaycast* cutter = nullptr;
    engine::ParticleSystem* flakes = nullptr;

    explicit Soap(glm::vec3 soapAt = {0, 0, 0}, glm::vec3 soapSize = {4, 2, 1}) {
        w.load([&](engine::Engine& e) {
            cutter = e.CreateObject("Cutter").AddComponent<toys::SoapRaycast>();
            cutter->emissionThreshold = 5.0f;
            SceneObject& soap = e.CreateObject("Soap");
            soap.setTag("Soap");
            soap.transform().setLocalPosition(soapAt);
            soap.AddComponent<engine::BoxCollider>()->size = soapSize;
            SceneObject& plate = e.CreateObject("Plate");
            plate.transform().setLocalPosition({1.5f, 0, -2});
            plate.AddComponent<engine::BoxCollider>()->size = {1, 1, 0.2f};
            flakes = e.CreateObject("Flakes").AddComponent<engine::ParticleSystem>();
            flakes->rateOverTime = 30.0f;
            cutter->soapParticles = flakes;
        });
        w.frame();
    }
    bool physicsCastsRays() {
        return w.e.physics().Raycast(w.cam->ScreenPointToRay({540, 960, 0})).has_value();
    }
};

// Everything below cuts through ray casts: a ray cast that hits nothing fails here first.
#define ASSERT_RAYS_HIT(s) \
    ASSERT_TRUE((s).physicsCastsRays()) << "a ray through the screen's middle misses the soap"

struct Step {
    enum Kind { Touch, Lift, MouseDown, MouseUp } kind;
    glm::vec2 at;  // pixels
    bool playing;  // the flakes, after this frame
};

TEST(SoapRaycast, FlakesFollowThePointersMovementOverTheSoap) {
    Soap probe;
    ASSERT_RAYS_HIT(probe);
    using S = Step;
    // The soap spans about x 311..769, y 845..1075 at 1080 x 1920; the plate covers the right
    // end around x 640..720.
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"first press compares with the screen origin: starts at once, stops when still",
         {{S::Touch, {500, 960}, true},
          {S::Touch, {500, 960}, false},
          {S::Touch, {500, 960}, false}}},
        {"moving at or above the threshold keeps it going; below stops it",
         {{S::Touch, {400, 960}, true},
          {S::Touch, {405, 960}, true},
          {S::Touch, {409, 960}, false},
          {S::Touch, {415, 960}, true}}},
        {"a later press far from the last position starts on its first frame",
         {{S::Touch, {400, 960}, true},
          {S::Touch, {400, 960}, false},
          {S::Lift, {}, false},
          {S::Touch, {550, 900}, true},
          {S::Touch, {550, 900}, false}}},
        {"a later press close to the last position does not",
         {{S::Touch, {400, 960}, true}, {S::Lift, {}, false}, {S::Touch, {402, 961}, false}}},
        {"dragging off stops; back on compares with the last position over the soap",
         {{S::Touch, {400, 960}, true},
          {S::Touch, {400, 1500}, false},
          {S::Touch, {402, 960}, false},
          {S::Touch, {420, 960}, true},
          {S::Touch, {420, 1500}, false},
          {S::Touch, {500, 960}, true}}},
        {"a non-soap object in front counts as off the soap",
         {{S::Touch, {400, 960}, true},
          {S::Touch, {680, 960}, false},
          {S::Touch, {420, 960}, true}}},
        {"release over the soap stops it",
         {{S::MouseDown, {400, 960}, true},
          {S::MouseDown, {420, 960}, true},
          {S::MouseUp, {420, 960}, false}}},
        {"release off the soap: stopped already, stays stopped",
         {{S::MouseDown, {400, 960}, true},
          {S::MouseDown, {400, 1500}, false},
          {S::MouseUp, {400, 1500}, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Soap s;
        int plays = 0;
        bool was = false;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& st = c.steps[i];
            auto& p = s.w.pointer;
            switch (st.kind) {
                case S::Touch:
                    p.touch(st.at);
                    break;
                case S::Lift:
                    p.lift();
                    break;
                case S::MouseDown:
                    p.mouse = st.at;
                    p.mouseHeld = true;
                    break;
                case S::MouseUp:
                    p.mouse = st.at;
                    p.mouseHeld = false;
                    break;
            }
            s.w.frame();
            EXPECT_EQ(s.flakes->isPlaying(), st.playing) << "step " << i;
            EXPECT_EQ(s.cutter->isEmitting(), st.playing) << "step " << i;
            plays += !was && s.flakes->isPlaying();
            was = s.flakes->isPlaying();
        }
        // Each start is one traced play, and nothing is traced for a stop of stopped flakes.
        int tracedPlays = 0, tracedStops = 0;
        for (const auto& e : s.w.trace.events)
            (e.ends_with(":play") ? tracedPlays : tracedStops)++;
        EXPECT_EQ(tracedPlays, plays);
        EXPECT_LE(tracedStops, tracedPlays);
    }
}

TEST(SoapRaycast, FirstPressNearTheScreenOriginDoesNotStart) {
    // A bar that covers the whole view, so that the corner pixel is over the soap.
    Soap s({0, 0, 0}, {40, 40, 1});
    ASSERT_RAYS_HIT(s);
    s.w.pointer.touch({3, 3});
    s.w.frame();
    EXPECT_FALSE(s.flakes->isPlaying());
    s.w.pointer.touch({20, 3});
    s.w.frame();
    EXPECT_TRUE(s.flakes->isPlaying());
}

TEST(SoapRaycast, FlakesStandAtTheCutPointAtMinusHalfWhateverTheSoapsDepth) {
    for (float z : {-3.0f, 0.0f, 4.0f}) {
        SCOPED_TRACE(z);
        Soap s({0, 0, z});
        ASSERT_RAYS_HIT(s);
        glm::vec2 at(500, 1000);
        s.w.pointer.touch(at);
        s.w.frame();
        glm::vec3 p = s.flakes->transform().position();
        EXPECT_FLOAT_EQ(p.z, toys::SoapRaycast::kParticleDepth);
        // The hit point lies on the soap's front face, on the ray through the pointer.
        engine::Ray ray = s.w.cam->ScreenPointToRay({at, 0});
        float t = (z - 0.5f - ray.origin.z) / ray.direction.z;
        glm::vec3 hit = ray.GetPoint(t);
        EXPECT_NEAR(p.x, hit.x, 1e-3f);
        EXPECT_NEAR(p.y, hit.y, 1e-3f);
        // While held still it keeps following the finger, stopped.
        s.w.pointer.touch(at + glm::vec2(2, 0));
        s.w.frame();
        EXPECT_FALSE(s.flakes->isPlaying());
        EXPECT_GT(s.flakes->transform().position().x, p.x);
    }
}

TEST(SoapRaycast, MovementIsCountedPerFrameNotPerSecond) {
    for (float dt : {1.0f / 120.0f, 1.0f / 30.0f}) {
        SCOPED_TRACE(dt);
        Soap s;
        ASSERT_RAYS_HIT(s);
        bool always = true, never = true;
        for (int f = 0; f < 20; ++f) {
            s.w.pointer.touch({400.0f + 6.0f * static_cast<float>(f), 960});
            s.w.frame(dt);
            always = always && s.flakes->isPlaying();
        }
        s.w.pointer.lift();
        s.w.frame(dt);
        for (int f = 0; f < 20; ++f) {
            s.w.pointer.touch({520.0f + 4.0f * static_cast<float>(f), 960});
            s.w.frame(dt);
            if (f > 0) never = never && !s.flakes->isPlaying();
        }
        EXPECT_TRUE(always);  // 6 px a frame
        EXPECT_TRUE(never);   // 4 px a frame
    }
}

TEST(SoapCuttingScene, SoapCoversTheCentreAndIsTaggedWithFlakesAtTheCutter) {
    toytest::ToyWorld w;
    SceneObject* group = nullptr;
    w.load([&](engine::Engine& e) { group = &game::buildSoapCutting(e, nullptr); });
    w.frame();
    SceneObject* soap = group->Find("Soap");
    ASSERT_NE(soap, nullptr);
    EXPECT_TRUE(soap->CompareTag("Soap"));
    ASSERT_NE(soap->GetComponent<engine::MeshCollider>(), nullptr);
    auto* cutter = group->Find("SoapCutter")->GetComponent<toys::SoapRaycast>();
    ASSERT_NE(cutter, nullptr);
    ASSERT_NE(cutter->soapParticles, nullptr);
    // The collider covers the centre and 150 px either side of it and 100 px above and below,
    // its front just behind the flakes.
    for (glm::vec2 p : {glm::vec2(540, 960), glm::vec2(390, 960), glm::vec2(690, 960),
                        glm::vec2(540, 860), glm::vec2(540, 1060)}) {
        auto hit = w.e.physics().Raycast(w.cam->ScreenPointToRay({p, 0}));
        ASSERT_TRUE(hit) << p.x << "," << p.y;
        EXPECT_EQ(hit->gameObject, soap);
        EXPECT_LT(hit->point.z, toys::SoapRaycast::kParticleDepth + 0.5f);
        EXPECT_GT(hit->point.z, toys::SoapRaycast::kParticleDepth);  // the flakes stand in front
    }
    ASSERT_TRUE(w.e.physics().Raycast(w.cam->ScreenPointToRay({540, 960, 0})))
        << "a ray through the screen's middle misses the soap";
    for (float x : {540.0f - 150.0f, 540.0f, 540.0f + 150.0f}) {
        auto hit = w.e.physics().Raycast(w.cam->ScreenPointToRay({x, 960, 0}));
        ASSERT_TRUE(hit) << x;
        EXPECT_EQ(hit->gameObject, soap) << x;
    }
    // A third of a second of cutting across the bar.
    for (int f = 0; f < 20; ++f) {
        w.pointer.touch({420.0f + 12.0f * static_cast<float>(f), 960});
        w.frame();
        EXPECT_TRUE(cutter->soapParticles->isPlaying()) << f;
    }
    EXPECT_GT(cutter->soapParticles->particleCount(), 0);
}

}  // namespace
