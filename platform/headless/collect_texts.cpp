#include "platform/headless/collect_texts.h"

#include <cstdio>

#include "engine/scene/engine.h"
#include "language/file_manager.h"

namespace platform {

bool useTextsOut(const std::string& file) {
    if (file.empty()) return false;
    language::FileManager::outputPath = file;
    // Said at once: the tool's own refusals are log lines, seen only in a trace.
    const std::string problem = language::FileManager::outputProblem(file);
    if (!problem.empty())
        std::fprintf(stderr, "slimetoys: --texts-out %s is refused: %s\n", file.c_str(),
                     problem.c_str());
    return true;
}

void collectTexts(engine::Engine& engine, const std::string& path, int line) {
    static bool started = false;  // one run per process
    engine::SceneObject* root = engine.FindPath(path);
    if (!root) {
        engine.log("runner: line " + std::to_string(line) + ": no object at " + path);
        return;
    }
    // Reached only once an object was found, so a path that fails does not use up the first-time
    // start.
    if (!started) {
        language::FileManager::addRootText(root);
        started = true;
    }
    language::FileManager::partText(root);
}

}  // namespace platform
