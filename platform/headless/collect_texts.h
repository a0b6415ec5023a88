#pragma once
#include <string>

namespace engine {
class Engine;
}

namespace platform {

// --texts-out FILE: the text collection tool writes FILE, with its switch on. Returns whether
// the switch is on (a file was given).
bool useTextsOut(const std::string& file);

// `collect-texts PATH`: the first one of a run starts the file afresh, then each collects the
// texts of the subtree at PATH. A path that names no object is a log line.
void collectTexts(engine::Engine& engine, const std::string& path, int line);

}  // namespace platform
