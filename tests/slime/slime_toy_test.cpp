// The slime toy scene as built for the game: where the slime is, how its parts are wired,
// the code-made blob, the picker, and the marble button.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/audio/audio_source.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "game/slime/marble_dropper.h"
#include "game/slime/slime_mesh.h"
#include "game/slime/slime_toy.h"
#include "slime/jellyfier.h"
#include "slime/raycaster.h"
#include "slime/slime_button.h"
#include "slime/slime_manager.h"
#include "slime_rig.h"

namespace {

using slimetest::kDt;

struct ToyScene {
    engine::Engine engine;
    game::SlimeToy toy;
    ToyScene() {
        engine.LoadScene([&](engine::Engine& e) {
            auto& cam = e.CreateObject("Main Camera");
            cam.setTag("MainCamera");
            cam.transform().setLocalPosition({0.0f, 0.0f, -15.0f});
            cam.AddComponent<engine::Camera>()->fieldOfView = 60.0f;
            toy = game::buildSlimeToy(e, nullptr);
        });
        engine.tick(kDt);
    }
};

// One scene for the read-only checks: building it synthesises every slime's sounds.
ToyScene& scene() {
    static ToyScene s;
    return s;
}

TEST(SlimeMesh, IsARoundedBlobWithNormalsUvsAndTangents) {
    engine::MeshRef m = game::makeSlimeMesh();
    EXPECT_GE(m->vertexCount(), 10000);
    EXPECT_LE(m->vertexCount(), 40000);
    ASSERT_EQ(m->normals.size(), m->vertices.size());
    ASSERT_EQ(m->uv.size(), m->vertices.size());
    ASSERT_EQ(m->tangents.size(), m->vertices.size());
    EXPECT_NEAR(m->bounds.extents.x, 2.9f, 1e-4f);
    EXPECT_NEAR(m->bounds.max().y, 2.9f, 1e-4f);
    EXPECT_NEAR(m->bounds.min().z, -1.8f, 1e-3f);
    int inward = 0, badTangent = 0;
    for (size_t i = 0; i < m->vertices.size(); ++i) {
        // Outward: the normal leans the same way as the position from the centre.
        inward += glm::dot(m->normals[i], m->vertices[i]) <= 0.0f;
        const glm::vec4& t = m->tangents[i];
        badTangent += std::fabs(glm::dot(glm::vec3(t), m->normals[i])) > 1e-3f ||
                      std::fabs(glm::length(glm::vec3(t)) - 1.0f) > 1e-3f || std::fabs(t.w) != 1.0f;
    }
    EXPECT_EQ(inward, 0);
    EXPECT_EQ(badTangent, 0);
    // No degenerate triangles at the poles.
    for (size_t t = 0; t < m->triangles.size(); t += 3) {
        const glm::vec3 &a = m->vertices[m->triangles[t]], &b = m->vertices[m->triangles[t + 1]],
                        &c = m->vertices[m->triangles[t + 2]];
        ASSERT_GT(glm::length(glm::cross(b - a, c - a)), 0.0f) << t / 3;
    }
}

TEST(SlimeMesh, BadSizesGiveAnEmptyMesh) {
    for (auto [seg, rings] : {std::pair{2, 10}, {10, 1}, {-5, 10}, {70000, 70000}}) {
        game::SlimeMeshShape s;
        s.segments = seg;
        s.rings = rings;
        EXPECT_EQ(game::makeSlimeMesh(s)->vertexCount(), 0) << seg << " x " << rings;
    }
}

TEST(SlimeToy, TheSlimeSitsUnderTheScreenCentreFacingTheCamera) {
    ToyScene& s = scene();
    engine::SceneObject& slime = *s.toy.slime;
    EXPECT_EQ(slime.transform().position(), glm::vec3(0.0f));
    glm::vec3 centre = s.engine.mainCamera()->WorldToScreenPoint(glm::vec3(0.0f));
    EXPECT_NEAR(centre.x, 540.0f, 0.5f);
    EXPECT_NEAR(centre.y, 960.0f, 0.5f);
    // Its radius on screen: about 2.5 of the 17.3 world units the view is high at z = 0.
    glm::vec3 rim = s.engine.mainCamera()->WorldToScreenPoint({2.5f, 0.0f, 0.0f});
    EXPECT_NEAR(rim.x - 540.0f, 2.5f / 17.32f * 1920.0f, 5.0f);
    auto* filter = slime.GetComponent<engine::MeshFilter>();
    auto* collider = slime.GetComponent<engine::MeshCollider>();
    ASSERT_TRUE(filter && collider && slime.GetComponent<engine::MeshRenderer>());
    // The collider keeps the rest shape while the Jellyfier shapes its own copy.
    EXPECT_EQ(collider->sharedMesh->vertexCount(), filter->sharedMesh->vertexCount());
    EXPECT_NE(collider->sharedMesh.get(), s.toy.jellyfier->ownMesh());
    EXPECT_TRUE(s.toy.jellyfier->ready());
    // The blob is the grid of rows, whose normals take the fast row pass.
    EXPECT_TRUE(s.toy.jellyfier->body().isGrid());
    EXPECT_TRUE(s.toy.jellyfier->controllable);
}

TEST(SlimeToy, InputAndCatalogueAreWiredAndSlimeZeroIsApplied) {
    ToyScene& s = scene();
    slime::Raycaster& input = *s.toy.raycaster;
    ASSERT_EQ(input.loopReleaseSounds.size(), 2u);
    EXPECT_EQ(input.loopReleaseSounds[0], s.toy.loopSound);
    EXPECT_EQ(input.loopReleaseSounds[1], s.toy.releaseSound);
    EXPECT_TRUE(s.toy.loopSound->loop);
    EXPECT_FALSE(s.toy.releaseSound->loop);
    EXPECT_EQ(input.slimeSoundSlider, s.toy.volumeSlider);
    EXPECT_NE(s.toy.volumeSlider->object().GetComponentInParent<engine::Canvas>(), nullptr);
    EXPECT_FLOAT_EQ(s.toy.volumeSlider->value(), s.toy.loopSound->volume());
    EXPECT_NE(input.camera(), nullptr);

    const slime::Slime& first = s.toy.manager->slimes.at(0);
    EXPECT_GE(s.toy.manager->slimes.size(), 6u);
    EXPECT_EQ(s.toy.slime->GetComponent<engine::MeshRenderer>()->material, first.material);
    EXPECT_EQ(s.toy.jellyfier->bounceSpeed, first.bounceSpeed);
    EXPECT_EQ(input.pressure, first.pressure);
    EXPECT_EQ(s.toy.loopSound->clip, first.loop);
    EXPECT_EQ(s.toy.releaseSound->clip, first.release);
}

TEST(SlimeToy, PickerHasAButtonPerSlimeUnderItsScrollView) {
    ToyScene& s = scene();
    const auto& slimes = s.toy.manager->slimes;
    ASSERT_EQ(s.toy.content->childCount(), static_cast<int>(slimes.size()));
    EXPECT_TRUE(s.toy.content->isDescendantOf(*s.toy.scrollView));
    EXPECT_NE(s.toy.scrollView->GetComponentInParent<engine::Canvas>(), nullptr);
    float lastX = -1.0f;
    for (int k = 0; k < s.toy.content->childCount(); ++k) {
        engine::SceneObject& b = s.toy.content->child(k);
        SCOPED_TRACE(b.name());
        ASSERT_TRUE(b.GetComponent<engine::Button>() && b.GetComponent<slime::SlimeButton>() &&
                    b.GetComponent<engine::Image>());
        EXPECT_TRUE(b.activeInHierarchy());
        EXPECT_EQ(b.Find("Icon")->GetComponent<engine::Image>()->sprite, slimes[size_t(k)].icon);
        EXPECT_FALSE(b.Find("Lock")->activeSelf());
        // Laid out left to right in catalogue order, on screen.
        glm::vec4 r = b.GetComponent<engine::RectTransform>()->screenRect();
        EXPECT_GT(r.x, lastX);
        EXPECT_GE(r.x, 0.0f);
        EXPECT_LE(r.x + r.z, 1080.0f);
        lastX = r.x;
    }
    EXPECT_TRUE(s.toy.buttonTemplate->Find("Lock")->activeSelf()) << "the template keeps its badge";
    EXPECT_FALSE(s.toy.buttonTemplate->activeInHierarchy());
}

TEST(SlimeToy, ClickingAPickerButtonChoosesThatSlime) {
    ToyScene s;  // a scene of its own: this one changes
    const auto& slimes = s.toy.manager->slimes;
    const int last = static_cast<int>(slimes.size()) - 1;
    std::string path =
        "SlimeToy/SlimeCanvas/SlimeScrollView/Viewport/Content/SlimeButton" + std::to_string(last);
    engine::SceneObject* b = s.engine.FindPath(path);
    ASSERT_NE(b, nullptr) << path;
    ASSERT_TRUE(b->GetComponent<engine::Button>()->Click());
    EXPECT_EQ(s.toy.slime->GetComponent<engine::MeshRenderer>()->material,
              slimes[size_t(last)].material);
    EXPECT_EQ(s.toy.raycaster->aoe, slimes[size_t(last)].aoe);
}

TEST(SlimeToy, MarbleButtonDropsABodyAboveTheSlimeAndKeepsAFew) {
    ToyScene s;
    auto* button = s.toy.marbleButton->GetComponent<engine::Button>();
    ASSERT_TRUE(button->Click());
    engine::SceneObject* marbles = s.toy.slime->Find("Marbles");
    ASSERT_EQ(marbles->childCount(), 1);
    engine::SceneObject& m = marbles->child(0);
    EXPECT_TRUE(m.activeInHierarchy());
    EXPECT_TRUE(m.GetComponent<engine::Rigidbody>() && m.GetComponent<engine::SphereCollider>());
    glm::vec3 p = m.transform().position();
    EXPECT_GT(p.y, 2.5f + 0.3f) << "starts clear above the slime";
    EXPECT_LT(std::fabs(p.x), 2.0f);
    for (int i = 0; i < 6; ++i)
        button->Click();
    s.engine.tick(kDt);
    EXPECT_EQ(s.toy.marbleDropper->liveMarbles(), s.toy.marbleDropper->maxMarbles);
    EXPECT_EQ(marbles->childCount(), s.toy.marbleDropper->maxMarbles);
    // Each goes after its lifetime.
    for (int f = 0; f < static_cast<int>(s.toy.marbleDropper->lifetime / kDt) + 2; ++f)
        s.engine.tick(kDt);
    EXPECT_EQ(marbles->childCount(), 0);
}

TEST(SlimeToy, ADroppedMarbleDentsTheSlime) {
    ToyScene s;
    s.toy.marbleDropper->spread = 0.0f;
    s.toy.marbleButton->GetComponent<engine::Button>()->Click();
    engine::SceneObject& marble = s.toy.slime->Find("Marbles")->child(0);
    const float startY = marble.transform().position().y;
    for (int f = 0; f < 10; ++f)
        s.engine.tick(kDt);
    ASSERT_NE(marble.transform().position().y, startY) << "the marble does not fall";
    float deepest = 0.0f;
    for (int f = 0; f < 120; ++f) {
        s.engine.tick(kDt);
        deepest = std::max(deepest, s.toy.jellyfier->body().maxDisplacement());
    }
    EXPECT_GT(deepest, 0.02f);
}

// The toy's volume slider is the marbles' too: a landing sounds as loud as it is hard, times
// the slider's value, so muting the slime mutes the marbles dropped on it.
TEST(SlimeToy, AMarbleLandsAsLoudAsTheVolumeSliderAllows) {
    auto landing = [](float sliderValue) {
        ToyScene s;
        s.toy.volumeSlider->setValue(sliderValue);
        s.toy.marbleDropper->spread = 0.0f;
        s.toy.marbleButton->GetComponent<engine::Button>()->Click();
        engine::SceneObject& marble = s.toy.slime->Find("Marbles")->child(0);
        auto* sound = marble.GetComponent<engine::AudioSource>();
        for (int f = 0; f < 120 && !sound->isPlaying(); ++f)
            s.engine.tick(kDt);
        EXPECT_TRUE(sound->isPlaying()) << "the marble never landed";
        return sound->volume();
    };
    const float full = landing(1.0f);
    ASSERT_GT(full, 0.1f);
    struct Case {
        float slider;
        float share;  // of the landing at full volume
    };
    for (const Case c : {Case{0.5f, 0.5f}, Case{0.0f, 0.0f}}) {
        SCOPED_TRACE(c.slider);
        EXPECT_NEAR(landing(c.slider), full * c.share, 1e-4f);
    }
}

}  // namespace

