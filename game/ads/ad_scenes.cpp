#include "game/ads/ad_scenes.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "ads/ad_manager.h"
#include "ads/ad_test_panel.h"
#include "ads/native_selfad.h"
#include "ads/placement_components.h"
#include "engine/net/downloads.h"
#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "game/language/language_scene.h"
#include "game/screen_canvas.h"
#include "game/screen_layout.h"
#include "game/shell/shell_pictures.h"
#include "game/shell/shell_scene.h"
#include "game/toy_table.h"

namespace game {

namespace {

// The shell's palette: plum panels, slime-pink keys, white ink; the ad card in a neutral
// white, as the ad network's content is not the game's.
const glm::vec4 kKey{0.98f, 0.47f, 0.70f, 1.0f};
const glm::vec4 kQuietKey{0.42f, 0.31f, 0.55f, 1.0f};
const glm::vec4 kPanel{0.17f, 0.11f, 0.23f, 0.97f};
const glm::vec4 kDim{0.05f, 0.02f, 0.08f, 0.70f};
const glm::vec4 kWhite{1.0f};
const glm::vec4 kCardBack{0.93f, 0.93f, 0.95f, 1.0f};
const glm::vec4 kBadge{0.98f, 0.76f, 0.18f, 1.0f};
const glm::vec4 kInk{0.1f, 0.1f, 0.1f, 1.0f};

engine::SceneObject& rect(engine::Engine& e, const std::string& name, engine::SceneObject* parent,
                          glm::vec2 pos, glm::vec2 size, glm::vec2 anchor = {0.5f, 0.5f}) {
    return engine::uiRect(e, name, parent, anchor, anchor, {0.5f, 0.5f}, pos, size);
}

engine::Text& caption(engine::Engine& e, engine::SceneObject* parent, const std::string& text,
                      int size, glm::vec4 color = kWhite) {
    engine::SceneObject& o =
        engine::uiRect(e, "Caption", parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-16, 0});
    auto* t = o.AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    return *t;
}

engine::Image& plate(engine::SceneObject& o, glm::vec4 color, engine::SpriteRef sprite) {
    auto* im = o.AddComponent<engine::Image>();
    im->color = color;
    im->sprite = std::move(sprite);
    im->type = engine::Image::Type::Sliced;
    return *im;
}

engine::Button& key(engine::Engine& e, const std::string& name, engine::SceneObject* parent,
                    glm::vec2 pos, glm::vec2 size, const std::string& text,
                    std::function<void()> onClick, glm::vec4 color = kKey, int fontSize = 40) {
    static const engine::SpriteRef look = makeButtonSprite();
    engine::SceneObject& o = rect(e, name, parent, pos, size);
    plate(o, color, look);
    caption(e, &o, text, fontSize);
    auto* b = o.AddComponent<engine::Button>();
    if (onClick) b->addListener(std::move(onClick));
    return *b;
}

// A click bound to a component by id: a click after the component is gone does nothing.
template <class T>
std::function<void()> call(engine::Engine& e, uint64_t id, void (T::*fn)()) {
    return [&e, id, fn] {
        if (auto* c = dynamic_cast<T*>(e.componentById(id))) (c->*fn)();
    };
}

std::function<void()> setActive(engine::Engine& e, uint64_t objectId, bool on) {
    return [&e, objectId, on] {
        if (engine::SceneObject* o = e.objectById(objectId)) o->SetActive(on);
    };
}

// Keeps the menu's native ad view active exactly while the menu stands open: it is activated
// once the menu has slid in (so the view measures where it really is) and deactivated as
// soon as the menu moves away, whichever key or message moved it.
class MenuAdSlot : public engine::Behaviour<MenuAdSlot> {
  public:
    static constexpr const char* kTypeName = "MenuAdSlot";
    engine::RectTransform* menu = nullptr;
    engine::SceneObject* view = nullptr;
    void Update() override {
        if (!menu || !view) return;
        // Open: slid all the way in (the menu slides by its anchors, one screen width).
        bool open = menu->anchorMin.x == 0.0f && menu->anchoredPosition == glm::vec2(0.0f);
        if (view->activeSelf() != open) view->SetActive(open);
    }
    void remapReferences(const engine::CloneMap& map) override {
        map.remap(menu);
        map.remap(view);
    }
};

}  // namespace

