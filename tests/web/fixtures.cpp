// Writes the pictures the browser tests download through the page into a folder: the simulated
// ad network's own (a 256x256 PNG icon, an 800x450 JPEG, a 120x56 WebP logo), encoded natively,
// so that the page decodes what the game would be served.
//
//   web_fixtures DIR
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/host/ad_picture_server.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: web_fixtures DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::pair<const char*, std::string> files[] = {
        {"icon.png", platform::adIconPng()},
        {"main.jpg", platform::adMainPictureJpeg()},
        {"logo.webp", platform::adLogoWebp()},
    };
    for (const auto& [name, body] : files) {
        std::ofstream out(dir + "/" + name, std::ios::binary);
        out << body;
        if (!out.flush()) {
            std::fprintf(stderr, "web_fixtures: cannot write %s/%s\n", dir.c_str(), name);
            return 1;
        }
    }
    return 0;
}
