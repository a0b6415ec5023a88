#pragma once
// Pictures of any size made at test time, for the decoders' tests, the hostile server, the
// benchmark and the fuzz targets' seeds: a PNG (RGBA, or a 1-bit palette picture that stays a
// few kilobytes however large it says it is), a JPEG and a WebP, each a simple pattern whose
// halves can be told apart (the top half red, the bottom half blue).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

// After the C headers it needs: jpeglib.h names size_t and FILE without including them.
#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>

namespace picture_encode {

inline std::vector<uint8_t> pattern(int w, int h) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p =
                &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) *
                      4];
            const bool top = y < h / 2;
            p[0] = top ? 230 : 20;
            p[1] = static_cast<uint8_t>((x * 255) / (w > 1 ? w - 1 : 1));
            p[2] = top ? 20 : 230;
            p[3] = 255;
        }
    return rgba;
}

namespace detail {
inline void pngWrite(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), n);
}
inline void pngFlush(png_structp) {}
}  // namespace detail

// An RGBA PNG (`palette1`: a 1-bit two-colour picture, top half one colour), optionally
// interlaced.
inline std::string png(int w, int h, bool palette1 = false, bool interlaced = false) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG encoding failed");
    }
    png_set_write_fn(png, &out, detail::pngWrite, detail::pngFlush);
    const int interlace = interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
    if (palette1) {
        png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 1,
                     PNG_COLOR_TYPE_PALETTE, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_color colours[2] = {{230, 20, 20}, {20, 20, 230}};
        png_set_PLTE(png, info, colours, 2);
    } else {
        png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                     PNG_COLOR_TYPE_RGBA, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
    }
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
    const std::vector<uint8_t> all = palette1 ? std::vector<uint8_t>() : pattern(w, h);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < h; ++y) {
            if (palette1) {
                std::fill(row.begin(), row.end(), static_cast<uint8_t>(y < h / 2 ? 0x00 : 0xff));
                png_write_row(png, row.data());
            } else {
                png_write_row(png, all.data() + static_cast<size_t>(y) * row.size());
            }
        }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

inline std::string jpeg(int w, int h, bool progressive = false, int quality = 80) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = 4;
    c.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
    while (c.next_scanline < c.image_height) {
        const int y = static_cast<int>(c.next_scanline);
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &row[static_cast<size_t>(x) * 4];
            const bool top = y < h / 2;
            p[0] = top ? 230 : 20;
            p[1] = static_cast<uint8_t>((x * 255) / (w > 1 ? w - 1 : 1));
            p[2] = top ? 20 : 230;
            p[3] = 255;
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string out(reinterpret_cast<const char*>(mem), size);
    std::free(mem);
    return out;
}

inline std::string webp(int w, int h) {
    const std::vector<uint8_t> rgba = pattern(w, h);
    uint8_t* out = nullptr;
    const size_t n = WebPEncodeRGBA(rgba.data(), w, h, w * 4, 75.0f, &out);
    std::string s(reinterpret_cast<const char*>(out), n);
    WebPFree(out);
    return s;
}

}  // namespace picture_encode
