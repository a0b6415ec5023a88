#pragma once
#include <memory>
#include <string>

namespace engine {

// A font as scene data: the face a label is drawn with, by file. Labels share one; the
// renderer opens each file once, at the first label that needs it.
struct FontAsset {
    std::string name;  // for dumps and logs
    std::string path;  // a TrueType/OpenType file or collection (its first face is used)
};
using FontRef = std::shared_ptr<const FontAsset>;

// A font asset for a file; its name is the file's name without folder and extension.
FontRef makeFontAsset(const std::string& path);

}  // namespace engine
