// Pictures from outside the game (the ad network's) decoded by the formats' own libraries, which
// are made and fuzzed for hostile input: libpng, libjpeg-turbo and libwebp. Both C decoders
// report errors by longjmp: the functions that call setjmp hold nothing with a destructor, and
// everything a failure must clean up lives in a state object owned by their caller.
#include "engine/render/picture_decode.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

namespace engine {

// Each length test comes before the bytes it guards, so short or empty input ends as None. Bytes 4
// to 7 of a RIFF file hold its length and are skipped.
PictureFormat sniffPicture(const uint8_t* d, size_t n) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (n >= 8 && std::memcmp(d, kPng, 8) == 0) return PictureFormat::Png;
    if (n >= 3 && d[0] == 0xff && d[1] == 0xd8 && d[2] == 0xff) return PictureFormat::Jpeg;
    if (n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0)
        return PictureFormat::WebP;
    return PictureFormat::None;
}

// Allows two pixels per unit of view on each side: a width of 100.3 gives 200.6, rounded to 201. A
// tiny view still gets at least 1.
PictureCap PictureCap::forView(float w, float h) {
    auto side = [](float v) {
        if (!(v > 0.0f)) return kMaxSide;  // no size (or not a number)
        const float twice = 2.0f * v;
        // Compared as a float before the conversion, because turning a huge or infinite float into
        // an int is undefined.
        return twice >= static_cast<float>(kMaxSide) ? kMaxSide
                                                     : std::max(1, static_cast<int>(twice + 0.5f));
    };
    return {side(w), side(h)};
}

