// The soap bar on every screen shape: tall phones (9:16 to 9:21), a phone turned, a desktop
// window, and a window resized while the soap is shown. The bar's outline stays whole on the
// screen with a margin, clear of the shell's bars and of its own key, large in the band left to
// it; the collider, the carving and the table the curls land on follow the bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/mesh/mesh_filter.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_events.h"
#include "engine/ui/widgets.h"
#include "game/game.h"
#include "game/toys/toy_scenes.h"
#include "toys/soap_carver.h"
#include "toys/soap_curls.h"

namespace {

struct Shape {
    int w, h;
    std::string name() const { return std::to_string(w) + "x" + std::to_string(h); }
};

// Phones of 360x800, 390x844 and 412x915 CSS pixels as the page's canvas has them, 20:9 and 21:9
// phones natively, the reference phone, a phone turned, and desktop windows.
const Shape kShapes[] = {{360, 800},   {390, 844}, {412, 915},   {1080, 2400}, {1080, 2520},
                         {1080, 1920}, {844, 390}, {2400, 1080}, {1920, 1080}, {1280, 1024}};

struct Soap {
    engine::Engine e;
    engine::SceneObject* bar = nullptr;
    toys::SoapCarver* carver = nullptr;

    explicit Soap(Shape s) {
        engine::UiEvents::install(e);
        e.worker().setInline(true);
        e.screen() = {s.w, s.h};
        e.prefs().SetInt("GDPR", 1);
        game::GameSettings settings;
        settings.toy = "soap";
        game::buildGameScene(e, settings);
        frames(3);
        bar = e.FindPath("SoapCutting/Soap");
        if (bar) carver = bar->GetComponent<toys::SoapCarver>();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            e.tick(1.0f / 60);
    }
    void resize(Shape s) {
        e.screen().width = s.w;
        e.screen().height = s.h;
        frames(2);
    }
    // The bar's picture on screen: its mesh's vertices through the camera, (x, y, w, h).
    glm::vec4 outline() {
        const engine::Mesh& m = *bar->GetComponent<engine::MeshFilter>()->sharedMesh;
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (const glm::vec3& v : m.vertices) {
            glm::vec3 p = e.mainCamera()->WorldToScreenPoint(bar->transform().TransformPoint(v));
            lo = glm::min(lo, glm::vec2(p));
            hi = glm::max(hi, glm::vec2(p));
        }
        return {lo, hi - lo};
    }
    glm::vec4 rectOf(const std::string& path) {
        engine::SceneObject* o = e.FindPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->GetComponent<engine::RectTransform>()->screenRect() : glm::vec4(0.0f);
    }
    bool hitsSoap(glm::vec2 screen) {
        auto hit = e.physics().Raycast(e.mainCamera()->ScreenPointToRay({screen, 0.0f}));
        return hit && hit->gameObject == bar;
    }
    // A finger down at `from`, moved to `to` over a few frames, lifted.
    void stroke(glm::vec2 from, glm::vec2 to) {
        for (int i = 0; i <= 8; ++i) {
            glm::vec2 p = from + (to - from) * (static_cast<float>(i) / 8.0f);
            engine::Input& in = e.input();
            in.touches = {{0, p}};
            in.mousePosition = p;
            in.mouseDownThisFrame = i == 0;
            in.mouseLanded = i == 0;
            in.mouseLandedAt = from;
            in.mouseHeld = true;
            in.mouseUpThisFrame = false;
            frames(1);
        }
        engine::Input& in = e.input();
        in.touches.clear();
        in.mouseHeld = in.mouseDownThisFrame = in.mouseLanded = false;
        in.mouseUpThisFrame = true;
        frames(1);
        in.mouseUpThisFrame = false;
    }
};

bool overlap(glm::vec4 a, glm::vec4 b) {
    return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
}

// The checks of one screen shape, on the game as it stands; the stroke runs across at `row`, a
// share of the outline's height from its foot, on a bar carved nowhere else if `fresh`.
void checkShape(Soap& s, Shape shape, float row = 0.5f, bool fresh = true) {
    SCOPED_TRACE(shape.name());
    ASSERT_TRUE(s.bar && s.carver);
    const glm::vec4 o = s.outline();
    const float w = static_cast<float>(shape.w), h = static_cast<float>(shape.h);
    // Whole on the screen, a margin of at least 5 % of the width either side.
    EXPECT_GE(o.x, 0.05f * w);
    EXPECT_LE(o.x + o.z, 0.95f * w);
    EXPECT_GE(o.y, 0.0f);
    EXPECT_LE(o.y + o.w, h);
    // Clear of the shell's bars and of the new bar key, which stays on the screen.
    EXPECT_LT(o.y + o.w, s.rectOf("Canvas/TopBar").y) << "the bar reaches under the top bar";
    EXPECT_FALSE(overlap(o, s.rectOf("Canvas/BottomScroll/OpenButton"))) << "the picker's tab";
    const glm::vec4 key = s.rectOf("SoapCutting/SoapCanvas/NewSoapButton");
    EXPECT_FALSE(overlap(o, key)) << "the new bar key";
    EXPECT_GE(key.x, -0.5f);
    EXPECT_LE(key.x + key.z, w + 0.5f);
    EXPECT_GE(key.y, -0.5f);
    EXPECT_LE(key.y + key.w, h + 0.5f);
    // Large: the bar takes most of its band across or up, whichever it meets first.
    const engine::Screen::Rect band = game::placeSoapBar(s.e.screen()).band;
    EXPECT_TRUE(o.z >= 0.75f * band.w || o.w >= 0.65f * band.h)
        << "the bar is " << o.z << " x " << o.w << " in a band " << band.w << " x " << band.h;
    // Its middle is the band's, near enough.
    EXPECT_NEAR(o.x + 0.5f * o.z, band.x + 0.5f * band.w, 0.02f * w);
    EXPECT_NEAR(o.y + 0.5f * o.w, band.y + 0.5f * band.h, 0.02f * h);

    // The collider follows the picture: a ray through its middle finds the soap, one a little
    // beyond its left or right edge at mid-height does not.
    const glm::vec2 mid(o.x + 0.5f * o.z, o.y + 0.5f * o.w);
    for (float across : {0.2f, 0.35f, 0.5f, 0.65f, 0.8f})
        for (float up : {0.2f, 0.5f, 0.8f})
            EXPECT_TRUE(s.hitsSoap({o.x + across * o.z, o.y + up * o.w})) << across << "," << up;
    EXPECT_FALSE(s.hitsSoap({o.x - 0.02f * o.z, mid.y}));
    EXPECT_FALSE(s.hitsSoap({o.x + 1.02f * o.z, mid.y}));

    // The table the curls land on is the bar's base: the height of its lowest corner.
    engine::SceneObject* table = s.e.FindPath("SoapCutting/SoapTable");
    ASSERT_NE(table, nullptr);
    float base = 1e9f, top = -1e9f;
    for (const glm::vec3& v : s.bar->GetComponent<engine::MeshFilter>()->sharedMesh->vertices) {
        const float y = s.bar->transform().TransformPoint(v).y;
        base = std::min(base, y);
        top = std::max(top, y);
    }
    EXPECT_NEAR(table->transform().position().y, base, 0.01f * (top - base));

    // A stroke across carves under the finger, at its screen point, and nowhere far from it.
    const glm::vec2 at(mid.x, o.y + row * o.w);
    const glm::ivec2 under = s.carver->gridPointUnder(at);
    ASSERT_GE(under.x, 0);
    const float before = s.carver->depthAt(under.x, under.y);
    s.stroke(at - glm::vec2(0.15f * o.z, 0.0f), at + glm::vec2(0.15f * o.z, 0.0f));
    EXPECT_GT(s.carver->depthAt(under.x, under.y), before + 0.05f) << "no groove under the finger";
    const glm::ivec2 off =
        s.carver->gridPointUnder({mid.x, o.y + (row < 0.5f ? row + 0.25f : row - 0.25f) * o.w});
    ASSERT_GE(off.x, 0);
    if (fresh) {
        EXPECT_EQ(s.carver->depthAt(off.x, off.y), 0.0f) << "a groove off the stroke";
    }

    // Its curls fall and come to lie on the table, in front of the bar and under its outline.
    auto* curls = s.e.FindPath("SoapCutting/SoapCurls")->GetComponent<toys::SoapCurls>();
    ASSERT_NE(curls, nullptr);
    ASSERT_GT(curls->curlCount(), 0);
    s.frames(150);
    EXPECT_EQ(curls->settledCount(), curls->curlCount());
    const float tableY = table->transform().position().y;
    for (const auto& c : curls->curls()) {
        EXPECT_NEAR(c.position.y, tableY + 0.8f * c.radius, 1e-3f);
        const glm::vec3 p = s.e.mainCamera()->WorldToScreenPoint(c.position);
        EXPECT_GT(p.x, o.x - 0.1f * o.z);
        EXPECT_LT(p.x, o.x + 1.1f * o.z);
        EXPECT_LT(p.y, o.y + 0.1f * o.w) << "a curl lies on the bar's face";
        EXPECT_GT(p.y, o.y - 0.25f * o.w) << "a curl lies far below the bar";
    }
}

TEST(SoapScreenShapes, TheBarFitsEveryScreenWithAMarginAndTheCarvingFollowsIt) {
    for (Shape shape : kShapes) {
        Soap s(shape);
        checkShape(s, shape);
    }
}

// Resized while the soap is shown (a window dragged, a phone turned and back): each time the bar
// takes its place for the new shape, and the carving made before stays.
TEST(SoapScreenShapes, AResizeWhileShownPlacesTheBarAgainAndKeepsTheCarving) {
    Soap s(Shape{1080, 1920});
    ASSERT_TRUE(s.bar && s.carver);
    const glm::vec4 o = s.outline();
    const glm::vec2 mid(o.x + 0.5f * o.z, o.y + 0.5f * o.w);
    s.stroke(mid - glm::vec2(0.2f * o.z, 0.0f), mid + glm::vec2(0.2f * o.z, 0.0f));
    const glm::ivec2 cut = s.carver->gridPointUnder(mid);
    ASSERT_GE(cut.x, 0);
    const float depth = s.carver->depthAt(cut.x, cut.y);
    ASSERT_GT(depth, 0.0f);
    const struct {
        Shape shape;
        float row;
    } steps[] = {{{412, 915}, 0.2f},
                 {{1080, 2400}, 0.3f},
                 {{844, 390}, 0.4f},
                 {{1920, 1080}, 0.6f},
                 {{360, 800}, 0.7f}};
    for (const auto& step : steps) {
        s.resize(step.shape);
        EXPECT_EQ(s.carver->depthAt(cut.x, cut.y), depth) << step.shape.name();
        checkShape(s, step.shape, step.row, false);
    }
}

}  // namespace