ads::Native_Selfad& buildNativeAdCard(engine::Engine& e, engine::SceneObject* parent,
                                      const std::string& name, glm::vec2 pos,
                                      const std::string& posid) {
    static const engine::SpriteRef pill = makeButtonSprite();
    // The view: a frame the size of the ad area, so the layout holds its place while hidden.
    engine::SceneObject& view = rect(e, name, parent, pos, {800, 470});
    auto* ad = view.AddComponent<ads::Native_Selfad>();
    ad->posid = posid;
    ad->btnbgname = "native_btn";

    // The ad area: the main picture fills it.
    engine::SceneObject& area = rect(e, "Ad", &view, {0, 0}, {800, 450});
    auto* picture = area.AddComponent<engine::Image>();
    picture->color = kCardBack;
    ad->bg = picture;

    engine::SceneObject& tag = rect(e, "AdTag", &area, {-356, 196}, {72, 42});
    plate(tag, kBadge, pill).raycastTarget = false;
    caption(e, &tag, "Ad", 28, kInk);

    engine::SceneObject& logo = rect(e, "Logo", &area, {330, 190}, {120, 56});
    auto* logoImage = logo.AddComponent<engine::Image>();
    // A clear picture until the network's logo arrives.
    static const engine::SpriteRef clear = [] {
        auto tex = std::make_shared<engine::Texture>();
        tex->name = "clear";
        tex->width = tex->height = 1;
        tex->rgba = {0, 0, 0, 0};
        return engine::spriteFromTexture(tex);
    }();
    logoImage->sprite = clear;
    logoImage->preserveAspect = true;
    logoImage->raycastTarget = false;
    ad->logo = logoImage;

    // The click key; its picture comes from the packaged raw files before each request.
    engine::SceneObject& btn = rect(e, "Button", &area, {230, -150}, {300, kMinKey});
    auto* btnImage = btn.AddComponent<engine::Image>();
    btnImage->color = kWhite;  // the packaged picture is the key's colour
    engine::Text& text = caption(e, &btn, "", 38);
    ad->adtext = &text;
    ad->clickBtn = &btn;
    btn.AddComponent<engine::Button>()->addListener(
        call(e, ad->id(), &ads::Native_Selfad::onAdClick));
    return *ad;
}

