// The picture decoders under a cap: every format scaled down (or refused) as it decodes, the
// declared size read first, hostile pictures refused with a clear error, and the decode as the
// worker's named task.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/picture_decode.h"
#include "support/picture_encode.h"

#include <zlib.h>

namespace {

namespace pe = picture_encode;

// Passes the bytes of a string to the decoder; a caller that gives no cap gets the default one.
bool decode(const std::string& body, engine::Texture& t, std::string& error,
            engine::PictureCap cap = {}) {
    return engine::decodePicture(reinterpret_cast<const uint8_t*>(body.data()), body.size(), t,
                                 error, cap);
}

// Opens in binary so that no byte is translated. A file that can't be opened gives an empty string
// and no error, so the caller has to check for that.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PictureCap, IsTwiceTheViewEachWayUpToTheMaximum) {
    struct Case {
        float w, h;
        int capW, capH;
    };
    // Each side is handled alone. 100.4 doubles to 200.8 and becomes 201, not 200; 1500 doubles to
    // 3000 and is held to 2048; a side of zero or less counts as unknown and gets the full
    // maximum, while the other side is still doubled.
    for (const Case& c : std::vector<Case>{{800, 450, 1600, 900},
                                           {100.4f, 50, 201, 100},
                                           {1500, 300, 2048, 600},
                                           {0, 0, 2048, 2048},
                                           {-5, 40, 2048, 80}}) {
        auto cap = engine::PictureCap::forView(c.w, c.h);
        EXPECT_EQ(cap.maxWidth, c.capW) << c.w;
        EXPECT_EQ(cap.maxHeight, c.capH) << c.h;
    }
}

