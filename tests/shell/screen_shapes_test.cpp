// The game on screens of other shapes than the reference phone's: taller phones, a tablet, a
// phone turned to landscape (or a wide browser window or desktop window). A screen wider than
// tall takes the landscape arrangement; on every shape the slime stays clear of the keys, and
// every key a player can reach is large enough for a fingertip, apart from the others and off
// the banner's strip. Turning the screen mid-game rearranges it and keeps the game as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ads/ad_manager.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_events.h"
#include "engine/ui/widgets.h"
#include "game/game.h"
#include "game/screen_canvas.h"
#include "shell/game_state.h"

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

bool overlap(glm::vec4 a, glm::vec4 b) {
    return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
}

// The slime's picture on screen: its mesh's vertices through the camera, (x, y, w, h).
glm::vec4 slimeOnScreen(engine::Engine& e) {
    engine::SceneObject* slime = e.FindPath("SlimeToy/Slime");
    engine::Camera* cam = e.mainCamera();
    EXPECT_TRUE(slime && cam);
    if (!slime || !cam) return glm::vec4(0.0f);
    const engine::Mesh* mesh = slime->GetComponent<engine::MeshFilter>()->sharedMesh.get();
    EXPECT_TRUE(mesh && mesh->vertexCount() > 0);
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (const glm::vec3& v : mesh->vertices) {
        glm::vec3 p = cam->WorldToScreenPoint(slime->transform().TransformPoint(v));
        lo = glm::min(lo, glm::vec2(p));
        hi = glm::max(hi, glm::vec2(p));
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

TEST(ScreenShapes, TheSlimeStaysClearOfTheBarsAndTheKeysAndEveryKeyIsOnScreen) {
    for (Shape s : {Shape{1080, 1920}, Shape{1080, 2400}, Shape{1536, 2048}, Shape{1920, 1080},
                    Shape{2400, 1080}, Shape{2532, 1170}, Shape{2048, 1536}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        engine::Engine e;
        buildOn(e, s);
        for (int f = 0; f < 5; ++f)
            e.tick(1.0f / 60);

        const glm::vec4 slime = slimeOnScreen(e);
        const glm::vec4 topBar = rectOf(e, "Canvas/TopBar");
        EXPECT_GE(slime.x, 0.0f);
        EXPECT_LE(slime.x + slime.z, static_cast<float>(s.w));
        EXPECT_LE(slime.y + slime.w, topBar.y) << "the slime reaches under the top bar";
        const std::string band = "SlimeToy/SlimeCanvas/SlimeScrollView";
        for (const std::string& key :
             {std::string("Canvas/TopBar/MenuButton"),
              std::string("Canvas/BottomScroll/OpenButton"), band + "/Viewport",
              band + "/VolumeSlider", band + "/MarbleButton"}) {
            const glm::vec4 r = rectOf(e, key);
            EXPECT_FALSE(overlap(r, slime)) << key << " covers the slime";
            // Whole on screen.
            EXPECT_GE(r.x, -0.5f) << key;
            EXPECT_GE(r.y, -0.5f) << key;
            EXPECT_LE(r.x + r.z, s.w + 0.5f) << key;
            EXPECT_LE(r.y + r.w, s.h + 0.5f) << key;
        }
    }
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

// ---- Keys a finger reaches, at the shapes of phones held either way (sizes in the page's CSS
// pixels times the pixel ratio, as the browser gives the canvas).

struct Phone {
    int w, h;
    float ratio;                      // device pixels per CSS pixel
    engine::Screen::Insets insets{};  // a notch, the home bar
    std::string name() const {
        return std::to_string(w) + "x" + std::to_string(h) + "@" + std::to_string(int(ratio)) +
               (insets.left + insets.bottom + insets.right + insets.top > 0 ? " with insets" : "");
    }
};

// 360x800, 390x844 and 412x915 CSS pixels, and the last two turned; one turned with an
// iPhone's landscape insets (47 CSS pixels at the sides for the notch, 21 at the foot).
const Phone kPhones[] = {{1080, 2400, 3}, {1170, 2532, 3}, {1236, 2745, 3},
                         {2532, 1170, 3}, {2745, 1236, 3}, {2532, 1170, 3, {141, 63, 141, 0}}};

constexpr float kFingertipCss = 44.0f;

bool isOrUnder(const engine::SceneObject* o, const engine::SceneObject* key) {
    for (; o; o = o->parent())
        if (o == key) return true;
    return false;
}

struct Key {
    std::string path;
    glm::vec4 rect;
    engine::SceneObject* object;
};

void collectControls(engine::SceneObject& o, bool underCanvas, std::vector<Key>& out) {
    if (!o.activeInHierarchy()) return;
    if (auto* c = o.GetComponent<engine::Canvas>(); c && c->enabled()) underCanvas = true;
    if (underCanvas) {
        const engine::Component* control = o.GetComponent<engine::Button>();
        if (!control) control = o.GetComponent<engine::Slider>();
        if (auto* rt = o.GetComponent<engine::RectTransform>(); control && rt && control->enabled())
            out.push_back({o.path(), rt->screenRect(), &o});
    }
    for (int i = 0; i < o.childCount(); ++i)
        collectControls(o.child(i), underCanvas, out);
}

// The keys a finger reaches now: active controls whose middle is on the screen and where the
// interface's own hit test finds the key (not a panel over it, nor a key beside it). Backdrops
// that close a panel by a tap anywhere are not keys.
std::vector<Key> reachableKeys(engine::Engine& e) {
    std::vector<Key> all, out;
    for (const auto& root : e.roots())
        collectControls(*root, false, all);
    const float sw = static_cast<float>(e.screen().width),
                sh = static_cast<float>(e.screen().height);
    for (const Key& k : all) {
        if (k.rect.z * k.rect.w > 0.8f * sw * sh) continue;
        glm::vec2 mid(k.rect.x + 0.5f * k.rect.z, k.rect.y + 0.5f * k.rect.w);
        if (mid.x < 0 || mid.y < 0 || mid.x >= sw || mid.y >= sh) continue;
        if (isOrUnder(e.interfaceEvents()->raycast(mid), k.object)) out.push_back(k);
    }
    return out;
}

// Every reachable key: at least a fingertip across its smaller side, inside the safe
// rectangle, off the banner's strip, and apart from every other (a key inside another, as a
// switch's knob, counts as the same key). The keys named in `expected` must be among them.
void checkKeys(engine::Engine& e, const Phone& phone, const std::string& screen,
               const std::vector<std::string>& expected) {
    SCOPED_TRACE(screen);
    const std::vector<Key> keys = reachableKeys(e);
    const engine::Screen::Rect safe = e.screen().safeRect();
    const engine::Screen::Rect banner = game::bannerStrip(e.screen());
    const glm::vec4 strip(banner.x, banner.y, banner.w, banner.h);
    // The shell marks the same strip, for a host that draws its banner itself.
    const glm::vec4 marked = rectOf(e, "Canvas/BannerStrip");
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(marked[i], strip[i], 0.5f) << "the marked banner strip";
    for (const Key& k : keys) {
        const float side = std::min(k.rect.z, k.rect.w) / phone.ratio;
        EXPECT_GE(side, kFingertipCss) << k.path << " is " << k.rect.z / phone.ratio << "x"
                                       << k.rect.w / phone.ratio << " CSS px";
        EXPECT_GE(k.rect.x, safe.x - 0.5f) << k.path;
        EXPECT_GE(k.rect.y, safe.y - 0.5f) << k.path;
        EXPECT_LE(k.rect.x + k.rect.z, safe.x + safe.w + 0.5f) << k.path;
        EXPECT_LE(k.rect.y + k.rect.w, safe.y + safe.h + 0.5f) << k.path;
        EXPECT_FALSE(overlap(k.rect, strip)) << k.path << " lies on the banner's strip";
        for (const Key& other : keys) {
            if (&other >= &k || isOrUnder(k.object, other.object) ||
                isOrUnder(other.object, k.object))
                continue;
            EXPECT_FALSE(overlap(k.rect, other.rect)) << k.path << " overlaps " << other.path;
        }
    }
    for (const std::string& want : expected) {
        bool found = false;
        for (const Key& k : keys)
            found = found || k.path == want;
        EXPECT_TRUE(found) << want << " cannot be reached";
    }
}

void frames(engine::Engine& e, int n) {
    for (int f = 0; f < n; ++f)
        e.tick(1.0f / 60);
}

void click(engine::Engine& e, const std::string& path) {
    engine::SceneObject* o = e.FindPath(path);
    ASSERT_NE(o, nullptr) << path;
    EXPECT_TRUE(o->GetComponent<engine::Button>()->Click()) << path;
}

const std::vector<std::string> kTopBar = {"Canvas/TopBar/MenuButton", "Canvas/TopBar/NextButton",
                                          "Canvas/TopBar/FullscreenButton",
                                          "Canvas/BottomScroll/OpenButton"};

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every screen of the game in turn: each toy, the picker, the menu and the mixer.
void checkEveryScreen(engine::Engine& e, const Phone& phone, bool domestic) {
    const std::string band = "SlimeToy/SlimeCanvas/SlimeScrollView";
    std::vector<std::string> slimeKeys = {band + "/VolumeSlider", band + "/MarbleButton"};
    for (int k = 0; k < 6; ++k)
        slimeKeys.push_back(band + "/Viewport/Content/SlimeButton" + std::to_string(k));
    checkKeys(e, phone, "the slime", plus(kTopBar, slimeKeys));

    click(e, "Canvas/BottomScroll/OpenButton");
    frames(e, 40);
    std::vector<std::string> picker = {"Canvas/BottomScroll/CloseButton"};
    for (const char* card : {"Slime", "Bubbles", "Wrap", "Soap"})
        picker.push_back(std::string("Canvas/BottomScroll/Buttons/") + card);
    checkKeys(e, phone, "the picker open", plus(kTopBar, picker));

    for (const char* toy : {"Bubbles", "Wrap", "Soap"}) {
        click(e, std::string("Canvas/BottomScroll/Buttons/") + toy);
        click(e, "Canvas/BottomScroll/CloseButton");
        frames(e, 40);
        std::vector<std::string> want = kTopBar;
        if (std::string(toy) == "Wrap") want.push_back("WrapBubbles/WrapCanvas/ResetButton");
        checkKeys(e, phone, toy, want);
        click(e, "Canvas/BottomScroll/OpenButton");
        frames(e, 40);
    }
    click(e, "Canvas/BottomScroll/Buttons/Slime");
    click(e, "Canvas/BottomScroll/CloseButton");
    frames(e, 40);

    click(e, "Canvas/TopBar/MenuButton");
    frames(e, 40);
    std::vector<std::string> menu = {"Canvas/Menu/Panel/ResumeButton",
                                     "Canvas/Menu/Panel/SoundsButton",
                                     "Canvas/Menu/Panel/VibrationSwitch"};
    if (domestic)
        menu = plus(menu, {"Canvas/Menu/Panel/MoreButton", "Canvas/Menu/Panel/PrivacyButton"});
    checkKeys(e, phone, "the menu", menu);

    click(e, "Canvas/Menu/Panel/SoundsButton");
    frames(e, 40);
    checkKeys(e, phone, "the mixer",
              {"MixerCanvas/Panel/CloseButton", "MixerCanvas/Panel/ClearButton",
               "MixerCanvas/Panel/TimerButton", "MixerCanvas/Panel/List/Content/Row_0/Lock"});
    // The place kept for the page's Share key: a fingertip each way, in the panel and the safe
    // rectangle, over no key of the game and none of the list's rows.
    const glm::vec4 slot = rectOf(e, "MixerCanvas/Panel/ShareSlot");
    const glm::vec4 panel = rectOf(e, "MixerCanvas/Panel");
    const engine::Screen::Rect safe = e.screen().safeRect();
    EXPECT_GE(std::min(slot.z, slot.w) / phone.ratio, kFingertipCss);
    EXPECT_TRUE(slot.x >= panel.x && slot.y >= panel.y && slot.x + slot.z <= panel.x + panel.z &&
                slot.y + slot.w <= panel.y + panel.w && slot.x >= safe.x &&
                slot.x + slot.z <= safe.x + safe.w && slot.y + slot.w <= safe.y + safe.h)
        << "the Share key's place is out of the panel";
    for (const Key& k : reachableKeys(e))
        EXPECT_FALSE(overlap(k.rect, slot)) << k.path << " lies under the Share key";
    EXPECT_FALSE(overlap(rectOf(e, "MixerCanvas/Panel/List"), slot))
        << "the Share key covers the list";
    click(e, "MixerCanvas/Panel/CloseButton");
    frames(e, 5);
}

TEST(ScreenShapes, EveryKeyTakesAFingertipOnEveryPhoneShape) {
    for (const Phone& phone : kPhones)
        for (const char* locale : {"EN", "CN"}) {
            SCOPED_TRACE(phone.name() + " " + locale);
            engine::Engine e;
            e.screen().insets = phone.insets;
            game::GameSettings settings;
            settings.locale = locale;
            buildOn(e, {phone.w, phone.h}, settings);
            e.screen().insets = phone.insets;  // buildOn sets the size anew
            frames(e, 130);                    // the domestic build's loading cover stands for 2 s
            checkEveryScreen(e, phone, std::string(locale) == "CN");
        }
}

// A first start: the consent panel's key, the only one a finger reaches until it is pressed.
TEST(ScreenShapes, TheConsentKeyTakesAFingertipOnEveryPhoneShape) {
    for (const Phone& phone : kPhones) {
        SCOPED_TRACE(phone.name());
        engine::Engine e;
        engine::UiEvents::install(e);
        e.worker().setInline(true);
        e.screen() = {phone.w, phone.h};
        e.screen().insets = phone.insets;
        game::buildGameScene(e, {});
        frames(e, 5);
        checkKeys(e, phone, "the consent", {"GDPR/Panel/OKButton"});
        const std::vector<Key> keys = reachableKeys(e);
        EXPECT_EQ(keys.size(), 1u) << "a key beside the consent panel's can be reached";
    }
}

// ---- The landscape panels fit what they hold.

// Whether `o` is active and draws something, itself or below it.
bool showsSomething(const engine::SceneObject& o) {
    if (!o.activeSelf()) return false;
    if (o.GetComponent<engine::Image>() || o.GetComponent<engine::Text>()) return true;
    for (int i = 0; i < o.childCount(); ++i)
        if (showsSomething(o.child(i))) return true;
    return false;
}

// The extent of the children of `panel` that show something (x, y, w, h).
glm::vec4 extentOfContent(engine::SceneObject& panel) {
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (int i = 0; i < panel.childCount(); ++i) {
        engine::SceneObject& c = panel.child(i);
        auto* rt = c.GetComponent<engine::RectTransform>();
        if (!rt || !showsSomething(c)) continue;
        const glm::vec4 r = rt->screenRect();
        lo = glm::min(lo, glm::vec2(r.x, r.y));
        hi = glm::max(hi, glm::vec2(r.x + r.z, r.y + r.w));
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool inside(glm::vec4 a, glm::vec4 b) {
    return a.x >= b.x - 0.5f && a.y >= b.y - 0.5f && a.x + a.z <= b.x + b.z + 0.5f &&
           a.y + a.w <= b.y + b.w + 0.5f;
}

// Turned phones, both regions: the menu's panel is filled by what it shows, with no empty
// column (overseas, before an ad card comes, it has one column of keys); the card's coming
// widens it to two columns with the card inside, and its going closes it up again.
TEST(ScreenShapes, TheLandscapeMenuIsFilledByWhatItShows) {
    for (const Phone& phone : {kPhones[3], kPhones[4], kPhones[5]})
        for (const char* locale : {"EN", "CN"}) {
            SCOPED_TRACE(phone.name() + " " + locale);
            engine::Engine e;
            game::GameSettings settings;
            settings.locale = locale;
            buildOn(e, {phone.w, phone.h}, settings);
            e.screen().insets = phone.insets;
            frames(e, 130);
            // A host that gives ads: the card's view stands open with the menu.
            ASSERT_NE(ads::ADManager::_instance, nullptr);
            ads::ADManager::_instance->ggtype = 1;
            click(e, "Canvas/TopBar/MenuButton");
            frames(e, 40);
            engine::SceneObject* panel = e.FindPath("Canvas/Menu/Panel");
            ASSERT_TRUE(e.FindPath("Canvas/Menu/Panel/NativeAd")->activeSelf());
            engine::SceneObject* card = e.FindPath("Canvas/Menu/Panel/NativeAd/Ad");
            ASSERT_TRUE(panel && card);
            ASSERT_FALSE(card->activeSelf()) << "no ad has come";
            auto filled = [&](const std::string& what) {
                SCOPED_TRACE(what);
                const glm::vec4 p = rectOf(e, "Canvas/Menu/Panel"), c = extentOfContent(*panel);
                EXPECT_GE(c.z, 0.8f * p.z)
                    << "an empty column: the keys span " << c.z << " of " << p.z << " px";
                EXPECT_GE(c.w, 0.7f * p.w) << "empty below the keys: " << c.w << " of " << p.w;
                EXPECT_TRUE(inside(c, p)) << "the keys run out of the panel";
                return p;
            };
            const glm::vec4 before = filled("before the ad");
            card->SetActive(true);  // an ad's picture has come
            frames(e, 1);
            const glm::vec4 with = filled("with the ad");
            EXPECT_TRUE(inside(rectOf(e, "Canvas/Menu/Panel/NativeAd"), with));
            if (std::string(locale) == "EN") {
                EXPECT_GT(with.z, 1.5f * before.z) << "the card found no second column";
            }
            card->SetActive(false);
            frames(e, 1);
            const glm::vec4 after = filled("after the ad");
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(after[i], before[i], 0.5f);
            checkKeys(e, phone, "the menu after the ad", {"Canvas/Menu/Panel/SoundsButton"});
        }
}

// Turned phones: the mixer's row of mixes shows the built-in mixes and Save whole, without
// scrolling, inside the panel.
TEST(ScreenShapes, TheLandscapeMixersMixesFitTheirRow) {
    for (const Phone& phone : {kPhones[3], kPhones[4], kPhones[5]}) {
        SCOPED_TRACE(phone.name());
        engine::Engine e;
        buildOn(e, {phone.w, phone.h});
        e.screen().insets = phone.insets;
        frames(e, 5);
        click(e, "Canvas/TopBar/MenuButton");
        frames(e, 40);
        click(e, "Canvas/Menu/Panel/SoundsButton");
        frames(e, 40);
        const glm::vec4 row = rectOf(e, "MixerCanvas/Panel/Mixes");
        const glm::vec4 content = rectOf(e, "MixerCanvas/Panel/Mixes/Content");
        EXPECT_LE(content.z, row.z + 0.5f) << "the row scrolls";
        EXPECT_TRUE(inside(row, rectOf(e, "MixerCanvas/Panel")));
        std::vector<std::string> keys = {"MixerCanvas/Panel/Mixes/Content/SaveButton"};
        for (int k = 0; k < 4; ++k)
            keys.push_back("MixerCanvas/Panel/Mixes/Content/Preset_" + std::to_string(k));
        for (const std::string& key : keys)
            EXPECT_TRUE(inside(rectOf(e, key), row)) << key << " is cut off";
        checkKeys(e, phone, "the mixer", keys);
    }
}

// ---- The insets: what the interface draws keeps to the safe rectangle, at rest.

// The part of `a` inside `b` (zero size when they do not meet).
glm::vec4 meet(glm::vec4 a, glm::vec4 b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.z, b.x + b.z), y1 = std::min(a.y + a.w, b.y + b.w);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Every image and label drawn under the game's canvases whose visible part (inside the screen
// and the scroll views around it) reaches into an inset: their paths.
void drawnInInsets(engine::SceneObject& o, bool underCanvas, glm::vec4 clip, glm::vec4 safe,
                   std::vector<std::string>& out) {
    if (!o.activeInHierarchy()) return;
    auto* rt = o.GetComponent<engine::RectTransform>();
    if (auto* c = o.GetComponent<engine::Canvas>(); c && c->enabled()) underCanvas = true;
    if (underCanvas && rt && !o.GetComponent<engine::Canvas>()) {
        const glm::vec4 r = rt->screenRect();
        const auto* image = o.GetComponent<engine::Image>();
        const auto* text = o.GetComponent<engine::Text>();
        const bool drawn = (image && image->enabled() && image->color.a > 0.0f) ||
                           (text && text->enabled() && !text->text.empty() && text->color.a > 0.0f);
        const glm::vec4 seen = meet(r, clip);
        if (drawn && seen.z > 0.5f && seen.w > 0.5f) {
            const glm::vec4 inside = meet(seen, safe);
            if (inside.z < seen.z - 0.5f || inside.w < seen.w - 0.5f) out.push_back(o.path());
        }
        if (auto* sr = o.GetComponent<engine::ScrollRect>(); sr && sr->clipContent)
            clip = meet(clip, r);
    }
    for (int i = 0; i < o.childCount(); ++i)
        drawnInInsets(o.child(i), underCanvas, clip, safe, out);
}

void checkNothingInInsets(engine::Engine& e, const std::string& screen) {
    SCOPED_TRACE(screen);
    const engine::Screen::Rect s = e.screen().safeRect();
    const glm::vec4 whole(0, 0, e.screen().width, e.screen().height), safe(s.x, s.y, s.w, s.h);
    std::vector<std::string> found;
    for (const auto& root : e.roots())
        drawnInInsets(*root, false, whole, safe, found);
    for (const std::string& path : found)
        ADD_FAILURE() << path << " shows in an inset";
}

// Phones with a notch and a home bar, either way round: at rest, with a panel open or all
// closed, nothing of the interface shows in their insets (the closed picker's sheet under the
// banner, the closed menu beside the screen's left edge).
TEST(ScreenShapes, NothingOfTheInterfaceShowsInTheInsetsAtRest) {
    const Phone phones[] = {{2532, 1170, 3, {141, 63, 141, 0}}, {1170, 2532, 3, {0, 102, 0, 141}}};
    for (const Phone& phone : phones)
        for (const char* locale : {"EN", "CN"}) {
            SCOPED_TRACE(phone.name() + " " + locale);
            engine::Engine e;
            game::GameSettings settings;
            settings.locale = locale;
            buildOn(e, {phone.w, phone.h}, settings);
            e.screen().insets = phone.insets;
            frames(e, 130);
            checkNothingInInsets(e, "the slime");
            click(e, "Canvas/BottomScroll/OpenButton");
            frames(e, 40);
            checkNothingInInsets(e, "the picker open");
            click(e, "Canvas/BottomScroll/CloseButton");
            frames(e, 40);
            click(e, "Canvas/TopBar/MenuButton");
            frames(e, 40);
            checkNothingInInsets(e, "the menu");
            click(e, "Canvas/Menu/Panel/SoundsButton");
            frames(e, 40);
            checkNothingInInsets(e, "the mixer");
            click(e, "MixerCanvas/Panel/CloseButton");
            frames(e, 40);
            checkNothingInInsets(e, "all closed again");
        }
}

// A phone turned in the middle of play, and back: the toy, the open panel and the game's
// state stay as they were; the keys take their places for the new shape at once.
TEST(ScreenShapes, TurningThePhoneRearrangesTheScreenAndKeepsTheGame) {
    const Phone upright{1170, 2532, 3}, turned{2532, 1170, 3};
    engine::Engine e;
    buildOn(e, {upright.w, upright.h});
    frames(e, 5);
    click(e, "Canvas/BottomScroll/OpenButton");
    frames(e, 40);
    click(e, "Canvas/BottomScroll/Buttons/Wrap");
    frames(e, 5);
    const glm::vec4 tabUpright = rectOf(e, "Canvas/BottomScroll/OpenButton");

    e.screen() = {turned.w, turned.h};
    frames(e, 1);
    EXPECT_TRUE(e.FindPath("WrapBubbles")->activeSelf()) << "the toy changed";
    EXPECT_FALSE(e.FindPath("SlimeToy/Slime")->activeSelf());
    // The picker is still open, its tab now at the left of its top strip.
    const glm::vec4 tab = rectOf(e, "Canvas/BottomScroll/OpenButton");
    const glm::vec4 sheet = rectOf(e, "Canvas/BottomScroll");
    EXPECT_LT(tab.x + tab.z, 0.25f * turned.w);
    EXPECT_GT(tab.y, sheet.y + 0.5f * sheet.w) << "the tab is not on the sheet's top strip";
    EXPECT_LE(tab.y + tab.w, sheet.y + sheet.w + 0.5f);
    EXPECT_GE(sheet.y, -0.5f) << "the open sheet is not up";
    EXPECT_NE(tab.x, tabUpright.x);
    checkKeys(
        e, turned, "turned, the picker open",
        plus(kTopBar, {"Canvas/BottomScroll/Buttons/Slime", "Canvas/BottomScroll/Buttons/Soap"}));

    // Closed and the mixer opened in landscape, then turned back upright.
    click(e, "Canvas/BottomScroll/CloseButton");
    click(e, "Canvas/TopBar/MenuButton");
    frames(e, 40);
    click(e, "Canvas/Menu/Panel/SoundsButton");
    frames(e, 40);
    checkKeys(e, turned, "turned, the mixer", {"MixerCanvas/Panel/ClearButton"});
    e.screen() = {upright.w, upright.h};
    frames(e, 1);
    EXPECT_TRUE(e.FindPath("MixerCanvas")->activeSelf()) << "the mixer closed";
    EXPECT_EQ(shell::gameState, shell::GameState::MENU);
    EXPECT_TRUE(e.FindPath("WrapBubbles")->activeSelf());
    const glm::vec4 panel = rectOf(e, "MixerCanvas/Panel");
    EXPECT_GT(panel.w, panel.z) << "the mixer kept its landscape shape";
    checkKeys(e, upright, "upright again, the mixer",
              {"MixerCanvas/Panel/ClearButton", "MixerCanvas/Panel/TimerButton"});
    click(e, "MixerCanvas/Panel/CloseButton");
    frames(e, 40);
    // The picker closed in landscape stays closed upright: only its tab shows, over the banner.
    const glm::vec4 closed = rectOf(e, "Canvas/BottomScroll");
    EXPECT_LE(closed.y + closed.w, 0.5f);
    checkKeys(e, upright, "upright again, the wrap",
              plus(kTopBar, {"WrapBubbles/WrapCanvas/ResetButton"}));
}

}  // namespace
