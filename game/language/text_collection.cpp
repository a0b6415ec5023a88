#include "game/language/text_collection.h"

#include <cstdio>

#include "tools/file_manager.h"

namespace game {

bool useTextsOut(const std::string& file) {
    if (file.empty()) return false;
    tools::FileManager::outputPath = file;
    // Said at once: the tool's own refusals are log lines, seen only in a trace.
    const std::string problem = tools::FileManager::outputProblem(file);
    if (!problem.empty())
        std::fprintf(stderr, "slimetoys: --texts-out %s is refused: %s\n", file.c_str(),
                     problem.c_str());
    return true;
}

void collectTexts(engine::Engine&, engine::SceneObject& root, bool first) {
    if (first) tools::FileManager::addRootText(&root);
    tools::FileManager::partText(&root);
}

}  // namespace game
