#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// A TrueType face (FreeType) and a one-channel atlas of the glyphs drawn so far. Glyphs are
// rasterised on first use at the pixel size asked for, so a steady frame that shows the same
// texts rasterises and allocates nothing. The default face covers Chinese and Latin.
class Font {
  public:
    struct Glyph {
        int x = 0, y = 0, w = 0, h = 0;  // rectangle in the atlas (y down); w == 0: blank
        int left = 0;                    // pen to the bitmap's left edge, pixels
        int top = 0;                     // baseline to the bitmap's top edge, pixels (up)
        float advance = 0.0f;            // pen advance, pixels
    };

    // Opens the first face of a font file or collection. nullptr with `error` set when FreeType
    // cannot read it.
    static std::unique_ptr<Font> open(const std::string& path, std::string* error);
    // $SLIMETOYS_FONT when set, else the system's CJK face.
    static std::string defaultPath();

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The glyph of a code point at `pixelSize` (clamped to 4..256). A code point the face
    // lacks gives the face's missing-glyph box.
    const Glyph& glyph(uint32_t codepoint, int pixelSize);
    float ascender(int pixelSize);    // baseline to the top of the line, pixels
    float lineHeight(int pixelSize);  // baseline to baseline, pixels

    static constexpr int kAtlasSize = 2048;
    const uint8_t* atlasPixels() const { return atlas_.data(); }
    // Rows [dirtyTop, dirtyBottom) changed since the last markUploaded(); empty when equal.
    int dirtyTop() const { return dirtyTop_; }
    int dirtyBottom() const { return dirtyBottom_; }
    void markUploaded() { dirtyTop_ = dirtyBottom_ = 0; }
    // Bumped when a full atlas is emptied to make room: every Glyph handed out before is
    // stale, and text laid out with them must be laid out again.
    uint64_t generation() const { return generation_; }

  private:
    Font() = default;
    void setSize(int pixelSize);
    bool place(int w, int h, int& x, int& y);
    void resetAtlas();

    struct Impl;
    std::unique_ptr<Impl> ft_;
    int currentSize_ = 0;
    std::unordered_map<uint64_t, Glyph> glyphs_;
    std::vector<uint8_t> atlas_;
    int shelfX_ = 1, shelfY_ = 1, shelfHeight_ = 0;
    int dirtyTop_ = 0, dirtyBottom_ = 0;
    uint64_t generation_ = 1;
};

}  // namespace engine
