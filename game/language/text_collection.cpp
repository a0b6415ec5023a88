#include "game/language/text_collection.h"

#include "language/file_manager.h"

namespace game {

bool useTextsOut(const std::string& file) {
    if (file.empty()) return false;
    language::FileManager::outputPath = file;
    return true;
}

void collectTexts(engine::Engine&, engine::SceneObject& root, bool first) {
    if (first) language::FileManager::addRootText(&root);
    language::FileManager::partText(&root);
}

}  // namespace game
