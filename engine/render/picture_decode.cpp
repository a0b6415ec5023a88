/*
 * Turns the bytes of a PNG, JPEG or WebP picture into a bottom-up RGBA8 texture. decodePicture()
 * picks the decoder by signature, reads the size from the header, refuses large pictures and then
 * decodes. Both decoders deliver four bytes per pixel with the top row first, which flipInto()
 * copies into the texture upside down. The texture is touched only after decoding has succeeded.
 */
#include "engine/render/picture_decode.h"

#include <cstring>

#include <webp/decode.h>

// stb_image for PNG and JPEG, its functions kept private to this file.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wcast-align"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {

PictureFormat sniffPicture(const uint8_t* d, size_t n) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The length is tested before the bytes in each condition, so short or empty input is not read
    // past its end.
    if (n >= 8 && std::memcmp(d, kPng, 8) == 0) return PictureFormat::Png;
    if (n >= 3 && d[0] == 0xff && d[1] == 0xd8 && d[2] == 0xff) return PictureFormat::Jpeg;
    // Bytes 4 to 7 hold the RIFF chunk's size, which differs from file to file, so they are
    // skipped.
    if (n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0)
        return PictureFormat::WebP;
    return PictureFormat::None;
}

namespace {

// Rows of `top` (first row at the top, as files keep them) into the texture, bottom row first.
void flipInto(const uint8_t* top, int w, int h, Texture& out) {
    const size_t row = static_cast<size_t>(w) * 4;
    out.width = w;
    out.height = h;
    out.rgba.resize(row * static_cast<size_t>(h));
    // With h = 3, source rows 0, 1, 2 land in rows 2, 1, 0.
    for (int y = 0; y < h; ++y)
        std::memcpy(out.rgba.data() + row * static_cast<size_t>(h - 1 - y),
                    top + row * static_cast<size_t>(y), row);
    // Moves on with each fill, so new contents can be told from old ones of the same size.
    ++out.version;
}

// True, with `error` set, for an empty size or too many pixels. The product is taken in 64 bits
// because two large sides overflow an int. With a limit of 4096 * 4096 = 16777216, a picture of
// 5000x4000 (20000000) is refused, and one of exactly the limit passes.
bool tooLarge(int w, int h, int maxPixels, std::string& error) {
    if (w > 0 && h > 0 && static_cast<int64_t>(w) * h <= maxPixels) return false;
    error = "picture of " + std::to_string(w) + "x" + std::to_string(h) + " pixels refused";
    return true;
}

}  // namespace

bool decodePicture(const uint8_t* data, size_t size, Texture& out, std::string& error,
                   int maxPixels) {
    PictureFormat f = sniffPicture(data, size);
    if (f == PictureFormat::None) {
        error = "not a picture (PNG, JPEG or WebP)";
        return false;
    }
    // stb_image takes the length as an int, so a larger size would not survive the cast below.
    if (size > static_cast<size_t>(INT32_MAX)) {
        error = "picture too large";
        return false;
    }
    int w = 0, h = 0;
    if (f == PictureFormat::WebP) {
        if (!WebPGetInfo(data, size, &w, &h)) {
            error = "broken WebP picture";
            return false;
        }
        // Checked on the header's size, before the decoder allocates memory for the pixels.
        if (tooLarge(w, h, maxPixels, error)) return false;
        uint8_t* px = WebPDecodeRGBA(data, size, &w, &h);
        if (!px) {
            error = "broken WebP picture";
            return false;
        }
        flipInto(px, w, h, out);
        WebPFree(px);
        return true;
    }
    const int len = static_cast<int>(size);
    int channels = 0;
    if (!stbi_info_from_memory(data, len, &w, &h, &channels)) {
        error = std::string("broken ") + (f == PictureFormat::Png ? "PNG" : "JPEG") +
                " picture: " + stbi_failure_reason();
        return false;
    }
    if (tooLarge(w, h, maxPixels, error)) return false;
    // The final 4 asks for RGBA whatever the file holds, as flipInto() counts on four bytes per
    // pixel; `channels` still reports the file's own number.
    uint8_t* px = stbi_load_from_memory(data, len, &w, &h, &channels, 4);
    if (!px) {
        error = std::string("broken ") + (f == PictureFormat::Png ? "PNG" : "JPEG") +
                " picture: " + stbi_failure_reason();
        return false;
    }
    flipInto(px, w, h, out);
    stbi_image_free(px);
    return true;
}

}  // namespace engine
