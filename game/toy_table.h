#pragma once
#include <span>
#include <string_view>

#include "game/shell/shell_pictures.h"
#include "game/shell/shell_scene.h"

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine

namespace shell {
class GameController;
}

namespace game {

// One toy of the game. Everything that lists toys reads the table (toyTable()): the command
// line's names and the runner's usage text, the scene's building, the picker's cards, the
// switches and "which toy is on screen", the "Next toy" key, and which toys ask for an
// interstitial when they open.
struct Toy {
    const char* name;     // on the command line (--toy) and in the game's settings
    const char* card;     // its picker card: "Canvas/BottomScroll/Buttons/<card>"
    const char* caption;  // the card's caption
    ToyIcon picture;      // the card's picture
    // Builds the toy's objects (inside Engine::LoadScene, before the shell) and puts its groups
    // in `groups`.
    void (*build)(engine::Engine& engine, ToyGroups& groups);
    // The toy's group: the object shown exactly while the toy is on screen.
    engine::SceneObject* ToyGroups::*group;
    // The game controller's switch to the toy.
    void (shell::GameController::*show)();
    // The controller's switches leave this toy's group alone: the game shows it with the toy's
    // own switch and hides it with every other toy's.
    bool ownGroup;
    // Opening it from another toy asks for an interstitial.
    bool interstitial;
};

// The toys this build contains, in the picker's order (also the order they are built in and
// the order "Next toy" steps through).
std::span<const Toy> toyTable();
// The toy of that command-line name, or null.
const Toy* findToy(std::string_view name);

}  // namespace game
