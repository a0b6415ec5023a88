#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/ui/widgets.h"

namespace engine {

class Font;

// The next code point of UTF-8 text at byte `i`, advancing `i`. A malformed or truncated
// sequence, an overlong form, a surrogate or a value past U+10FFFF gives U+FFFD and skips one
// byte, so bad text still shows (as boxes) and never reads past the end.
uint32_t nextCodepoint(std::string_view text, size_t& i);

struct PlacedGlyph {
    glm::vec2 min{0.0f}, max{0.0f};      // screen pixels, origin bottom left
    glm::vec2 uvMin{0.0f}, uvMax{0.0f};  // atlas; uvMin is the glyph's top-left texel
};

struct TextLine {
    size_t begin = 0, end = 0;  // bytes of the text
    float width = 0.0f;         // pixels
};

struct TextStyle {
    int pixelSize = 32;
    Text::Align align = Text::Align::Center;
    Text::VerticalAlign verticalAlign = Text::VerticalAlign::Middle;
    bool wrap = true;
    float lineSpacing = 1.0f;
};

// Scratch kept by the caller between frames, so that laying out allocates nothing once warm.
struct TextScratch {
    struct Unit {
        size_t begin, end;
        float width;
        enum Kind : uint8_t { Word, Space, Newline } kind;
    };
    std::vector<Unit> units;
    std::vector<TextLine> lines;
};

// Breaks `text` into lines that fit `rect` (x, y, width, height in screen pixels) and appends
// one PlacedGlyph per visible glyph to `out`. Lines break at '\n'; with wrapping also after
// spaces and between Chinese characters (never before closing punctuation), and inside a word
// only when the word alone is wider than the rectangle. Text that is taller than the rectangle
// overflows it, as labels do. Returns the lines laid out.
const std::vector<TextLine>& layoutText(Font& font, std::string_view text, const TextStyle& style,
                                        const glm::vec4& rect, TextScratch& scratch,
                                        std::vector<PlacedGlyph>& out);

}  // namespace engine
