#include "game/game.h"

#include <algorithm>

#include "ads/ad_manager.h"
#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "game/ads/ad_scenes.h"
#include "game/prepared.h"
#include "game/shell/shell_pictures.h"
#include "game/shell/shell_scene.h"
#include "game/slime/slime_catalogue.h"
#include "game/slime/slime_toy.h"
#include "game/sounds/slime_sounds.h"
#include "game/sounds/toy_sounds.h"
#include "game/toys/toy_scenes.h"
#include "shell/game_controller.h"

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

// The soap-cutting toy has no group in the controller's switches: its switch hides the other
// toys, and the scene shows the soap's own group with it and hides it for every other toy.
void bindSoapCutting(engine::Engine& e, shell::GameController& controller,
                     engine::SceneObject& soapGroup, engine::SceneObject& buttons) {
    const uint64_t soapId = soapGroup.id();
    const uint64_t controllerId = controller.id();
    auto showSoap = [&e, soapId](bool on) {
        if (engine::SceneObject* s = e.objectById(soapId)) s->SetActive(on);
    };
    for (const char* name : {"Slime", "Bubbles", "Wrap"})
        if (auto* b =
                buttons.Find(name) ? buttons.Find(name)->GetComponent<engine::Button>() : nullptr)
            b->addListener([showSoap] { showSoap(false); });
    if (engine::SceneObject* soapButton = buttons.Find("Soap"))
        if (auto* b = soapButton->GetComponent<engine::Button>())
            b->addListener([&e, controllerId, showSoap] {
                if (auto* c = dynamic_cast<shell::GameController*>(e.componentById(controllerId)))
                    c->SetSoapCutting();
                showSoap(true);
            });
}

}  // namespace

void prepareStartup() {
    sounds::startSlimeSynthesis();
    sounds::startToySynthesis();
    startCatalogueIcons();
    startShellPictures();
}

void buildGameScene(engine::Engine& engine, const GameSettings& settings) {
    if (settings.scene == "adtest") {
        buildAdTestScene(engine, settings.locale);
        return;
    }
    ShellScene shellScene;
    ToyGroups groups;
    engine::SceneObject* soapGroup = nullptr;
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
        placeAdsInMenu(e, shellScene);
        if (engine::SceneObject* buttons = e.FindPath("Canvas/BottomScroll/Buttons"))
            bindSoapCutting(e, *shellScene.controller, *soapGroup, *buttons);
    });
    // After the scene woke: the controller showed the slime on creation.
    placeToyInterstitials(groups, soapGroup);
    if (settings.toy.empty()) return;
    switchToToy(*shellScene.controller, settings.toy);
    soapGroup->SetActive(settings.toy == "soap");
}

}  // namespace game
