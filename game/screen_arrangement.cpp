#include "game/screen_arrangement.h"

#include <cmath>
#include <string>

#include <glm/trigonometric.hpp>

#include "engine/anim/animator.h"
#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"
#include "game/screen_canvas.h"
#include "game/screen_layout.h"
#include "game/slime/marble_dropper.h"
#include "game/slime/picker_row.h"
#include "game/slime/slime_stage.h"

namespace game {

namespace {

using P = Placement;

constexpr glm::vec2 kMiddle{0.5f, 0.5f};
constexpr glm::vec2 kKey{390.0f, kMinKey};      // a key of a row of two
constexpr glm::vec2 kWideKey{800.0f, kMinKey};  // a key across a panel's column
constexpr glm::vec2 kCard{240.0f, 220.0f};      // a toy card of the picker
// The panels a player opens lie between the banner's strip and the top bar, both ways round:
// portrait 176 to 1760, landscape 176 to 912 of the reference screens, each centred on the
// canvas's middle plus this.
constexpr float kPortraitPanelY = 8.0f, kLandscapePanelY = 4.0f;
constexpr float kPortraitPanelH = 1584.0f, kLandscapePanelH = 736.0f;
// On a landscape screen the picker's tab stands at the left end of the band over the banner.
constexpr float kLandscapeTabX = 164.0f;

engine::SceneObject* find(engine::Engine& e, const std::string& path) {
    return e.FindPath(path);
}

void place(ScreenLayout& layout, engine::Engine& e, const std::string& path,
           const Placement& landscape) {
    if (engine::SceneObject* o = find(e, path)) layout.place(*o, landscape);
}

void place(ScreenLayout& layout, engine::Engine& e, const std::string& path,
           const Placement& portrait, const Placement& landscape) {
    if (engine::SceneObject* o = find(e, path)) layout.place(*o, portrait, landscape);
}

// The menu: portrait, one column under the name; landscape, the name, Resume and the game's
// own keys at the left, the ad card and the store's keys at the right. Without the store's
// keys (overseas) it is only as high as the keys and the card need, and while no ad card has
// come either, it closes up to the left column alone, centred.
void arrangeMenu(ScreenLayout& l, engine::Engine& e) {
    const std::string m = "Canvas/Menu/Panel";
    place(l, e, m, P::centred(kMiddle, {0, kPortraitPanelY}, {900, kPortraitPanelH}),
          P::centred(kMiddle, {0, kLandscapePanelY}, {1800, kLandscapePanelH}));
    place(l, e, m + "/Wordmark", P::at({0.5f, 1.0f}, {-450, -24}, {640, 160}));
    place(l, e, m + "/Icon", P::centred(kMiddle, {0, 572}, {180, 180}),
          P::centred(kMiddle, {-780, 96}, {140, 140}));
    place(l, e, m + "/ResumeButton", P::centred(kMiddle, {0, 402}, {420, kMinKey}),
          P::centred(kMiddle, {-450, 96}, {420, kMinKey}));
    place(l, e, m + "/SoundsButton", P::centred(kMiddle, {-205, 252}, kKey),
          P::centred(kMiddle, {-655, -74}, kKey));
    place(l, e, m + "/VibrationSwitch", P::centred(kMiddle, {205, 252}, kKey),
          P::centred(kMiddle, {-245, -74}, kKey));
    place(l, e, m + "/MoreButton", P::centred(kMiddle, {-205, 102}, kKey),
          P::centred(kMiddle, {245, -214}, kKey));
    place(l, e, m + "/PrivacyButton", P::centred(kMiddle, {205, 102}, kKey),
          P::centred(kMiddle, {655, -214}, kKey));
    place(l, e, m + "/GameCenterRow", P::centred(kMiddle, {0, -48}, kWideKey),
          P::centred(kMiddle, {-450, -244}, kWideKey));
    const P wide = P::centred(kMiddle, {0, 0}, kWideKey);
    place(l, e, m + "/GameCenterRow/GameCenterButton", wide, wide);
    place(l, e, m + "/NativeAd", P::centred(kMiddle, {0, -458}, {800, 470}),
          P::centred(kMiddle, {450, 109}, {800, 470}));

    // Without the store's keys (overseas) the panel is only as high as its keys and card
    // need, from 736 to 560: everything comes down by what its top comes down. With no card
    // either, the left column's keys move right by half the two columns' width.
    auto active = [&e](const std::string& path) {
        engine::SceneObject* o = find(e, path);
        const uint64_t id = o ? o->id() : 0;
        engine::Engine* eng = &e;
        return [eng, id] {
            engine::SceneObject* found = eng->objectById(id);
            return found && found->activeSelf();
        };
    };
    // The ad card's view stands open with the menu; its picture shows once an ad has come.
    const auto card = active(m + "/NativeAd/Ad");
    const auto more = active(m + "/MoreButton"), privacy = active(m + "/PrivacyButton"),
               gift = active(m + "/GameCenterRow");
    auto noStoreKeys = [more, privacy, gift] { return !more() && !privacy() && !gift(); };
    constexpr float kLowH = 560.0f;
    constexpr float kDown = 0.5f * (kLandscapePanelH - kLowH);
    l.placeWhile(
        true, noStoreKeys,
        {{find(e, m), P::centred(kMiddle, {0, kLandscapePanelY}, {1800, kLowH})},
         {find(e, m + "/Icon"), P::centred(kMiddle, {-780, 96 - kDown}, {140, 140})},
         {find(e, m + "/ResumeButton"), P::centred(kMiddle, {-450, 96 - kDown}, {420, kMinKey})},
         {find(e, m + "/SoundsButton"), P::centred(kMiddle, {-655, -74 - kDown}, kKey)},
         {find(e, m + "/VibrationSwitch"), P::centred(kMiddle, {-245, -74 - kDown}, kKey)},
         {find(e, m + "/NativeAd"), P::centred(kMiddle, {450, 109 - kDown}, {800, 470})}});
    l.placeWhile(
        true, [noStoreKeys, card] { return noStoreKeys() && !card(); },
        {{find(e, m), P::centred(kMiddle, {0, kLandscapePanelY}, {900, kLowH})},
         {find(e, m + "/Wordmark"), P::at({0.5f, 1.0f}, {0, -24}, {640, 160})},
         {find(e, m + "/Icon"), P::centred(kMiddle, {-330, 96 - kDown}, {140, 140})},
         {find(e, m + "/ResumeButton"), P::centred(kMiddle, {0, 96 - kDown}, {420, kMinKey})},
         {find(e, m + "/SoundsButton"), P::centred(kMiddle, {-205, -74 - kDown}, kKey)},
         {find(e, m + "/VibrationSwitch"), P::centred(kMiddle, {205, -74 - kDown}, kKey)}});
}

// The mixer: portrait, the list over the strip of mixes, the master volume, Clear and the
// sleep timer; landscape, as wide as the menu: the list at the left from the panel's top, at
// the right the page's Share key's place and the title beside the close key, over the master
// volume, then Clear beside the sleep timer,
// and the mixes in a row along the whole foot, where the built-in ones, Save, Rename and
// Delete fit side by side (only the player's own mixes make it scroll).
void arrangeMixer(ScreenLayout& l, engine::Engine& e) {
    const std::string m = "MixerCanvas/Panel";
    constexpr float kMixesH = kMinKey + 10, kMixesFoot = 20, kMargin = 25;
    constexpr float kListFoot = kMixesFoot + kMixesH + 18;  // over the row of mixes
    place(l, e, m, P::centred(kMiddle, {0, -4}, {1000, 1568}),
          P::centred(kMiddle, {0, kLandscapePanelY}, {1800, kLandscapePanelH}));
    place(l, e, m + "/Title", P::centred({1, 1}, {-380, -80}, {380, 100}));
    place(l, e, m + "/ShareSlot", P::centred({1, 1}, {-700, -80}, {240, kMinKey}));
    const P close = P::centred({1, 1}, {-90, -80}, {kMinKey, kMinKey});
    place(l, e, m + "/CloseButton", close, close);
    place(l, e, m + "/List", P{{0, 0}, {1, 1}, kMiddle, {0, 170}, {-50, -660}},
          P{{0, 0},
            {0, 1},
            {0, 0.5f},
            {kMargin, 0.5f * (kListFoot - kMargin)},
            {950, -(kListFoot + kMargin)}});
    place(l, e, m + "/Mixes", P{{0, 0}, {1, 0}, {0.5f, 0}, {0, 340}, {-50, kMixesH}},
          P{{0, 0}, {1, 0}, {0.5f, 0}, {0, kMixesFoot}, {-50, kMixesH}});
    place(l, e, m + "/Master", P{{0, 0}, {1, 0}, {0.5f, 0}, {0, 185}, {-50, kMinKey}},
          P::centred({1, 0.5f}, {-425, 130}, {580, kMinKey}));
    place(l, e, m + "/ClearButton", P::centred({0.5f, 0}, {-250, 100}, {380, kMinKey}),
          P::centred({1, 0.5f}, {-655, -60}, {300, kMinKey}));
    place(l, e, m + "/TimerButton", P::centred({0.5f, 0}, {210, 100}, {460, kMinKey}),
          P::centred({1, 0.5f}, {-265, -60}, {440, kMinKey}));
    engine::SceneObject* panel = find(e, m);
    if (auto* slide = panel ? panel->GetComponent<engine::Animator>() : nullptr) {
        auto rise = [](float from, float to) {
            engine::AnimationClip c;
            c.add("", engine::AnimationClip::Property::AnchoredPosition,
                  {{0.0f, glm::vec3(0, from, 0)}, {0.3f, glm::vec3(0, to, 0)}});
            return c;
        };
        l.placeClip(*slide, "Open", rise(-1800, -4), rise(-1200, kLandscapePanelY));
    }
}

// The picker: the same sheet along the foot both ways; on a landscape screen its tab at the
// left and its cards side by side in the middle rather than spread over the whole width.
void arrangePicker(ScreenLayout& l, engine::Engine& e) {
    const std::string p = "Canvas/BottomScroll";
    if (engine::SceneObject* tab = find(e, p + "/OpenButton")) {
        auto* rt = tab->GetComponent<engine::RectTransform>();
        l.place(*tab, P::centred({0, 1}, rt->anchoredPosition + glm::vec2(kLandscapeTabX, 0),
                                 rt->sizeDelta));
    }
    engine::SceneObject* picker = find(e, p);
    if (auto* anim = picker ? picker->GetComponent<engine::Animator>() : nullptr)
        for (const char* state : {"Open", "Close"}) {
            const engine::AnimationClip* now = anim->clip(state);
            if (!now) continue;
            // The same slide, the tab's keys moved to its landscape place.
            engine::AnimationClip wide = *now;
            for (auto& curve : wide.curves)
                if (curve.path == "OpenButton")
                    for (auto& key : curve.keys)
                        key.value.x += kLandscapeTabX;
            l.placeClip(*anim, state, wide);
        }
    float x = -420.0f;
    for (const char* card : {"Slime", "Bubbles", "Wrap", "Soap"}) {
        place(l, e, p + "/Buttons/" + card, P::centred(kMiddle, {x, 0}, kCard));
        x += 280.0f;
    }
}

// The slime's keys: portrait, the band of slimes across the foot with the slider and the
// marble key on it; landscape, the slimes in a column at the right, the slider and the marble
// key under the slime.
void arrangeSlime(ScreenLayout& l, engine::Engine& e) {
    const std::string s = "SlimeToy/SlimeCanvas/SlimeScrollView";
    place(l, e, s, P{{0, 0}, {1, 1}, kMiddle, {0, 0}, {0, 0}});
    place(l, e, s + "/Viewport", P::at({1, 0.5f}, {-24, 0}, {396, 570}));
    place(l, e, s + "/VolumeSlider", P::at({0.5f, 0}, {-150, 170}, {560, kMinKey}));
    place(l, e, s + "/MarbleButton", P::at({0.5f, 0}, {300, 170}, {240, kMinKey}));
    if (engine::SceneObject* content = find(e, s + "/Viewport/Content"))
        if (auto* row = content->GetComponent<PickerRow>()) {
            l.onTurn([target = engine::Ref<PickerRow>(row)](bool landscape) {
                if (PickerRow* r = target) {
                    r->columns = landscape ? 2 : 0;
                    r->layout();
                }
            });
        }
}

// The slime keeps the share of the screen's narrow side it has on the reference phone, about
// three fifths (its stage stands it farther back on a portrait screen taller than 9:16). On a
// landscape screen that brings it nearer, 8.4 world units from the camera rather than 15, and
// its middle at the middle of the room between the marble key's row and the top bar (615 of
// the 1080 units: 75 units above the screen's middle, 0.68 world units at that distance with
// the 60 degree view). The marbles fall onto it from the same height over it.
void arrangeSlimeStage(ScreenLayout&, engine::Engine& e) {
    engine::SceneObject* slime = find(e, "SlimeToy/Slime");
    engine::SceneObject* key = find(e, "SlimeToy/SlimeCanvas/SlimeScrollView/MarbleButton");
    auto* dropper = key ? key->GetComponent<MarbleDropper>() : nullptr;
    if (!slime) return;
    auto* stage = slime->AddComponent<SlimeStage>();
    stage->rest = slime->transform().localPosition();
    constexpr float kDistance = 15.0f, kLandscapeDistance = kDistance * 9.0f / 16.0f;
    const float viewHeight = 2.0f * kLandscapeDistance * std::tan(glm::radians(30.0f));
    stage->cameraDistance = kDistance;
    stage->landscapeShift = {0.0f, viewHeight * 75.0f / 1080.0f, kLandscapeDistance - kDistance};
    stage->restDrop = dropper ? dropper->dropPoint : glm::vec3(0.0f);
    stage->dropper = dropper;
    stage->place();
}

// The consent panel: wider and lower on a landscape screen, its text over the wider lines, its
// key clear of the banner's strip.
void arrangeConsent(ScreenLayout& l, engine::Engine& e) {
    place(l, e, "GDPR/Panel", P::centred(kMiddle, {0, 40}, {1500, 880}));
    place(l, e, "GDPR/Panel/Consent", P{{0, 0}, {1, 1}, kMiddle, {0, 50}, {-120, -400}});
}

}  // namespace

ScreenLayout& arrangeScreens(engine::Engine& e) {
    auto* layout = e.CreateObject("ScreenLayout").AddComponent<ScreenLayout>();
    arrangeMenu(*layout, e);
    arrangeMixer(*layout, e);
    arrangePicker(*layout, e);
    arrangeSlime(*layout, e);
    arrangeSlimeStage(*layout, e);
    arrangeConsent(*layout, e);
    // The top bar's age badge of the domestic build, beside the menu key.
    const P badge = P::centred({0, 0.5f}, {280, 0}, {kMinKey, kMinKey});
    place(*layout, e, "Canvas/TopBar/AgeBadge", badge, badge);
    layout->arrange();
    return *layout;
}

}  // namespace game
