#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/render/texture.h"

namespace engine {

enum class PictureFormat { None, Png, Jpeg, WebP };

// The format a body's first bytes announce (PNG, JPEG or WebP signature), or None. Twelve
// bytes are enough to tell.
PictureFormat sniffPicture(const uint8_t* data, size_t size);

// Decodes a PNG, JPEG or WebP body into RGBA8 pixels (row 0 at the bottom, as textures keep
// them). Pictures of more than `maxPixels` pixels are refused before they are decoded. False
// with `error` set for anything that is not such a picture.
bool decodePicture(const uint8_t* data, size_t size, Texture& out, std::string& error,
                   int maxPixels = 4096 * 4096);

}  // namespace engine