namespace {

const char* formatName(PictureFormat f) {
    return f == PictureFormat::Png ? "PNG" : f == PictureFormat::Jpeg ? "JPEG" : "WebP";
}

std::string sizeText(int w, int h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

// A declared size the decoders are not asked to work through at all.
bool sourceTooLarge(int w, int h, std::string& error) {
    // The product is taken in 64 bits: 50000 x 50000 would overflow an int. Zero and negative
    // sides fail the test too and are refused.
    if (w > 0 && h > 0 && w <= kMaxSourceSide && h <= kMaxSourceSide &&
        int64_t{w} * h <= kMaxSourcePixels)
        return false;
    error = "picture of " + sizeText(w, h) + " pixels refused";
    return true;
}

std::string refusedOverCap(int w, int h, const PictureCap& cap) {
    return "picture of " + sizeText(w, h) + " pixels refused (at most " +
           sizeText(cap.maxWidth, cap.maxHeight) + " here)";
}

// What a decode fills in; owned outside the functions that call setjmp.
struct Decoded {
    // Holds the size in the header after a header-only run, and the size of the decoded output
    // after a full one. pngDecode relies on the first when it checks what libpng reads.
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;   // row 0 at the bottom
    // Doubles as storage for the row pointers when a PNG is decoded unscaled.
    std::vector<uint8_t> row;    // one source row, for decoders that give rows
    std::vector<uint32_t> sums;  // a scaled PNG's running sums, a row of output
    // Starts empty and stays so when a decoder fails without giving a reason. Its size fits the
    // longest message libjpeg can format.
    char message[JMSG_LENGTH_MAX > 200 ? JMSG_LENGTH_MAX : 200] = {};
};

// ---- PNG

struct PngSource {
    const uint8_t* data;
    size_t size;
    // Bytes consumed so far; never more than size.
    size_t at;
};

void pngRead(png_structp png, png_bytep to, png_size_t n) {
    auto* s = static_cast<PngSource*>(png_get_io_ptr(png));
    // Subtracting cannot wrap because at never passes size, whereas at + n might. png_error does
    // not return, so the copy below is reached only with enough bytes left.
    if (n > s->size - s->at) png_error(png, "truncated");
    std::memcpy(to, s->data + s->at, n);
    s->at += n;
}

void pngError(png_structp png, png_const_charp message) {
    auto* out = static_cast<Decoded*>(png_get_error_ptr(png));
    std::snprintf(out->message, sizeof out->message, "%s", message ? message : "error");
    // libpng requires its error handler not to return; the jump lands at the setjmp in pngDecode,
    // which frees the reader.
    png_longjmp(png, 1);
}

// Replaces libpng's default, which prints warnings to stderr.
void pngWarning(png_structp, png_const_charp) {}

// TooLarge means the picture could not be brought within the cap. It carries no message, as
// decodePicture words that refusal itself.
enum class Outcome { Ok, Broken, TooLarge };

// Reads the header only (headerOnly) or the whole picture, averaged down by `factor` each way.
// Nothing here has a destructor: a longjmp from libpng may leave it at any point.
Outcome pngDecode(const uint8_t* data, size_t size, Decoded* out, bool headerOnly,
                  const PictureCap* cap) {
    if (headerOnly) {
        // The header chunk comes first, at a fixed place: read without libpng, which would
        // read on to the first pixel data.
        if (size < 33 || std::memcmp(data + 12, "IHDR", 4) != 0) {
            std::snprintf(out->message, sizeof out->message, "no header");
            return Outcome::Broken;
        }
        // PNG numbers are stored high byte first: 00 00 01 02 reads as 258.
        auto be32 = [&](size_t at) {
            return (uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) |
                   (uint32_t{data[at + 2]} << 8) | uint32_t{data[at + 3]};
        };
        // The signature takes 8 bytes, the chunk's length and type 8 more, so width is at 16 and
        // height at 20. The 33 bytes demanded above run to the end of this chunk's checksum.
        const uint32_t w = be32(16), h = be32(20);
        // Values above the largest int would turn negative in the casts below.
        if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) {
            std::snprintf(out->message, sizeof out->message, "bad size in its header");
            return Outcome::Broken;
        }
        out->width = static_cast<int>(w);
        out->height = static_cast<int>(h);
        return Outcome::Ok;
    }
    PngSource src{data, size, 0};
    // The Decoded object is handed over as the error pointer, which is how pngError finds where to
    // write its message.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, out, pngError, pngWarning);
    if (!png) return Outcome::Broken;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Outcome::Broken;
    }
    // Any later libpng error resumes here. Both pointers are set before this call and not changed
    // until the reader is destroyed, so their values are still defined after a jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Outcome::Broken;
    }
    // Any declared size is read, and refused by the caller with its own words.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_set_chunk_malloc_max(png, 4u << 20);  // text and other side chunks
    png_set_read_fn(png, &src, pngRead);
    png_read_info(png, info);
    const int w = static_cast<int>(png_get_image_width(png, info));
    const int h = static_cast<int>(png_get_image_height(png, info));
    // The size limits were applied to the numbers read by hand, so libpng must see the same ones
    // before anything is allocated from them.
    if (w != out->width || h != out->height || w <= 0 || h <= 0) png_error(png, "bad header");
    // Any kind of PNG as 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Fills in opaque alpha where there is none; transparency given by a palette or a key colour
    // has already become alpha through png_set_expand.
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    // Has to be requested before the update below. It returns 1 for a plain picture and more for
    // an interlaced one.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Buffers below are sized at four bytes a pixel, so a different row size would make libpng
    // write outside them.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) png_error(png, "bad row size");
    const int fx = (w + cap->maxWidth - 1) / cap->maxWidth;
    const int fy = (h + cap->maxHeight - 1) / cap->maxHeight;
    // The larger factor serves both axes, which keeps the shape. For 1000 x 300 under a cap of 400
    // x 400, fx is 3 and fy is 1, so f is 3 and the output is 334 x 100.
    const int f = fx > fy ? fx : fy;
    if (f > 1 && passes > 1) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Outcome::TooLarge;  // an interlaced picture needs all of itself at once
    }
    // Rounded up, so leftover columns and rows get a narrower block of their own at the right and
    // bottom edges.
    const int ow = (w + f - 1) / f, oh = (h + f - 1) / f;
    const size_t outRow = static_cast<size_t>(ow) * 4;
    out->rgba.assign(outRow * static_cast<size_t>(oh), 0);
    if (f == 1) {
        // Whole rows straight into place, the bottom row first; every pass writes over them.
        out->row.assign(static_cast<size_t>(h) * sizeof(png_bytep), 0);
        // Keeping the pointer array in a vector owned by the caller means that a jump out of
        // png_read_image leaks nothing.
        auto* rows = reinterpret_cast<png_bytep*>(out->row.data());
        for (int y = 0; y < h; ++y)
            rows[y] = out->rgba.data() + outRow * static_cast<size_t>(h - 1 - y);
        png_read_image(png, rows);
    } else {
        out->row.assign(static_cast<size_t>(w) * 4, 0);
        out->sums.assign(outRow, 0);
        for (int y = 0; y < h; ++y) {
            png_read_row(png, out->row.data(), nullptr);
            const uint8_t* px = out->row.data();
            // Each source pixel is added to the sum of its output column: with f = 3 and w = 10,
            // columns 0 to 2 go to 0 and column 9 goes alone to 3.
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c)
                    out->sums[static_cast<size_t>(x / f) * 4 + static_cast<size_t>(c)] +=
                        px[static_cast<size_t>(x) * 4 + static_cast<size_t>(c)];
            const int block = y / f;
            // A row of output is written once its block is full, or at the last source row even if
            // the block is short.
            if ((y + 1) % f != 0 && y != h - 1) continue;
            // With h = 10 and f = 3, the last row is y = 9 in block 3, giving one row; dividing by
            // the full nine pixels would darken that edge.
            const int rowsIn = y - block * f + 1;
            uint8_t* to = out->rgba.data() + outRow * static_cast<size_t>(oh - 1 - block);
            for (int ox = 0; ox < ow; ++ox) {
                const int colsIn = (ox == ow - 1) ? w - ox * f : f;
                const uint32_t n = static_cast<uint32_t>(rowsIn * colsIn);
                for (int c = 0; c < 4; ++c) {
                    uint32_t& s = out->sums[static_cast<size_t>(ox) * 4 + static_cast<size_t>(c)];
                    // Half the count is added to round to nearest: a sum of 500 over 9 pixels
                    // gives 504 / 9 = 56.
                    to[static_cast<size_t>(ox) * 4 + static_cast<size_t>(c)] =
                        static_cast<uint8_t>((s + n / 2) / n);
                    // Cleared for the next block, which adds into the same sums.
                    s = 0;
                }
            }
        }
    }
    // Reads through to the end chunk, so a file cut off after its pixels still counts as broken.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    out->width = ow;
    out->height = oh;
    return Outcome::Ok;
}