namespace {

// Where a marble dropped straight onto the slime is after `seconds` of game time, run in
// frames of `dt` (one frame of `stall` seconds at `stallAt`, when given).
glm::vec3 marbleAfter(float dt, float seconds, float stallAt = -1.0f, float stall = 0.0f) {
    ToyScene s;
    s.toy.marbleDropper->spread = 0.0f;
    s.toy.marbleButton->GetComponent<engine::Button>()->Click();
    engine::SceneObject& marble = s.toy.slime->Find("Marbles")->child(0);
    double t = 0.0;
    bool stalled = false;
    while (t < seconds - 1e-4) {
        float step = dt;
        if (!stalled && stallAt >= 0.0f && t >= stallAt - 1e-4) {
            step = stall;
            stalled = true;
        }
        s.engine.tick(step);
        t += step;
    }
    return marble.transform().position();
}

}  // namespace

// Marbles fall, land and roll the same at any frame rate and through a hitch: the physics runs
// in fixed sixtieths of a second, and half a second is caught up in full.
TEST(SlimeToy, AMarbleFallsTheSameAtAnyFrameRateAndThroughAHitch) {
    const glm::vec3 at60 = marbleAfter(1.0f / 60.0f, 1.0f);
    const glm::vec3 start(0.0f, 4.5f, -0.6f);
    ASSERT_NE(at60, start) << "the marble does not fall";
    ASSERT_LT(at60.y, 4.0f);  // it has fallen onto the slime
    struct Case {
        const char* what;
        float dt, stallAt, stall;
    };
    const Case cases[] = {
        {"10 fps", 0.1f, -1, 0},           {"12 fps", 1.0f / 12.0f, -1, 0},
        {"20 fps", 0.05f, -1, 0},          {"30 fps", 1.0f / 30.0f, -1, 0},
        {"144 fps", 1.0f / 144.0f, -1, 0}, {"a 0.5 s hitch in mid-fall", 1.0f / 60.0f, 0.3f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        glm::vec3 p = marbleAfter(c.dt, 1.0f, c.stallAt, c.stall);
        EXPECT_NEAR(p.x, at60.x, 0.05f);
        EXPECT_NEAR(p.y, at60.y, 0.05f);
    }
}
