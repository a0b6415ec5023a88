/*
 * Writes and reads PNG files as 8-bit RGBA with the top row first. writePng() checks the picture,
 * opens the file, points libpng at the rows in place and lets encode() do the libpng work; a
 * failure in writing or closing removes the file. readPng() uses libpng's simplified interface,
 * which converts other colour types by itself.
 */
#include "engine/render/png_image.h"

#include <cstdio>
#include <memory>

#include <png.h>

namespace engine {

namespace {

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};

}  // namespace

// The libpng part, with nothing but plain locals: libpng reports errors by longjmp.
static bool encode(FILE* file, int width, int height, png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        // Either pointer may be null here; libpng accepts that.
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // A libpng error in the calls below jumps back to this point with a non-zero value, and the
    // structs are freed here. The jump runs no destructors, so the file and the row vector belong
    // to the caller.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writePng(const std::string& path, const PixelImage& image, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "cannot write '" + path + "': " + why;
        return false;
    };
    // encode() reads height rows of width * 4 bytes without further checks, so the buffer must
    // match exactly.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() !=
            static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        return fail("the picture is empty or its pixels do not match its size");
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) return fail("the file cannot be opened (does its folder exist?)");
    std::vector<png_bytep> rows(static_cast<size_t>(image.height));
    // The cast is for libpng's signature; writing does not change the pixels.
    for (int y = 0; y < image.height; ++y)
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(image.at(0, y));
    bool ok = encode(file.get(), image.width, image.height, rows.data());
    // Closing flushes buffered data, so a full disk may show up only now. release() keeps the
    // unique_ptr from closing the file a second time.
    bool closed = std::fclose(file.release()) == 0;
    if (!ok || !closed) {
        std::remove(path.c_str());
        return fail(ok ? "the disk refused the data" : "libpng failed");
    }
    return true;
}

bool readPng(const std::string& path, PixelImage& image, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "cannot read '" + path + "': " + why;
        return false;
    };
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return fail(img.message);
    // Set between the two calls: it selects the conversion, and PNG_IMAGE_SIZE below computes the
    // buffer from it.
    img.format = PNG_FORMAT_RGBA;
    image.width = static_cast<int>(img.width);
    image.height = static_cast<int>(img.height);
    image.rgba.assign(PNG_IMAGE_SIZE(img), 0);
    // On failure `image` already carries the new size, so the caller should not use it.
    if (!png_image_finish_read(&img, nullptr, image.rgba.data(), 0, nullptr)) {
        std::string why = img.message;
        png_image_free(&img);
        return fail(why);
    }
    return true;
}

}  // namespace engine