// ---- JPEG

struct JpegError {
    // Must stay the first member: libjpeg hands back a pointer to this part, and jpegError casts
    // it to the whole struct.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    Decoded* out;
};

// Stands in for libjpeg's own error_exit, which would end the process. Like that one, it must not
// return.
void jpegError(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    char text[JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, text);
    std::snprintf(e->out->message, sizeof e->out->message, "%s", text);
    std::longjmp(e->jump, 1);
}

// Damage that libjpeg can work around is reported through this hook, so such a picture still
// decodes.
void jpegQuiet(j_common_ptr, int) {}

// A progressive picture is read scan by scan: a hostile one may send thousands of empty scans.
struct JpegProgress {
    jpeg_progress_mgr mgr;
};

void jpegProgress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    // The 101st scan ends the decode: error_exit leads to jpegError, which jumps back into
    // jpegDecode.
    if (d->is_decompressor && d->input_scan_number > 100) {
        cinfo->err->msg_code = JERR_BAD_SCAN_SCRIPT;
        (*cinfo->err->error_exit)(cinfo);
    }
}

// The scale (n/8) that brings w x h within the cap, or 0 when none does.
int jpegScale(int w, int h, const PictureCap& cap) {
    // Tries the largest scale first and rounds up as libjpeg does. For 1000 x 600 under 400 x 400,
    // n = 4 gives a width of 500, too wide, and n = 3 gives 375 x 225, which fits.
    for (int n = 8; n >= 1; --n)
        if ((int64_t{w} * n + 7) / 8 <= cap.maxWidth && (int64_t{h} * n + 7) / 8 <= cap.maxHeight)
            return n;
    return 0;
}

