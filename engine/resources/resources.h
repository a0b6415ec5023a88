#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/texture.h"

namespace engine {

// The game's packaged resources: folders of sprites that ship inside the build, named by
// paths such as "chinese/UI 2.0". The game registers each folder's content when it starts;
// pictures drawn by code are made only when a folder is first loaded, once per engine.
//
// A folder holds only what was registered under its exact name: "a" and "a/b" are two
// folders, and loading "a" does not yield the sprites of "a/b".
class Resources {
  public:
    using SpriteMaker = std::function<std::vector<SpriteRef>()>;

    // Adds sprites to a folder, after what it already holds (its load order).
    void addSprites(std::string_view folder, std::vector<SpriteRef> sprites);
    // Adds a maker whose sprites join the folder, in order, when the folder is first loaded.
    void addSprites(std::string_view folder, SpriteMaker maker);

    // Every sprite of the folder in its load order; empty for a folder that does not exist.
    // Empty entries that a maker returns are dropped.
    const std::vector<SpriteRef>& LoadAllSprites(std::string_view folder);
    bool hasFolder(std::string_view folder) const;

  private:
    struct Folder {
        std::vector<SpriteRef> sprites;
        std::vector<SpriteMaker> pending;  // run, in order, at the first load
    };
    std::map<std::string, Folder, std::less<>> folders_;
    const std::vector<SpriteRef> none_{};
};

}  // namespace engine
