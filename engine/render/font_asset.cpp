/*
 * Makes a font record from its path alone; the file is not opened here.
 */
#include "engine/render/font_asset.h"

namespace engine {

FontRef makeFontAsset(const std::string& path) {
    auto f = std::make_shared<FontAsset>();
    f->path = path;
    std::string name = path.substr(path.find_last_of('/') + 1);
    // "a.b.ttf" becomes "a.b"; a leading dot stays.
    if (auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    f->name = name;
    return f;
}

}  // namespace engine