Outcome jpegDecode(const uint8_t* data, size_t size, Decoded* out, bool headerOnly,
                   const PictureCap* cap) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    JpegProgress progress;
    // Creation itself can fail and jump to the cleanup, which must then find null pointers and not
    // stack garbage.
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegError;
    err.mgr.emit_message = jpegQuiet;
    err.out = out;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return Outcome::Broken;
    }
    jpeg_create_decompress(&cinfo);
    // Never more than this for one picture (a progressive one keeps all its coefficients).
    cinfo.mem->max_memory_to_use = 48l << 20;
    // Set after jpeg_create_decompress, because that call clears the struct apart from the error
    // manager.
    progress.mgr.progress_monitor = jpegProgress;
    cinfo.progress = &progress.mgr;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    const int w = static_cast<int>(cinfo.image_width), h = static_cast<int>(cinfo.image_height);
    out->width = w;
    out->height = h;
    if (headerOnly) {
        jpeg_destroy_decompress(&cinfo);
        return Outcome::Ok;
    }
    const int scale = jpegScale(w, h, *cap);
    if (scale == 0) {
        jpeg_destroy_decompress(&cinfo);
        return Outcome::TooLarge;
    }
    cinfo.scale_num = static_cast<unsigned>(scale);
    cinfo.scale_denom = 8;
    // An extension of libjpeg-turbo that writes four bytes a pixel with opaque alpha, so rows go
    // straight into the output.
    cinfo.out_color_space = JCS_EXT_RGBA;
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&cinfo);
    const int ow = static_cast<int>(cinfo.output_width), oh = static_cast<int>(cinfo.output_height);
    // Checks the size libjpeg settled on, not the one predicted by jpegScale, since the buffer and
    // row addresses are built from it.
    if (ow <= 0 || oh <= 0 || ow > cap->maxWidth || oh > cap->maxHeight ||
        cinfo.output_components != 4) {
        jpeg_destroy_decompress(&cinfo);
        return Outcome::TooLarge;
    }
    const size_t outRow = static_cast<size_t>(ow) * 4;
    out->rgba.assign(outRow * static_cast<size_t>(oh), 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Taken before the read, which advances output_scanline. The top source row goes to the
        // last row of the output.
        const int y = static_cast<int>(cinfo.output_scanline);
        JSAMPROW row = out->rgba.data() + outRow * static_cast<size_t>(oh - 1 - y);
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    out->width = ow;
    out->height = oh;
    return Outcome::Ok;
}

// ---- WebP

