#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
}

namespace game {

// What the command line chooses about the game itself.
struct GameSettings {
    std::string toy = "slime";   // slime, bubbles, wrap or soap
    std::string locale = "EN";   // the ad manager's region: EN, CN or APP
    std::string scene = "game";  // game, or adtest: the ad test panel
    bool printTexts = false;     // the text collection tool writes its file
    std::string mix;             // the ambient mix to open with (a shared link's), or none
};

// The toys this build contains, in the bottom picker's order.
const std::vector<std::string>& toys();
bool hasToy(std::string_view name);

// Builds the chosen scene: the game's, showing the chosen toy, or the ad test panel.
void buildGameScene(engine::Engine& engine, const GameSettings& settings);

}  // namespace game
