#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/render/texture.h"

namespace engine {

enum class PictureFormat { None, Png, Jpeg, WebP };

// The format a body's first bytes announce (PNG, JPEG or WebP signature), or None. Twelve
// bytes are enough to tell.
PictureFormat sniffPicture(const uint8_t* data, size_t size);

// The largest picture a decode may give, in pixels each way. A picture larger than this is
// scaled down as it decodes (keeping its shape) where its format allows it, else refused.
struct PictureCap {
    static constexpr int kMaxSide = 2048;
    int maxWidth = kMaxSide;
    int maxHeight = kMaxSide;
    // The cap of a view of `w` x `h` pixels: twice its size each way (a sharp picture on a
    // view that grows a little), never above kMaxSide; a view without a size gets kMaxSide.
    static PictureCap forView(float w, float h);
};

// Pictures whose header declares more than this are refused whatever the cap: the work of
// decoding grows with the picture as sent, not as kept.
inline constexpr int64_t kMaxSourcePixels = int64_t{8192} * 8192;
inline constexpr int kMaxSourceSide = 16384;

// The size a picture's header declares, read without decoding anything. False with `error`
// set when the header is not there or broken.
bool pictureSize(const uint8_t* data, size_t size, int& width, int& height, std::string& error);

// Decodes a PNG (libpng), JPEG (libjpeg-turbo) or WebP (libwebp) body into RGBA8 pixels (row 0
// at the bottom, as textures keep them), no larger than `cap`: the declared size is read first,
// and nothing is allocated for a picture that is refused. JPEG and WebP scale down as they
// decode; a PNG larger than the cap is averaged down row by row as it decodes (an interlaced
// one is refused). False with `error` set for anything that is not such a picture, or one that
// is too large; `out` is then left as it was.
bool decodePicture(const uint8_t* data, size_t size, Texture& out, std::string& error,
                   PictureCap cap = {});

// The decode as a named task of the engine's worker (engine/core/named_task_table.h), so that the
// page's Web Worker runs it too. Its input is the body followed by the cap (two 4-byte sizes);
// its output the pixels followed by the width, the height (4 bytes each) and a status byte 0,
// or an error message followed by two zero sizes and a status byte 1: the pixels then become a
// texture without being copied.
inline constexpr const char* kPictureDecodeTask = "engine.decode-picture";
std::vector<uint8_t> decodePictureTask(std::span<const uint8_t> input);
void appendPictureCap(std::vector<uint8_t>& body, const PictureCap& cap);
// The task's output into a texture (its pixels moved), or false with the error.
bool takeDecodedPicture(std::vector<uint8_t>& output, Texture& out, std::string& error);

}  // namespace engine