Outcome webpDecode(const uint8_t* data, size_t size, Decoded* out, bool headerOnly,
                   const PictureCap* cap) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return Outcome::Broken;
    // Also fills config.input, from which the size is taken. libwebp returns status codes, so this
    // decoder needs no setjmp.
    if (WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK) {
        std::snprintf(out->message, sizeof out->message, "bad header");
        return Outcome::Broken;
    }
    const int w = config.input.width, h = config.input.height;
    out->width = w;
    out->height = h;
    if (headerOnly) return Outcome::Ok;
    int ow = w, oh = h;
    if (w > cap->maxWidth || h > cap->maxHeight) {
        // Scaled to fit, keeping the shape.
        const double k = std::min(static_cast<double>(cap->maxWidth) / w,
                                  static_cast<double>(cap->maxHeight) / h);
        // Truncated so as to stay within the cap: 1000 x 300 under 400 x 400 gives k = 0.4 and 400
        // x 120. A side that would come to 0, such as 1 x 0.4, is held at 1.
        ow = std::max(1, static_cast<int>(w * k));
        oh = std::max(1, static_cast<int>(h * k));
        config.options.use_scaling = 1;
        config.options.scaled_width = ow;
        config.options.scaled_height = oh;
    }
    config.options.flip = 1;  // the bottom row first
    const size_t outRow = static_cast<size_t>(ow) * 4;
    out->rgba.assign(outRow * static_cast<size_t>(oh), 0);
    config.output.colorspace = MODE_RGBA;
    // Makes libwebp write into our vector, with the size below as its bound, and WebPFreeDecBuffer
    // then leaves that memory alone.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out->rgba.data();
    config.output.u.RGBA.stride = static_cast<int>(outRow);
    config.output.u.RGBA.size = out->rgba.size();
    const VP8StatusCode status = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        std::snprintf(out->message, sizeof out->message, "error %d", static_cast<int>(status));
        return Outcome::Broken;
    }
    out->width = ow;
    out->height = oh;
    return Outcome::Ok;
}

// The cap is read only in a full decode; a header-only run ignores it.
Outcome run(PictureFormat f, const uint8_t* data, size_t size, Decoded* out, bool headerOnly,
            const PictureCap* cap) {
    switch (f) {
        case PictureFormat::Png:
            return pngDecode(data, size, out, headerOnly, cap);
        case PictureFormat::Jpeg:
            return jpegDecode(data, size, out, headerOnly, cap);
        case PictureFormat::WebP:
            return webpDecode(data, size, out, headerOnly, cap);
        case PictureFormat::None:
            break;
    }
    return Outcome::Broken;
}

bool header(PictureFormat f, const uint8_t* data, size_t size, Decoded& out, std::string& error) {
    // Turned away first, because formatName calls anything other than PNG and JPEG a WebP.
    if (f == PictureFormat::None) {
        error = "not a picture (PNG, JPEG or WebP)";
        return false;
    }
    const PictureCap none;
    if (run(f, data, size, &out, true, &none) != Outcome::Ok) {
        error = std::string("broken ") + formatName(f) + " picture: " + out.message;
        return false;
    }
    return true;
}

}  // namespace

// Reports the declared size without applying any limit, so a picture measured here may still be
// refused by decodePicture. On failure width and height are left untouched.
bool pictureSize(const uint8_t* data, size_t size, int& width, int& height, std::string& error) {
    Decoded d;
    if (!header(sniffPicture(data, size), data, size, d, error)) return false;
    width = d.width;
    height = d.height;
    return true;
}

// Runs the decoder twice, first for the header and then for the pixels. The texture is written
// only after success, so a failure leaves the old picture in place.
bool decodePicture(const uint8_t* data, size_t size, Texture& out, std::string& error,
                   PictureCap cap) {
    // The PNG path divides by these, so they must be at least 1.
    if (cap.maxWidth < 1) cap.maxWidth = 1;
    if (cap.maxHeight < 1) cap.maxHeight = 1;
    if (cap.maxWidth > PictureCap::kMaxSide) cap.maxWidth = PictureCap::kMaxSide;
    if (cap.maxHeight > PictureCap::kMaxSide) cap.maxHeight = PictureCap::kMaxSide;
    const PictureFormat f = sniffPicture(data, size);
    // The declared size first: nothing is allocated for a picture refused by it.
    auto d = std::make_unique<Decoded>();
    if (!header(f, data, size, *d, error)) return false;
    if (sourceTooLarge(d->width, d->height, error)) return false;
    const int w = d->width, h = d->height;
    switch (run(f, data, size, d.get(), false, &cap)) {
        case Outcome::Ok:
            break;
        case Outcome::TooLarge:
            error = refusedOverCap(w, h, cap);
            return false;
        case Outcome::Broken:
            error = std::string("broken ") + formatName(f) + " picture: " + d->message;
            return false;
    }
    out.width = d->width;
    out.height = d->height;
    out.rgba = std::move(d->rgba);
    // Tells TextureCache that its GL copy is out of date.
    ++out.version;
    return true;
}

