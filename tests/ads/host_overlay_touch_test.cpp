// The simulated host's overlays take the touches over them, as on a phone: a full-screen ad or
// a dialog takes every touch while it is up (even one already down when it appears), the banner
// the touches on its strip, a toast none. What is under them sees nothing of those touches.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/physics2d/collider2d.h"
#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_events.h"
#include "engine/ui/widgets.h"
#include "game/screen_canvas.h"
#include "platform/host/desktop_host.h"

namespace {

// A toy stand-in: counts 2D pointer entries on its collider and the frames in which the scene
// input still holds a finger.
class Toy : public engine::Behaviour<Toy> {
  public:
    static constexpr const char* kTypeName = "Toy";
    int enters = 0;
    int heldFrames = 0;
    int ups = 0;
    void OnPointerEnter() override { ++enters; }
    void Update() override {
        const engine::Input& in = engine().sceneInput();
        heldFrames += in.touchCount() > 0 || in.mouseHeld;
        ups += in.mouseUpThisFrame;
    }
};

struct OverlayWorld {
    engine::Engine e;
    std::unique_ptr<platform::DesktopHost> host;
    Toy* toy = nullptr;

    OverlayWorld() {
        engine::UiEvents::install(e);
        host = std::make_unique<platform::DesktopHost>(e, platform::HostSettings{1, 2});
        e.setHost(host.get());
        e.LoadScene([&](engine::Engine& en) {
            auto& cam = en.CreateObject("Main Camera");
            cam.setTag("MainCamera");
            cam.transform().setLocalPosition({0, 0, -15});
            cam.AddComponent<engine::Camera>();
            // A sheet over the whole screen.
            auto& sheet = en.CreateObject("Sheet");
            sheet.AddComponent<engine::BoxCollider2D>()->size = {20.0f, 20.0f};
            toy = sheet.AddComponent<Toy>();
        });
        // The mouse rests off the screen until a finger moves it.
        e.input().mousePosition = {-5000.0f, -5000.0f};
        frame();
    }
    void show(const std::string& method) { host->callStatic("AndroidHost", method, {}); }
    void frame(std::vector<engine::Touch> touches = {}) {
        engine::Input& in = e.input();
        in.touches = touches;
        bool held = !touches.empty();
        in.mouseUpThisFrame = in.mouseHeld && !held;
        in.mouseDownThisFrame = held && !in.mouseHeld;
        in.mouseHeld = held;
        if (held) in.mousePosition = touches.front().position;
        host->advance(1.0 / 60.0);
        host->deliverInbound(e);
        e.tick(1.0f / 60.0f);
    }
};

TEST(HostOverlayTouches, EachOverlayTakesTheTouchesOverItAndOnlyThose) {
    struct Case {
        const char* what;
        const char* method;  // what the ad manager asked the host (empty: nothing)
        glm::vec2 at;        // where the finger lands
        bool reachesToy;
    };
    const Case cases[] = {
        {"nothing shown", "", {540, 960}, true},
        {"an interstitial, on its card", "showInsert", {540, 960}, false},
        {"an interstitial, on the dim around the card", "showInsert", {30, 1800}, false},
        {"a full-screen video", "FullScreenVideo", {100, 100}, false},
        {"a rewarded video", "showVideo", {540, 1500}, false},
        {"a dialog", "more", {50, 50}, false},
        {"the banner, on its strip", "showBanner", {540, 80}, false},
        {"the banner, above it", "showBanner", {540, 960}, true},
        {"a toast, on it", "androidToast", {540, 360}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OverlayWorld w;
        if (*c.method) w.show(c.method);
        for (int i = 0; i < 5; ++i)
            w.frame({{0, c.at + glm::vec2(10.0f * static_cast<float>(i), 0.0f)}});
        w.frame();
        EXPECT_EQ(w.toy->enters > 0, c.reachesToy);
        EXPECT_EQ(w.toy->heldFrames, c.reachesToy ? 5 : 0);
    }
}

TEST(HostOverlayTouches, AnInterstitialThatComesUpMidTouchLiftsTheFingerForTheToys) {
    OverlayWorld w;
    for (int i = 0; i < 3; ++i)
        w.frame({{0, {540, 960}}});
    ASSERT_EQ(w.toy->heldFrames, 3);
    ASSERT_EQ(w.toy->ups, 0);
    w.show("showInsert");
    for (int i = 0; i < 3; ++i)
        w.frame({{0, {540, 960}}});
    EXPECT_EQ(w.toy->heldFrames, 3);  // not one frame more
    EXPECT_EQ(w.toy->ups, 1);         // the toys saw it lift
    // Closed while the finger stays down: the touch stays the ad's until it lifts.
    w.host->closeInterstitial();
    for (int i = 0; i < 3; ++i)
        w.frame({{0, {540, 960}}});
    EXPECT_EQ(w.toy->heldFrames, 3);
    w.frame();
    w.frame({{1, {540, 960}}});
    EXPECT_EQ(w.toy->heldFrames, 4);  // a new touch is the toy's again
}

}  // namespace

namespace {

// The overlays keep to the screen on every shape of it: each card whole on the screen, and the
// banner exactly in the strip the game leaves it, portrait or landscape (on a landscape window
// it used to cover the toys' bottom row and the "Toys" tab, and the interstitial ran off the
// top).
TEST(HostOverlayLayout, EveryPartStaysOnTheScreenAndTheBannerInItsStrip) {
    for (glm::ivec2 size :
         {glm::ivec2(1080, 1920), glm::ivec2(480, 800), glm::ivec2(1920, 1080),
          glm::ivec2(2400, 1080), glm::ivec2(1080, 1080), glm::ivec2(2532, 1170)}) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        engine::Engine e;
        e.screen() = {size.x, size.y};
        platform::DesktopHost host(e, platform::HostSettings{1, 2});
        e.tick(0.0f);
        const glm::vec2 screen(size);
        for (const char* path :
             {"HostOverlay/Banner", "HostOverlay/Interstitial/Panel", "HostOverlay/Message/Panel",
              "HostOverlay/Native", "HostOverlay/Toast"}) {
            engine::SceneObject* o = e.FindPath(path);
            ASSERT_TRUE(o) << path;
            glm::vec4 r = o->GetComponent<engine::RectTransform>()->screenRect();
            EXPECT_GE(r.x, -0.5f) << path;
            EXPECT_GE(r.y, -0.5f) << path;
            EXPECT_LE(r.x + r.z, screen.x + 0.5f) << path;
            EXPECT_LE(r.y + r.w, screen.y + 0.5f) << path;
        }
        glm::vec4 banner =
            e.FindPath("HostOverlay/Banner")->GetComponent<engine::RectTransform>()->screenRect();
        const engine::Screen::Rect strip = game::bannerStrip(e.screen());
        EXPECT_NEAR(banner.x, strip.x, 0.5f);
        EXPECT_NEAR(banner.y, strip.y, 0.5f);
        EXPECT_NEAR(banner.z, strip.w, 0.5f);
        EXPECT_NEAR(banner.w, strip.h, 0.5f);
    }
}

// The host and its overlay may go in either order: the window's host outlives the engine, a
// test's engine may outlive its host. A key of the overlay whose host is gone does nothing, and
// a host that outlives the engine does not reach into it as it goes.
TEST(HostOverlayLifetime, EitherSideMayGoFirst) {
    for (bool hostGoesFirst : {false, true}) {
        SCOPED_TRACE(hostGoesFirst ? "host first" : "host kept");
        auto e = std::make_unique<engine::Engine>();
        auto host = std::make_unique<platform::DesktopHost>(*e, platform::HostSettings{1, 2});
        e->tick(0.0f);
        engine::SceneObject* card = e->FindPath("HostOverlay/Interstitial");
        ASSERT_TRUE(card);
        card->SetActive(true);
        auto* close =
            e->FindPath("HostOverlay/Interstitial/Panel/Close")->GetComponent<engine::Button>();
        ASSERT_TRUE(close);
        if (hostGoesFirst) host.reset();
        EXPECT_TRUE(close->Click());
        // The host closes its card; without a host the click reaches nothing.
        EXPECT_EQ(card->activeSelf(), hostGoesFirst);
        e->tick(1.0f / 60.0f);
        // The engine goes, then the host if it is still there (under the address sanitizer a
        // host that read the freed engine as it went would fail here).
        e.reset();
        host.reset();
    }
}

}  // namespace
