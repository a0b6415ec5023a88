#include "game/game.h"

#include <algorithm>

#include "engine/render/camera.h"
#include "engine/scene/engine.h"

namespace game {

const std::vector<std::string>& toys() {
    static const std::vector<std::string> list = {};
    return list;
}

bool hasToy(std::string_view name) {
    const auto& t = toys();
    return std::find(t.begin(), t.end(), name) != t.end();
}

void buildGameScene(engine::Engine& engine, const GameSettings&) {
    engine.LoadScene([](engine::Engine& e) {
        auto& cam = e.CreateObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setLocalPosition({0.0f, 0.0f, -15.0f});
        auto* c = cam.AddComponent<engine::Camera>();
        c->fieldOfView = 60.0f;
    });
}

}  // namespace game
