// The slime keeps its share of the screen's narrow side on every phone shape, portrait or
// turned sideways, so that two fingertips land as far apart on it on any phone; a tall screen
// does not blow it up to fill the width. Changing the screen's shape mid-game places it again,
// and the marbles still fall onto it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/mesh/mesh_filter.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_events.h"
#include "game/game.h"
#include "game/slime/marble_dropper.h"
#include "game/slime/slime_stage.h"

namespace {

struct Shape {
    int w, h;
};

void buildOn(engine::Engine& e, Shape s) {
    engine::UiEvents::install(e);
    e.worker().setInline(true);
    e.screen() = {s.w, s.h};
    e.prefs().SetInt("GDPR", 1);
    game::buildGameScene(e, {});
}

void frames(engine::Engine& e, int n) {
    for (int f = 0; f < n; ++f)
        e.tick(1.0f / 60);
}

// The slime's width on screen (its rest mesh through the camera) over the screen's narrow side.
float shareOfNarrowSide(engine::Engine& e) {
    engine::SceneObject* slime = e.FindPath("SlimeToy/Slime");
    engine::Camera* cam = e.mainCamera();
    EXPECT_TRUE(slime && cam);
    if (!slime || !cam) return 0.0f;
    const engine::Mesh* mesh = slime->GetComponent<engine::MeshFilter>()->sharedMesh.get();
    float lo = 1e9f, hi = -1e9f;
    for (const glm::vec3& v : mesh->vertices) {
        const float x = cam->WorldToScreenPoint(slime->transform().TransformPoint(v)).x;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    const engine::Screen& s = e.screen();
    return (hi - lo) / static_cast<float>(std::min(s.width, s.height));
}

// Where the marbles fall from, against the slime: the same on every shape.
glm::vec3 dropOverSlime(engine::Engine& e) {
    engine::SceneObject* key = e.FindPath("SlimeToy/SlimeCanvas/SlimeScrollView/MarbleButton");
    engine::SceneObject* slime = e.FindPath("SlimeToy/Slime");
    EXPECT_TRUE(key && slime);
    if (!key || !slime) return glm::vec3(0.0f);
    return key->GetComponent<game::MarbleDropper>()->dropPoint - slime->transform().position();
}

}  // namespace

TEST(SlimeStage, TheSlimeKeepsItsShareOfTheNarrowSideOnEveryPhoneShape) {
    engine::Engine reference;
    buildOn(reference, {1080, 1920});
    frames(reference, 2);
    const float share = shareOfNarrowSide(reference);
    ASSERT_GT(share, 0.5f);
    ASSERT_LT(share, 0.7f);
    const glm::vec3 drop = dropOverSlime(reference);
    for (Shape s : {Shape{720, 1280}, Shape{1080, 2400}, Shape{1236, 2745}, Shape{1170, 2532},
                    Shape{1080, 2640}, Shape{2532, 1170}, Shape{2400, 1080}, Shape{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        engine::Engine e;
        buildOn(e, s);
        frames(e, 2);
        // Within a few per cent: the nearer camera of a landscape screen sees the puck's near
        // edge a little larger. (The tall phones' slime before it stood back was 25 % larger,
        // the landscape one at 10 units from the camera 16 % smaller.)
        EXPECT_NEAR(shareOfNarrowSide(e), share, 0.04f * share);
        const glm::vec3 d = dropOverSlime(e);
        EXPECT_NEAR(d.x, drop.x, 1e-4f);
        EXPECT_NEAR(d.y, drop.y, 1e-4f);
        EXPECT_NEAR(d.z, drop.z, 1e-4f);
    }
}

TEST(SlimeStage, AWiderPortraitScreenDoesNotBringTheSlimeNearer) {
    // A tablet held upright: the slime stands where it does on the reference phone, so it takes
    // less of the wider screen's width rather than growing into the bars.
    engine::Engine reference, tablet;
    buildOn(reference, {1080, 1920});
    buildOn(tablet, {1536, 2048});
    frames(reference, 2);
    frames(tablet, 2);
    const glm::vec3 a = reference.FindPath("SlimeToy/Slime")->transform().position();
    const glm::vec3 b = tablet.FindPath("SlimeToy/Slime")->transform().position();
    EXPECT_FLOAT_EQ(a.z, b.z);
    EXPECT_LT(shareOfNarrowSide(tablet), shareOfNarrowSide(reference));
}

TEST(SlimeStage, ResizingTheScreenMidGamePlacesTheSlimeAgain) {
    // A browser window dragged taller, turned sideways and back: each shape's place, and the
    // reference place again at the end.
    engine::Engine e;
    buildOn(e, {1080, 1920});
    frames(e, 2);
    const float share = shareOfNarrowSide(e);
    const glm::vec3 home = e.FindPath("SlimeToy/Slime")->transform().position();
    for (Shape s : {Shape{1080, 2400}, Shape{2400, 1080}, Shape{1080, 1920}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        e.screen().width = s.w;
        e.screen().height = s.h;
        frames(e, 2);
        EXPECT_NEAR(shareOfNarrowSide(e), share, 0.04f * share);
    }
    const glm::vec3 back = e.FindPath("SlimeToy/Slime")->transform().position();
    EXPECT_FLOAT_EQ(back.x, home.x);
    EXPECT_FLOAT_EQ(back.y, home.y);
    EXPECT_FLOAT_EQ(back.z, home.z);
}

TEST(SlimeStage, AnEmptyScreenLeavesTheSlimeAtRest) {
    game::SlimeStage stage;
    stage.landscapeShift = {0.0f, 1.0f, -5.0f};
    for (Shape s : {Shape{0, 0}, Shape{0, 1920}, Shape{1080, 0}, Shape{-5, 100}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        const glm::vec3 d = stage.shiftFor(s.w, s.h);
        EXPECT_EQ(d, glm::vec3(0.0f));
    }
    EXPECT_EQ(stage.shiftFor(1920, 1080), stage.landscapeShift);
    EXPECT_EQ(stage.shiftFor(1080, 1920), glm::vec3(0.0f));
    EXPECT_NEAR(stage.shiftFor(1080, 2400).z, 15.0f * (2400.0f / 1080.0f * 9.0f / 16.0f - 1.0f),
                1e-4f);
}
