#pragma once
#include <cstdint>

// Whether a toy is being played or the menu is open. Free of the engine and of the shell's
// components, so that the slime input can read it without depending on the shell.
namespace shell {

enum class GameState : int32_t { GAME = 0, MENU = 1 };

// The one game-wide value, written by the game controller, read by the slime input every
// frame. Not stored between runs; tests that open the menu set it back.
inline GameState gameState = GameState::GAME;

}  // namespace shell
