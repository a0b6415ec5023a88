#pragma once
#include <string>

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine

namespace game {

// --texts-out FILE: the text collection tool writes FILE, with its switch on. Returns whether
// the switch is on (a file was given).
bool useTextsOut(const std::string& file);

// The runner's collect-texts line (main() hands it over as platform::TextCollector): `first`
// starts the file afresh, then the texts of the subtree at `root` are collected.
void collectTexts(engine::Engine& engine, engine::SceneObject& root, bool first);

}  // namespace game
