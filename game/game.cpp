#include "game/game.h"

#include <algorithm>

#include "ads/ad_manager.h"
#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "game/ads/ad_scenes.h"
#include "game/language/language_scene.h"
#include "game/language/word_pictures.h"
#include "game/prepared.h"
#include "game/screen_arrangement.h"
#include "game/shell/shell_pictures.h"
#include "game/shell/shell_scene.h"
#include "game/slime/slime_catalogue.h"
#include "game/slime/slime_toy.h"
#include "game/sound/mixer_scene.h"
#include "game/sound/slime_sounds.h"
#include "game/sound/toy_sounds.h"
#include "game/toys/toy_pictures.h"
#include "game/toys/toy_scenes.h"
#include "shell/game_controller.h"
#include "sound/ambient_manager.h"

namespace game {

const std::vector<std::string>& toys() {
    static const std::vector<std::string> list = {"slime", "bubbles", "wrap", "soap"};
    return list;
}

bool hasToy(std::string_view name) {
    const auto& t = toys();
    return std::find(t.begin(), t.end(), name) != t.end();
}

namespace {

// The toys as the player meets them, in the picker's order: how the shell shows each, and the
// object that shows it is on screen. The soap-cutting toy has no group in the controller's
// switches: its switch hides the other toys, and the scene shows the soap's own group with it
// and hides it for every other toy.
struct ToySwitcher {
    engine::Ref<shell::GameController> controller;
    engine::Ref<engine::SceneObject> soapGroup;

    shell::GameController* gc() const { return controller; }
    void show(std::string_view toy) const {
        shell::GameController* c = gc();
        if (!c) return;
        switchToToy(*c, toy);
        if (engine::SceneObject* s = soapGroup) s->SetActive(toy == "soap");
    }
    // The toy on screen: the first whose group is shown; empty when none is.
    std::string_view current() const {
        shell::GameController* c = gc();
        if (!c) return {};
        auto on = [](engine::SceneObject* o) { return o && o->activeSelf(); };
        if (on(c->slimeObject)) return "slime";
        if (on(c->soapBubblesParent)) return "bubbles";
        if (on(c->wrapBubblesParent)) return "wrap";
        if (on(soapGroup)) return "soap";
        return {};
    }
    // The next toy in the picker's order, after the last back to the first; from an empty
    // stage, the first.
    void next() const {
        const auto& list = toys();
        auto it = std::find(list.begin(), list.end(), current());
        show(it == list.end() || it + 1 == list.end() ? list.front() : *(it + 1));
    }
};

// The picker's cards each show their toy (the controller's picker binds the first three to its
// own switches; the soap's group follows here), and the top bar's "Next toy" key steps through
// the toys in the picker's order.
void bindToySwitches(const ToySwitcher& toys, engine::SceneObject& buttons,
                     engine::SceneObject* nextKey) {
    for (const char* name : {"Slime", "Bubbles", "Wrap"})
        if (auto* b =
                buttons.Find(name) ? buttons.Find(name)->GetComponent<engine::Button>() : nullptr)
            b->addListener([toys] {
                if (engine::SceneObject* s = toys.soapGroup) s->SetActive(false);
            });
    if (engine::SceneObject* soapButton = buttons.Find("Soap"))
        if (auto* b = soapButton->GetComponent<engine::Button>())
            b->addListener([toys] { toys.show("soap"); });
    if (auto* key = nextKey ? nextKey->GetComponent<engine::Button>() : nullptr) {
        key->removeAllListeners();
        key->addListener([toys] { toys.next(); });
    }
}

}  // namespace

void prepareStartup() {
    // In the order the scene asks: the language manager's pictures come first.
    startWordPictures({kGameName, kGameNameChinese});
    sounds::startSlimeSynthesis();
    sounds::startToySynthesis();
    startCatalogueIcons();
    startShellPictures();
    startToyPictures();
}

void buildGameScene(engine::Engine& engine, const GameSettings& settings) {
    if (settings.scene == "adtest") {
        buildAdTestScene(engine, settings.locale);
        return;
    }
    ShellScene shellScene;
    ToyGroups groups;
    engine::SceneObject* soapGroup = nullptr;
    ToySwitcher switcher;
    engine.LoadScene([&](engine::Engine& e) {
        auto& cam = e.CreateObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setLocalPosition({0.0f, 0.0f, -15.0f});
        auto* c = cam.AddComponent<engine::Camera>();
        c->fieldOfView = 60.0f;

        buildAdManager(e, [&](ads::ADManager& a) {
            a.Locale_area = ads::parseRegion(settings.locale).value_or(ads::gnhw::EN);
            a.hasMore = true;            // the domestic build links to the studio's games
            a.startAdtime = 3;           // the first two toys opened come without an ad
            a.holdWhileTouching = true;  // no interstitial under a kneading finger
        });
        buildLanguageManager(e, settings.printTexts);

        SlimeToy slime = buildSlimeToy(e, nullptr);
        groups.slimeObject = slime.slime;
        groups.slimeScrollView = slime.scrollView;
        groups.soapBubblesParent = &buildSoapBubbles(e, nullptr);
        auto& wrapGroup = e.CreateObject("WrapBubbles");
        WrapToy wrap = buildBubbleWrap(e, &wrapGroup);
        groups.wrapBubblesParent = &wrapGroup;
        groups.resetWrapButton = wrap.resetButton;
        soapGroup = &buildSoapCutting(e, nullptr);
        soapGroup->SetActive(false);

        shellScene = buildShell(e, groups);
        switcher = {shellScene.controller, soapGroup};
        placeAdsInMenu(e, shellScene);
        MixerScene mixer = buildMixer(e, shellScene.menu);
        mixer.mixer->startMix = settings.mix;
        if (engine::SceneObject* menuPanel = e.FindPath("Canvas/Menu/Panel"))
            addSoundsToMenu(e, *menuPanel, *mixer.panel);
        if (engine::SceneObject* buttons = e.FindPath("Canvas/BottomScroll/Buttons"))
            bindToySwitches(switcher, *buttons, e.FindPath("Canvas/TopBar/NextButton"));
        bindInterfaceLanguage(e);
        buildConsentPanel(e);
        // Last: it places what the others built, portrait or landscape.
        arrangeScreens(e);
    });
    // After the scene woke: the controller showed the slime on creation.
    placeToyInterstitials(groups, soapGroup);
    if (settings.toy.empty()) return;
    switcher.show(settings.toy);
}

}  // namespace game
