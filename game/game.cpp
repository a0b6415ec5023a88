#include "game/game.h"

#include <algorithm>

#include "ads/ad_manager.h"
#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "game/shell/shell_scene.h"
#include "game/slime/slime_toy.h"
#include "shell/game_controller.h"

namespace game {

const std::vector<std::string>& toys() {
    static const std::vector<std::string> list = {"slime"};
    return list;
}

bool hasToy(std::string_view name) {
    const auto& t = toys();
    return std::find(t.begin(), t.end(), name) != t.end();
}

void buildGameScene(engine::Engine& engine, const GameSettings& settings) {
    ShellScene shellScene;
    engine.LoadScene([&](engine::Engine& e) {
        auto& cam = e.CreateObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setLocalPosition({0.0f, 0.0f, -15.0f});
        auto* c = cam.AddComponent<engine::Camera>();
        c->fieldOfView = 60.0f;

        buildAdManager(e, [&](ads::ADManager& a) {
            a.Locale_area = ads::parseRegion(settings.locale).value_or(ads::gnhw::EN);
        });
        // The toys' groups join here as their builders land.
        ToyGroups groups;
        SlimeToy slime = buildSlimeToy(e, nullptr);
        groups.slimeObject = slime.slime;
        groups.slimeScrollView = slime.scrollView;
        shellScene = buildShell(e, groups);
    });
    // After the scene woke: the controller showed the slime on creation.
    if (!settings.toy.empty()) switchToToy(*shellScene.controller, settings.toy);
}

}  // namespace game
