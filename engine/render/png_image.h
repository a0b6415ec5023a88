#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// 8-bit RGBA pixels, rows from the top (the order of picture files).
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    const uint8_t* at(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) +
                      static_cast<size_t>(x)) *
                     4];
    }
};

// Writes `image` as a PNG file. False with `error` set (naming the file) when it cannot be
// written; a partly written file is removed.
bool writePng(const std::string& path, const PixelImage& image, std::string* error);
// Reads a PNG file of any colour type as RGBA8.
bool readPng(const std::string& path, PixelImage& image, std::string* error);

}  // namespace engine
