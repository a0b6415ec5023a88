#include "engine/resources/resources.h"

#include <utility>

namespace engine {

void Resources::addSprites(std::string_view folder, std::vector<SpriteRef> sprites) {
    Folder& f = folders_[std::string(folder)];
    if (!f.pending.empty()) {
        // Keep the order of registration: a maker registered earlier yields first.
        auto given = std::make_shared<std::vector<SpriteRef>>(std::move(sprites));
        f.pending.push_back([given] { return *given; });
        return;
    }
    for (SpriteRef& s : sprites)
        if (s) f.sprites.push_back(std::move(s));
}

void Resources::addSprites(std::string_view folder, SpriteMaker maker) {
    if (maker) folders_[std::string(folder)].pending.push_back(std::move(maker));
}

const std::vector<SpriteRef>& Resources::LoadAllSprites(std::string_view folder) {
    auto it = folders_.find(folder);
    if (it == folders_.end()) return none_;
    Folder& f = it->second;
    // A maker may register more (a folder of variants): take the list before running it.
    std::vector<SpriteMaker> makers;
    makers.swap(f.pending);
    for (SpriteMaker& make : makers)
        for (SpriteRef& s : make())
            if (s) f.sprites.push_back(std::move(s));
    return f.sprites;
}

bool Resources::hasFolder(std::string_view folder) const {
    return folders_.find(folder) != folders_.end();
}

}  // namespace engine