TEST(PictureDecode, LargePicturesScaleDownToTheCapOrAreRefused) {
    struct Case {
        const char* what;
        std::string body;
        engine::PictureCap cap;
        int w, h;            // 0: refused
        const char* reason;  // part of the refusal
    };
    // PNG is averaged by a whole factor and partial blocks round up: 300x200 by 3 gives 100x67,
    // and 4096 needs a factor of 5 to fit 900, giving 820. JPEG scales in eighths: 4000 fits 900
    // at one eighth, 500, but not at two, 1000. For 800x450 even one eighth is 100 wide, over a
    // cap of 50, so it is refused.
    const std::vector<Case> cases = {
        {"PNG within the cap", pe::png(300, 200), {}, 300, 200, ""},
        {"PNG averaged down by 3", pe::png(300, 200), {100, 100}, 100, 67, ""},
        // A few kilobytes that declare 4096x4096: averaged down as it decodes, row by row.
        {"1-bit PNG of 4096x4096", pe::png(4096, 4096, true), {1600, 900}, 820, 820, ""},
        {"interlaced PNG within the cap", pe::png(300, 200, false, true), {}, 300, 200, ""},
        {"interlaced PNG over the cap",
         pe::png(300, 200, false, true),
         {100, 100},
         0,
         0,
         "300x200 pixels refused (at most 100x100 here)"},
        {"JPEG of 4000x4000 at an eighth", pe::jpeg(4000, 4000), {1600, 900}, 500, 500, ""},
        {"JPEG at its own size", pe::jpeg(800, 450), {800, 450}, 800, 450, ""},
        {"progressive JPEG at a half", pe::jpeg(1000, 600, true), {600, 600}, 500, 300, ""},
        {"JPEG no eighth brings within", pe::jpeg(800, 450), {50, 50}, 0, 0, "800x450"},
        {"WebP scaled to fit", pe::webp(400, 200), {100, 100}, 100, 50, ""},
        {"WebP within the cap", pe::webp(400, 200), {}, 400, 200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Texture t;
        std::string error;
        const bool ok = decode(c.body, t, error, c.cap);
        // A zero width marks a case that must be refused. A refusal has to name the reason and
        // leave the texture without pixels.
        if (!c.w) {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            EXPECT_TRUE(t.rgba.empty());
            continue;
        }
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(t.width, c.w);
        EXPECT_EQ(t.height, c.h);
        // Four bytes a pixel. This check must stop the test on failure, because the rows below are
        // indexed from the expected size.
        ASSERT_EQ(t.rgba.size(), static_cast<size_t>(c.w) * static_cast<size_t>(c.h) * 4);
        // Row 0 is the picture's bottom (blue), the last row its top (red), after any scale.
        const uint8_t* bottom = &t.rgba[0];
        // Index of the first pixel of the last row: the rows before it times the bytes in a row.
        const uint8_t* top = &t.rgba[static_cast<size_t>(c.h - 1) * static_cast<size_t>(c.w) * 4];
        // The limits are wide because JPEG is lossy and scaling blends neighbouring rows, so the
        // colours are only roughly pure.
        EXPECT_GT(bottom[2], 150);
        EXPECT_LT(bottom[0], 100);
        EXPECT_GT(top[0], 150);
        EXPECT_LT(top[2], 100);
        EXPECT_EQ(top[3], 255);
    }
}

// A PNG's signature and header chunk alone, declaring `w` x `h`.
std::string pngHeaderOnly(uint32_t w, uint32_t h) {
    // The chunk type is part of this string because a PNG checksum covers the type and the data,
    // but not the length in front of them.
    std::string ihdr = "IHDR";
    // PNG stores its numbers with the highest byte first, so the loop shifts down from the top
    // byte.
    for (uint32_t v : {w, h})
        for (int k = 3; k >= 0; --k)
            ihdr.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
    // The explicit length is needed: the literal holds zero bytes, and without it the string would
    // end at the first one.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), static_cast<uInt>(ihdr.size()));
    // Eight bytes of signature and four of chunk length. The length is 13: two sizes of four bytes
    // and the five bytes after them.
    std::string out("\x89PNG\r\n\x1a\n\x00\x00\x00\x0d", 12);
    out += ihdr;
    for (int k = 3; k >= 0; --k)
        out.push_back(static_cast<char>((crc >> (8 * k)) & 0xff));
    return out;
}

TEST(PictureDecode, HostilePicturesAreRefusedWithoutDecodingThem) {
    struct Case {
        const char* what;
        std::string body;
        const char* reason;
    };
    // The oversized headers carry a correct checksum, so the refusal comes from the size they
    // declare. 20000x10 has few pixels but one side that is too long. The header cut at 20 bytes
    // ends right after the width, with no height to read.
    const std::vector<Case> cases = {
        // Counts of a Huffman table that add up to more than 256 codes.
        {"bad Huffman table",
         readFile(std::string(SLIMETOYS_SOURCE_DIR) + "/tests/fixtures/pictures/dht.jpg"),
         "broken JPEG picture"},
        {"PNG declaring 16000x16000", pngHeaderOnly(16000, 16000), "16000x16000 pixels refused"},
        {"PNG declaring 20000x10", pngHeaderOnly(20000, 10), "20000x10 pixels refused"},
        {"PNG declaring no pixels", pngHeaderOnly(0, 10), "broken PNG"},
        {"PNG header cut short", pngHeaderOnly(10, 10).substr(0, 20), "broken PNG"},
        {"JPEG signature alone", std::string("\xff\xd8\xff", 3), "broken JPEG"},
        {"WebP signature alone", std::string("RIFF\x10\x00\x00\x00WEBPVP8 ", 16), "broken WebP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Catches a fixture that could not be read, which would otherwise be tested as an empty
        // picture.
        ASSERT_FALSE(c.body.empty());
        engine::Texture t;
        std::string error;
        EXPECT_FALSE(decode(c.body, t, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // The declared size is read from the header alone.
    int w = 0, h = 0;
    std::string error;
    // No pixel data follows this header, so a size can only come from the header itself.
    const std::string header = pngHeaderOnly(4096, 4096);
    ASSERT_TRUE(engine::pictureSize(reinterpret_cast<const uint8_t*>(header.data()), header.size(),
                                    w, h, error))
        << error;
    EXPECT_EQ(w, 4096);
    EXPECT_EQ(h, 4096);
}

TEST(PictureDecode, TheWorkersTaskGivesThePixelsOrTheError) {
    std::string png = pe::png(300, 200);
    std::vector<uint8_t> input(png.begin(), png.end());
    // The cap travels in the same buffer, after the picture's bytes, so it has to be appended
    // last.
    engine::appendPictureCap(input, {100, 100});
    std::vector<uint8_t> output = engine::decodePictureTask(input);
    engine::Texture t;
    std::string error;
    ASSERT_TRUE(engine::takeDecodedPicture(output, t, error)) << error;
    EXPECT_EQ(t.width, 100);
    EXPECT_EQ(t.height, 67);
    EXPECT_EQ(t.rgba.size(), 100u * 67u * 4u);

    // The cap is the request's; one above the maximum is held to it.
    std::vector<uint8_t> big(png.begin(), png.end());
    engine::appendPictureCap(big, {100000, 100000});
    output = engine::decodePictureTask(big);
    ASSERT_TRUE(engine::takeDecodedPicture(output, t, error)) << error;
    // The picture is smaller than the maximum, so it keeps its own width in spite of the huge cap.
    EXPECT_EQ(t.width, 300);

    struct Bad {
        std::vector<uint8_t> input;
        const char* reason;
    };
    // An empty request fails as malformed. Eight bytes get past that check and fail later, because
    // they hold no known picture.
    for (const Bad& b : {Bad{{}, "malformed"}, Bad{{1, 2, 3, 4, 5, 6, 7, 8}, "not a picture"}}) {
        output = engine::decodePictureTask(b.input);
        // Emptied before each try, so a message left by an earlier failure can't satisfy the
        // check.
        error.clear();
        EXPECT_FALSE(engine::takeDecodedPicture(output, t, error));
        EXPECT_NE(error.find(b.reason), std::string::npos) << error;
    }
    // An answer that does not add up (as from a broken worker) is refused, not read past.
    for (std::vector<uint8_t> broken :
         {std::vector<uint8_t>{}, std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0, 0},
          std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0xfd}}) {
        error.clear();
        EXPECT_FALSE(engine::takeDecodedPicture(broken, t, error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