namespace {

// Low byte first on every machine: 258 is written as 02 01 00 00. getU32 reads the same order and
// needs four readable bytes.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
uint32_t getU32(const uint8_t* in) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
        v |= static_cast<uint32_t>(in[k]) << (8 * k);
    return v;
}

}  // namespace

// Adds the eight-byte tail that decodePictureTask takes off the end of its input, width before
// height.
void appendPictureCap(std::vector<uint8_t>& body, const PictureCap& cap) {
    putU32(body, static_cast<uint32_t>(cap.maxWidth));
    putU32(body, static_cast<uint32_t>(cap.maxHeight));
}

// Takes picture bytes followed by a cap, and returns a payload followed by width, height and a
// status byte. With the sizes at the end, the pixel vector can be moved into the result without
// copying it.
std::vector<uint8_t> decodePictureTask(std::span<const uint8_t> input) {
    std::vector<uint8_t> out;
    Texture t;
    std::string error;
    bool ok = false;
    if (input.size() < 8) {
        error = "malformed decode request";
    } else {
        const uint8_t* tail = input.data() + input.size() - 8;
        PictureCap cap;
        // Limited while still unsigned, so a value such as 0xffffffff becomes kMaxSide and not a
        // negative int. Zero passes through and is raised to 1 by decodePicture.
        cap.maxWidth = static_cast<int>(std::min<uint32_t>(getU32(tail), PictureCap::kMaxSide));
        cap.maxHeight =
            static_cast<int>(std::min<uint32_t>(getU32(tail + 4), PictureCap::kMaxSide));
        ok = decodePicture(input.data(), input.size() - 8, t, error, cap);
    }
    if (ok) {
        out = std::move(t.rgba);
        putU32(out, static_cast<uint32_t>(t.width));
        putU32(out, static_cast<uint32_t>(t.height));
        out.push_back(0);
    } else {
        // On failure the payload is the error text, with both sizes 0 and status 1.
        out.assign(error.begin(), error.end());
        putU32(out, 0);
        putU32(out, 0);
        out.push_back(1);
    }
    return out;
}

// Undoes the layout of decodePictureTask. Success consumes the output vector; a failure leaves
// both it and the texture unchanged.
bool takeDecodedPicture(std::vector<uint8_t>& output, Texture& out, std::string& error) {
    if (output.size() < 9) {
        error = "the picture decoder gave nothing";
        return false;
    }
    // Length of the payload in front of the nine trailing bytes: a 2 x 3 picture has 24 bytes of
    // pixels in an output of 33.
    const size_t at = output.size() - 9;
    const uint32_t w = getU32(output.data() + at), h = getU32(output.data() + at + 4);
    const uint8_t status = output[at + 8];
    if (status != 0) {
        error.assign(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(at));
        if (error.empty()) error = "the picture decoder failed without a reason";
        return false;
    }
    // Bounding both sides first keeps the product in range; it must then match the payload
    // exactly, as later code indexes the pixels by width and height.
    if (w == 0 || h == 0 || w > PictureCap::kMaxSide || h > PictureCap::kMaxSide ||
        size_t{w} * h * 4 != at) {
        error = "the picture decoder gave a malformed picture";
        return false;
    }
    // Shrinking drops the trailer without reallocating, and the same storage then becomes the
    // texture's pixels.
    output.resize(at);
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.rgba = std::move(output);
    ++out.version;
    return true;
}

}  // namespace engine
