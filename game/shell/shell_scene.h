#pragma once
#include <functional>
#include <string_view>

namespace engine {
class Animator;
class Engine;
class SceneObject;
}  // namespace engine

namespace ads {
class ADManager;
}

namespace shell {
class BottomScroll;
class GameController;
}  // namespace shell

namespace game {

// The toys' groups of objects that the shell shows and hides (the soap's the game shows
// itself: see game/toy_table.h); any may be missing.
struct ToyGroups {
    engine::SceneObject* slimeObject = nullptr;
    engine::SceneObject* slimeScrollView = nullptr;
    engine::SceneObject* soapBubblesParent = nullptr;
    engine::SceneObject* wrapBubblesParent = nullptr;
    engine::SceneObject* resetWrapButton = nullptr;
    engine::SceneObject* soapCuttingParent = nullptr;
};

struct ShellScene {
    engine::SceneObject* canvas = nullptr;  // "Canvas"
    shell::GameController* controller = nullptr;
    shell::BottomScroll* bottomScroll = nullptr;
    engine::Animator* gameView = nullptr;  // "Windowed", "Fullscreen"
    engine::Animator* menu = nullptr;      // "Open", "Close"
    engine::Animator* picker = nullptr;    // "Open", "Close"
};

// The shell's interface, inside Engine::LoadScene. Objects (paths from the root "Canvas"):
//   BannerStrip (empty: the strip along the foot that the host's banner takes, no key on it)
//   GameView (frame of the windowed view: GameView/WindowFrame/Top|Bottom|Left|Right)
//   TopBar/MenuButton -> ShowMenu, TopBar/NextButton -> NextGame (the game scene rebinds it to
//   its next toy),
//   TopBar/FullscreenButton -> FullscreenButton
//   BottomScroll/OpenButton -> OpenBottomScroll, BottomScroll/CloseButton -> CloseBottomScroll,
//   BottomScroll/Buttons/<card> for each toy of game/toy_table.h, in its order: the picker
//   positions 0, 1, 2 are the controller's toys; the soap's, at 3, binds to nothing (the game
//   scene gives its card the soap-cutting switch)
//   Menu/Panel/ResumeButton -> ShowGameFromMenu, Menu/Panel/Wordmark (the name as a picture)
// and the root "GameController". Call it after the toys are built: the controller shows the
// slime and hides the other groups as soon as the scene wakes.
ShellScene buildShell(engine::Engine& engine, const ToyGroups& toys);

// The root "ADManager" with its "Canvas_AD": the logo "Image" and the test group "ADTest"
// (inactive) with "native", "nativeImg", "InsertTest", "bannerTest", "videoTest",
// "InsertVideo" and "gameCenterDialog". `configure` fills in the settings (region, flags)
// before the manager wakes. Inside Engine::LoadScene.
ads::ADManager& buildAdManager(engine::Engine& engine,
                               const std::function<void(ads::ADManager&)>& configure = {});

// Switches the shell to a toy by its command-line name (game/toy_table.h); false for a name
// not in the table.
bool switchToToy(shell::GameController& controller, std::string_view toy);

}  // namespace game
