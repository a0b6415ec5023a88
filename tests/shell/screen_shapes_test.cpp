// The game on screens of other shapes than the reference phone's: a taller phone, a tablet, a
// phone turned to landscape (or a wide browser window). The interface keeps its portrait
// layout whole and in proportion, so that the slime stays clear of the bars and the picker
// strip and every key is on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/mesh/mesh_filter.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_events.h"
#include "engine/ui/widgets.h"
#include "game/game.h"

namespace {

struct Shape {
    int w, h;
};

// The game built on a screen of shape `s`, for a returning player (consent given).
void buildOn(engine::Engine& e, Shape s, const game::GameSettings& settings = {}) {
    engine::UiEvents::install(e);
    e.worker().setInline(true);
    e.screen() = {s.w, s.h};
    e.prefs().SetInt("GDPR", 1);
    game::buildGameScene(e, settings);
}

glm::vec4 rectOf(engine::Engine& e, const std::string& path) {
    engine::SceneObject* o = e.FindPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? o->GetComponent<engine::RectTransform>()->screenRect() : glm::vec4(0.0f);
}

TEST(ScreenShapes, TheSlimeStaysClearOfTheBarsAndEveryKeyIsOnScreen) {
    for (Shape s : {Shape{1080, 1920}, Shape{1080, 2400}, Shape{1536, 2048}, Shape{1920, 1080},
                    Shape{2400, 1080}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        engine::Engine e;
        buildOn(e, s);
        for (int f = 0; f < 5; ++f)
            e.tick(1.0f / 60);

        // The slime's picture on screen: its mesh's vertices through the camera.
        engine::SceneObject* slime = e.FindPath("SlimeToy/Slime");
        engine::Camera* cam = e.mainCamera();
        ASSERT_TRUE(slime && cam);
        const engine::Mesh* mesh = slime->GetComponent<engine::MeshFilter>()->sharedMesh.get();
        ASSERT_TRUE(mesh && mesh->vertexCount() > 0);
        float lo = 1e9f, hi = -1e9f, left = 1e9f, right = -1e9f;
        for (const glm::vec3& v : mesh->vertices) {
            glm::vec3 p = cam->WorldToScreenPoint(slime->transform().TransformPoint(v));
            lo = std::min(lo, p.y), hi = std::max(hi, p.y);
            left = std::min(left, p.x), right = std::max(right, p.x);
        }
        const glm::vec4 topBar = rectOf(e, "Canvas/TopBar");
        const glm::vec4 strip = rectOf(e, "SlimeToy/SlimeCanvas/SlimeScrollView");
        EXPECT_GE(left, 0.0f);
        EXPECT_LE(right, static_cast<float>(s.w));
        EXPECT_LE(hi, topBar.y) << "the slime reaches under the top bar";
        EXPECT_GE(lo, strip.y + strip.w) << "the picker strip covers the slime";
        // Keys a player needs, whole on screen.
        for (const char* key : {"Canvas/TopBar/MenuButton", "Canvas/BottomScroll/OpenButton",
                                "SlimeToy/SlimeCanvas/SlimeScrollView"}) {
            const glm::vec4 r = rectOf(e, key);
            EXPECT_GE(r.x, -0.5f) << key;
            EXPECT_GE(r.y, -0.5f) << key;
            EXPECT_LE(r.x + r.z, s.w + 0.5f) << key;
            EXPECT_LE(r.y + r.w, s.h + 0.5f) << key;
        }
    }
}

bool overlap(glm::vec4 a, glm::vec4 b) {
    return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
}

// The domestic build's badge lies in the ad layer, over everything of the shell: wherever it
// stands it must leave the panels a player opens and the top bar's keys uncovered.
TEST(ScreenShapes, TheDomesticBadgeCoversNoPanelAndNoKey) {
    for (Shape s : {Shape{1080, 1920}, Shape{480, 800}, Shape{1080, 2400}, Shape{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        engine::Engine e;
        game::GameSettings settings;
        settings.locale = "CN";
        buildOn(e, s, settings);
        auto click = [&](const char* path) {
            engine::SceneObject* o = e.FindPath(path);
            ASSERT_NE(o, nullptr) << path;
            o->GetComponent<engine::Button>()->Click();
        };
        auto frames = [&](int n) {
            for (int f = 0; f < n; ++f)
                e.tick(1.0f / 60);
        };
        frames(2);
        engine::SceneObject* badge = e.FindPath("ADManager/Canvas_AD/Image");
        ASSERT_TRUE(badge && badge->activeInHierarchy());
        const glm::vec4 b = rectOf(e, "ADManager/Canvas_AD/Image");
        EXPECT_GE(b.x, -0.5f);
        EXPECT_LE(b.y + b.w, s.h + 0.5f);
        for (const char* key : {"Canvas/TopBar/MenuButton", "Canvas/TopBar/AgeBadge",
                                "Canvas/TopBar/NextButton", "Canvas/TopBar/FullscreenButton"})
            EXPECT_FALSE(overlap(b, rectOf(e, key))) << key;
        click("Canvas/TopBar/MenuButton");
        frames(40);
        EXPECT_FALSE(overlap(b, rectOf(e, "Canvas/Menu/Panel"))) << "the menu";
        click("Canvas/Menu/Panel/SoundsButton");
        frames(40);
        EXPECT_FALSE(overlap(b, rectOf(e, "MixerCanvas/Panel"))) << "the mixer";
    }
}

}  // namespace
