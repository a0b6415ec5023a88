#include "game/game.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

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
#include "game/subsystem_links.h"
#include "game/toy_table.h"
#include "game/toys/toy_pictures.h"
#include "game/toys/toy_scenes.h"
#include "shell/game_controller.h"
#include "sound/ambient_manager.h"

namespace game {

const std::vector<std::string>& toys() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> names;
        for (const Toy& t : toyTable())
            names.emplace_back(t.name);
        return names;
    }();
    return list;
}

bool hasToy(std::string_view name) {
    return findToy(name) != nullptr;
}

namespace {

// The toys as the player meets them (game/toy_table.h): how the shell shows each, and which
// one is on screen. A toy with a group of its own (the soap) is shown here with its switch and
// hidden with every other toy's. Objects by id: a switch after they are gone does nothing.
struct ToySwitcher {
    engine::Engine* e = nullptr;
    uint64_t controller = 0;
    std::vector<uint64_t> groups;  // each toy's group, in the table's order (0: none)

    ToySwitcher() = default;
    ToySwitcher(engine::Engine& engine, const shell::GameController& c, const ToyGroups& g)
        : e(&engine), controller(c.id()) {
        for (const Toy& t : toyTable()) {
            engine::SceneObject* o = g.*(t.group);
            groups.push_back(o ? o->id() : 0);
        }
    }

    shell::GameController* gc() const {
        return dynamic_cast<shell::GameController*>(e->componentById(controller));
    }
    engine::SceneObject* group(size_t k) const {
        return groups[k] ? e->objectById(groups[k]) : nullptr;
    }
    // Hides the toys' own groups but `toy`'s (empty: all of them), which it shows.
    void showOwnGroups(std::string_view toy) const {
        const std::span<const Toy> table = toyTable();
        for (size_t k = 0; k < table.size(); ++k)
            if (engine::SceneObject* s = table[k].ownGroup ? group(k) : nullptr)
                s->SetActive(toy == table[k].name);
    }
    void show(std::string_view toy) const {
        shell::GameController* c = gc();
        if (!c) return;
        switchToToy(*c, toy);
        showOwnGroups(toy);
    }
    // The toy on screen: the first whose group is shown; empty when none is.
    std::string_view current() const {
        if (!gc()) return {};
        const std::span<const Toy> table = toyTable();
        for (size_t k = 0; k < table.size(); ++k)
            if (engine::SceneObject* o = group(k); o && o->activeSelf()) return table[k].name;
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

// The picker's cards each show their toy (the controller's picker binds the cards of its own
// toys to its switches, and their clicks hide the toys' own groups here; a card of a toy with
// its own group shows it), and the top bar's "Next toy" key steps through the toys in the
// picker's order.
void bindToySwitches(const ToySwitcher& toys, engine::SceneObject& buttons,
                     engine::SceneObject* nextKey) {
    for (const Toy& t : toyTable()) {
        engine::SceneObject* card = buttons.Find(t.card);
        auto* b = card ? card->GetComponent<engine::Button>() : nullptr;
        if (!b) continue;
        if (t.ownGroup)
            b->addListener([toys, name = std::string_view(t.name)] { toys.show(name); });
        else
            b->addListener([toys] { toys.showOwnGroups({}); });
    }
    if (auto* key = nextKey ? nextKey->GetComponent<engine::Button>() : nullptr) {
        key->removeAllListeners();
        key->addListener([toys] { toys.next(); });
    }
}

}  // namespace

void prepareStartup() {
    // In the order the scene asks: the ad layer's and the language manager's pictures first.
    startPanelPictures();
    startWordPictures({kGameName, kGameNameChinese});
    startCatalogueIcons();
    sounds::startSlimeSynthesis(firstSlimeVoice());
    sounds::startToySynthesis();
    startToyPictures();
    startShellPictures();
    // Last: seen only once the player shows the bubbles or the soap, heard once they pick
    // another slime.
    startLaterToyPictures();
    sounds::startSlimeVoices();
}

void buildGameScene(engine::Engine& engine, const GameSettings& settings) {
    linkSubsystems();
    if (settings.scene == "adtest") {
        buildAdTestScene(engine, settings.locale);
        return;
    }
    ShellScene shellScene;
    ToyGroups groups;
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

        for (const Toy& t : toyTable())
            t.build(e, groups);

        shellScene = buildShell(e, groups);
        switcher = ToySwitcher(e, *shellScene.controller, groups);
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
    placeToyInterstitials(groups);
    if (settings.toy.empty()) return;
    switcher.show(settings.toy);
}

}  // namespace game