void placeAdsInMenu(engine::Engine& e, const ShellScene& shell) {
    static const engine::SpriteRef panelLook = makePanelSprite(40);
    engine::SceneObject* canvas = shell.canvas;
    engine::SceneObject* panel = canvas ? canvas->Find("Menu/Panel") : nullptr;
    if (!panel) return;
    // The menu panel grows to hold the ad keys and the native card: the title and the slime
    // at its top, Resume, the region's keys, then the card.
    panel->GetComponent<engine::RectTransform>()->sizeDelta = {900, 1560};
    for (int i = 0; i < panel->childCount(); ++i) {
        engine::SceneObject& c = panel->child(i);
        auto* rt = c.GetComponent<engine::RectTransform>();
        if (!rt) continue;
        if (c.name() == "Icon") {
            rt->anchoredPosition = {0, 500};
            rt->sizeDelta = {180, 180};
        } else if (c.name() == "ResumeButton") {
            rt->anchoredPosition = {0, 300};
        }
    }

    // The domestic keys: more games (with `hasMore`, not in an application) and the privacy
    // policy; overseas they hide themselves.
    engine::Button& moreKey =
        key(e, "MoreButton", panel, {-205, 130}, {390, 120}, "More games", {}, kQuietKey);
    auto* more = moreKey.object().AddComponent<ads::MoreScript>();
    moreKey.addListener(call(e, more->id(), &ads::MoreScript::clickMore));
    engine::Button& privacyKey =
        key(e, "PrivacyButton", panel, {205, 130}, {390, 120}, "Privacy policy", {}, kQuietKey);
    auto* privacy = privacyKey.object().AddComponent<ads::YszcScripte>();
    privacyKey.addListener(call(e, privacy->id(), &ads::YszcScripte::clickMore));

    // The daily game-center gift: a key while today's gift is open, and its dialog.
    engine::SceneObject& dialog =
        engine::uiRect(e, "GameCenterDialog", canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    dialog.AddComponent<engine::Image>()->color = kDim;
    engine::SceneObject& box = rect(e, "Panel", &dialog, {0, 0}, {860, 620});
    plate(box, kPanel, panelLook);
    engine::SceneObject& message = rect(e, "Message", &box, {0, 140}, {760, 220});
    auto* messageText = message.AddComponent<engine::Text>();
    messageText->text = "Open the game center once a day for a gift";
    messageText->fontSize = 44;
    messageText->color = kWhite;
    engine::Button& enter =
        key(e, "EnterButton", &box, {0, -60}, {460, kMinKey}, "Game center", {});
    key(e, "CloseButton", &box, {0, -220}, {300, kMinKey}, "Close",
        setActive(e, dialog.id(), false), kQuietKey, 36);

    engine::SceneObject& row = rect(e, "GameCenterRow", panel, {0, -20}, {800, 120});
    engine::Button& gift =
        key(e, "GameCenterButton", &row, {0, 0}, {800, 120}, "Daily gift: game center", {});
    auto* vivo = row.AddComponent<ads::VivoScript>();
    vivo->gamecenterLayer = &dialog;
    vivo->btn1 = &gift.object();
    vivo->btn2 = &enter.object();
    gift.addListener(call(e, vivo->id(), &ads::VivoScript::clickbtn));
    enter.addListener(call(e, vivo->id(), &ads::VivoScript::open));
    dialog.SetActive(false);

    // The native ad card: requested each time the menu has opened. Without ads it takes
    // itself away.
    ads::Native_Selfad& card = buildNativeAdCard(e, panel, "NativeAd", {0, -450}, "menu");
    card.object().AddComponent<ads::ADGGType>();
    card.object().SetActive(false);
    auto* slot = e.CreateObject("MenuAdSlot").AddComponent<MenuAdSlot>();
    slot->menu = panel->parent()->GetComponent<engine::RectTransform>();
    slot->view = &card.object();

    // The domestic build's age badge beside the menu key (tapped: the age notice), and with
    // it, once per run, the loading cover.
    engine::SceneObject& cover =
        engine::uiRect(e, "LoadingCover", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    game::addScreenCanvas(cover, 50);
    cover.AddComponent<engine::Image>()->color = glm::vec4(0.17f, 0.11f, 0.23f, 1.0f);
    engine::SceneObject& coverText = rect(e, "Title", &cover, {0, 80}, {900, 200});
    auto* title = coverText.AddComponent<engine::Text>();
    title->text = kGameNameChinese;
    title->fontSize = 96;
    title->color = kKey;
    engine::SceneObject& coverHint = rect(e, "Hint", &cover, {0, -120}, {900, 100});
    auto* hint = coverHint.AddComponent<engine::Text>();
    hint->text = "加载中…";
    hint->fontSize = 52;
    hint->color = kWhite;
    cover.AddComponent<ads::loadingEnable>();
    cover.SetActive(false);

    if (engine::SceneObject* top = canvas->Find("TopBar")) {
        engine::Button& badge =
            key(e, "AgeBadge", top, {280, 0}, {kMinKey, kMinKey}, "8+", {}, kBadge, 44);
        badge.object().Find("Caption")->GetComponent<engine::Text>()->color = kInk;
        badge.object().GetComponent<engine::RectTransform>()->anchorMin = {0, 0.5f};
        badge.object().GetComponent<engine::RectTransform>()->anchorMax = {0, 0.5f};
        badge.addListener([&e] {
            if (ads::ADManager* ad = ads::ADManager::_instance)
                ad->showslts(8, "本游戏适合8岁以上的玩家");
        });
        badge.object().AddComponent<ads::guoneishow>()->loading = &cover;
    }
    // The gift row is for the domestic stores' game center too; the first of the two to start
    // shows the cover.
    row.AddComponent<ads::guoneishow>()->loading = &cover;
}

void placeToyInterstitials(const ToyGroups& groups) {
    // Added after the scene woke, while these groups are hidden: only a switch to them counts.
    for (const Toy& toy : toyTable())
        if (engine::SceneObject* g = groups.*(toy.group); g && toy.interstitial)
            g->AddComponent<ads::InertEnable>()->isdelay = true;
}

void buildAdTestScene(engine::Engine& engine, const std::string& locale) {
    engine.LoadScene([&](engine::Engine& e) {
        auto& cam = e.CreateObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setLocalPosition({0.0f, 0.0f, -15.0f});
        cam.AddComponent<engine::Camera>();

        buildAdManager(e, [&](ads::ADManager& a) {
            a.Locale_area = ads::parseRegion(locale).value_or(ads::gnhw::EN);
            a.hasMore = true;
        });

        engine::SceneObject& canvas =
            engine::uiRect(e, "Canvas", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        game::addScreenCanvas(canvas, 10);
        canvas.AddComponent<engine::Image>()->color = glm::vec4(0.12f, 0.08f, 0.17f, 1.0f);
        auto* demo = canvas.AddComponent<ads::Demo>();
        const uint64_t id = demo->id();

        // The title keeps to the left of the top edge: the ad layer's badge has its right.
        engine::SceneObject& title =
            engine::uiRect(e, "Title", &canvas, {0, 1}, {0, 1}, {0, 1}, {40, -30}, {600, 110});
        auto* t = title.AddComponent<engine::Text>();
        t->text = "Ad test panel";
        t->fontSize = 64;
        t->color = kWhite;
        t->alignment = engine::Text::Align::Left;

        engine::SceneObject& menu =
            engine::uiRect(e, "Menu", &canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        engine::SceneObject& keys = engine::uiRect(e, "Keys", &menu, {0.5f, 1}, {0.5f, 1},
                                                   {0.5f, 1}, {0, -200}, {1040, 1040});
        auto* layout = e.CreateObject("ScreenLayout").AddComponent<game::ScreenLayout>();
        struct Op {
            const char* name;
            void (ads::Demo::*fn)();
        };
        static const std::array<Op, 19> ops = {{
            {"showInsert", &ads::Demo::showInsert},
            {"showInsertid", nullptr},
            {"showInsertSize", &ads::Demo::showInsertSize},
            {"showInsertVideo", &ads::Demo::showInsertVideo},
            {"showVideo", &ads::Demo::showVideo},
            {"showBanner", &ads::Demo::showBanner},
            {"hideBanner", &ads::Demo::hideBanner},
            {"showNative", &ads::Demo::showNative},
            {"hidNative", &ads::Demo::hidNative},
            {"showNativeImg", &ads::Demo::showNativeImg},
            {"nativeImageBtnClicked", &ads::Demo::nativeImageBtnClicked},
            {"onEvent", &ads::Demo::onEvent},
            {"adaction", &ads::Demo::adaction},
            {"haoping", &ads::Demo::haoping},
            {"slts", &ads::Demo::slts},
            {"more", &ads::Demo::more},
            {"yszc", &ads::Demo::yszc},
            {"exitgame", &ads::Demo::exitgame},
            {"enterGameCenter", &ads::Demo::enterGameCenter},
        }};
        // Keys a fingertip high, each labelled with its operation, top to bottom: on a
        // portrait screen three columns over the native ad view; on a landscape one four
        // columns at the left, the view beside them at the right.
        constexpr float kW = 330, kH = kMinKey, kGapX = 25, kGapY = 10;
        constexpr float kWideW = 240, kWideGapX = 16, kWideGapY = 12;
        layout->place(keys,
                      game::Placement::at({0, 1}, {40, -150},
                                          {4 * kWideW + 3 * kWideGapX, 5 * kH + 4 * kWideGapY}));
        for (size_t i = 0; i < ops.size(); ++i) {
            const float col = static_cast<float>(i % 3), row = static_cast<float>(i / 3);
            glm::vec2 pos{(col - 1.0f) * (kW + kGapX), -kH * 0.5f - row * (kH + kGapY)};
            const float wideCol = static_cast<float>(i % 4), wideRow = static_cast<float>(i / 4);
            const glm::vec2 widePos{(wideCol - 1.5f) * (kWideW + kWideGapX),
                                    -kH * 0.5f - wideRow * (kH + kWideGapY)};
            std::function<void()> click;
            if (ops[i].fn)
                click = call(e, id, ops[i].fn);
            else
                click = [&e, id] {
                    if (auto* d = dynamic_cast<ads::Demo*>(e.componentById(id)))
                        d->showInsertid("test_insert");
                };
            engine::Button& b = key(e, ops[i].name, &keys, pos, {kW, kH}, ops[i].name,
                                    std::move(click), i % 2 ? kQuietKey : kKey, 30);
            auto* rt = b.object().GetComponent<engine::RectTransform>();
            rt->anchorMin = rt->anchorMax = {0.5f, 1.0f};
            layout->place(b.object(),
                          game::Placement::centred({0.5f, 1.0f}, widePos, {kWideW, kH}));
        }

        // The native ad view that "showNativeImg" brings up, below the keys.
        engine::SceneObject& nativeImg = engine::uiRect(e, "NativeImg", &canvas, {0.5f, 0},
                                                        {0.5f, 0}, {0.5f, 0}, {0, 175}, {820, 500});
        buildNativeAdCard(e, &nativeImg, "NativeAd", {0, 0}, "test");
        layout->place(nativeImg, game::Placement::centred({1, 0.5f}, {-430, 60}, {820, 500}));
        layout->arrange();
        nativeImg.SetActive(false);
        demo->menu = &menu;
        demo->nativeImg = &nativeImg;
        game::buildLanguageManager(e, false);
        game::bindAdTestLanguage(e);
    });
}

}  // namespace game
