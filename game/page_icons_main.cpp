// Paints the page's home-screen icons with the game's own picture code, at build time (run by
// node): icon_192.png, icon_512.png and icon_maskable_512.png in the folder given.
#include <cstdio>
#include <string>

#include "engine/render/png_image.h"
#include "game/shell/shell_pictures.h"

namespace {

bool write(const std::string& path, int size, bool fullBleed) {
    engine::TextureRef tex = game::paintAppIcon(size, fullBleed);
    engine::PixelImage img;
    img.width = tex->width;
    img.height = tex->height;
    img.rgba.resize(tex->rgba.size());
    // The texture's rows start at the bottom, a picture file's at the top.
    const size_t row = static_cast<size_t>(tex->width) * 4;
    for (int y = 0; y < tex->height; ++y)
        std::copy_n(&tex->rgba[static_cast<size_t>(tex->height - 1 - y) * row], row,
                    &img.rgba[static_cast<size_t>(y) * row]);
    std::string error;
    if (!engine::writePng(path, img, &error)) {
        std::fprintf(stderr, "page_icons: %s\n", error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: page_icons FOLDER\n");
        return 2;
    }
    std::string dir = argv[1];
    bool ok = write(dir + "/icon_192.png", 192, false) &&
              write(dir + "/icon_512.png", 512, false) &&
              write(dir + "/icon_maskable_512.png", 512, true);
    return ok ? 0 : 1;
}
