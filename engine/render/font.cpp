/*
 * Loads a face through FreeType and rasterises glyphs on demand into one shared atlas, whose
 * changed rows are tracked for upload. A lookup goes to the glyph map first; on a miss the glyph
 * is rendered, given a place on a shelf and copied in. When no shelf has room, the atlas and the
 * map are emptied together and the generation rises.
 */
#include "engine/render/font.h"

#include <algorithm>
#include <cstdlib>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace engine {

// The face belongs to the library, so it must go first. The null checks let open() give up
// halfway.
struct Font::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Impl() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

std::string Font::defaultPath() {
    if (const char* env = std::getenv("SLIMETOYS_FONT"); env && *env) return env;
    return "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
}

std::unique_ptr<Font> Font::open(const std::string& path, std::string* error) {
    std::unique_ptr<Font> font(new Font());
    font->ft_ = std::make_unique<Impl>();
    if (FT_Init_FreeType(&font->ft_->library) != 0) {
        if (error) *error = "FreeType could not start";
        return nullptr;
    }
    if (FT_New_Face(font->ft_->library, path.c_str(), 0, &font->ft_->face) != 0) {
        if (error) *error = "cannot open font '" + path + "'";
        return nullptr;
    }
    // FreeType selects a Unicode map by itself when the face has one, so null here means code
    // points could not be looked up.
    if (!font->ft_->face->charmap) {
        if (error) *error = "font '" + path + "' has no Unicode character map";
        return nullptr;
    }
    font->atlas_.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
    font->glyphs_.reserve(512);
    return font;
}

Font::~Font() = default;

// The size is state of the face, shared by glyphs and metrics, so each use sets it first; a
// repeated size costs nothing.
void Font::setSize(int pixelSize) {
    if (pixelSize == currentSize_) return;
    FT_Set_Pixel_Sizes(ft_->face, 0, static_cast<FT_UInt>(pixelSize));
    currentSize_ = pixelSize;
}

float Font::ascender(int pixelSize) {
    setSize(std::clamp(pixelSize, 4, 256));
    // FreeType metrics are in 64ths of a pixel: 1216 means 19 pixels.
    return static_cast<float>(ft_->face->size->metrics.ascender) / 64.0f;
}

float Font::lineHeight(int pixelSize) {
    setSize(std::clamp(pixelSize, 4, 256));
    return static_cast<float>(ft_->face->size->metrics.height) / 64.0f;
}

void Font::resetAtlas() {
    std::fill(atlas_.begin(), atlas_.end(), uint8_t{0});
    glyphs_.clear();
    shelfX_ = shelfY_ = 1;
    shelfHeight_ = 0;
    dirtyTop_ = 0;
    // Every row counts as changed, since the cleared texels must reach the GPU too.
    dirtyBottom_ = kAtlasSize;
    ++generation_;
}

bool Font::place(int w, int h, int& x, int& y) {
    // Shelf packing with a one-pixel gutter, so that bilinear sampling never bleeds.
    if (w + 2 > kAtlasSize || h + 2 > kAtlasSize) return false;
    // With shelfX_ at 2000, a glyph 60 wide would end at 2061, past 2048, so a new shelf starts
    // below the tallest glyph of this one.
    if (shelfX_ + w + 1 > kAtlasSize) {
        shelfY_ += shelfHeight_ + 1;
        shelfX_ = 1;
        shelfHeight_ = 0;
    }
    if (shelfY_ + h + 1 > kAtlasSize) return false;
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w + 1;
    shelfHeight_ = std::max(shelfHeight_, h);
    return true;
}

const Font::Glyph& Font::glyph(uint32_t codepoint, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 4, 256);
    // Size in the high half, code point in the low: the same character at two sizes is two
    // entries.
    uint64_t key = (static_cast<uint64_t>(pixelSize) << 32) | codepoint;
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;

    setSize(pixelSize);
    Glyph g;
    FT_Face face = ft_->face;
    FT_UInt index = FT_Get_Char_Index(face, codepoint);
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) == 0) {
        FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.advance = static_cast<float>(slot->advance.x) / 64.0f;
        int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
        // Blank glyphs such as the space take no atlas room but keep their advance.
        if (w > 0 && h > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            int x = 0, y = 0;
            if (!place(w, h, x, y)) {
                // Full: start over. Text already laid out this frame must be redone (generation).
                resetAtlas();
                setSize(pixelSize);
                FT_Load_Glyph(face, index, FT_LOAD_RENDER);
                place(w, h, x, y);
            }
            for (int r = 0; r < h; ++r) {
                const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
                std::copy(src, src + w,
                          atlas_.begin() + static_cast<ptrdiff_t>((y + r) * kAtlasSize + x));
            }
            g.x = x;
            g.y = y;
            g.w = w;
            g.h = h;
            // An empty range is replaced, not widened: after markUploaded() it sits at 0, and
            // min() would drag in all rows from the top.
            if (dirtyTop_ == dirtyBottom_) {
                dirtyTop_ = y;
                dirtyBottom_ = y + h;
            } else {
                dirtyTop_ = std::min(dirtyTop_, y);
                dirtyBottom_ = std::max(dirtyBottom_, y + h);
            }
        }
    }
    // Failed loads are stored as blanks too, so they are not tried again. The reference survives
    // later insertions, but not resetAtlas().
    return glyphs_.emplace(key, g).first->second;
}

}  // namespace engine
