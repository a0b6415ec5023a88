#include "engine/render/text_layout.h"

#include <cmath>

#include "engine/render/font.h"

namespace engine {

uint32_t nextCodepoint(std::string_view s, size_t& i) {
    constexpr uint32_t kBad = 0xFFFD;
    auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra;
    uint32_t cp, min;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1Fu, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0Fu, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07u, min = 0x10000;
    } else {
        ++i;
        return kBad;
    }
    if (i + static_cast<size_t>(extra) >= s.size()) {  // truncated at the end
        ++i;
        return kBad;
    }
    for (int k = 1; k <= extra; ++k) {
        uint8_t b = byte(i + static_cast<size_t>(k));
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kBad;
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kBad;
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

namespace {

// Characters that may stand on a line of their own: each one is a break opportunity (Chinese,
// Japanese, Korean and full-width forms).
bool isIdeographic(uint32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
           (cp >= 0x20000 && cp <= 0x3FFFF);
}

// Punctuation that must not begin a line: it sticks to the character before it.
bool isClosingPunctuation(uint32_t cp) {
    switch (cp) {
        case 0x3001:
        case 0x3002:
        case 0xFF0C:
        case 0xFF0E:
        case 0xFF01:
        case 0xFF1F:
        case 0xFF1A:
        case 0xFF1B:
        case 0xFF09:
        case 0x300D:
        case 0x300F:
        case 0x3011:
        case 0x300B:
        case 0x3009:
        case 0x201D:
        case 0x2019:
        case 0x2026:
        case ',':
        case '.':
        case '!':
        case '?':
        case ':':
        case ';':
        case ')':
            return true;
        default:
            return false;
    }
}

}  // namespace

const std::vector<TextLine>& layoutText(Font& font, std::string_view text, const TextStyle& style,
                                        const glm::vec4& rect, TextScratch& scratch,
                                        std::vector<PlacedGlyph>& out) {
    const int px = style.pixelSize;
    auto& units = scratch.units;
    auto& lines = scratch.lines;
    units.clear();
    lines.clear();

    // 1. Units: words (runs that do not break inside), single spaces, newlines. An ideographic
    //    character is a word of its own; closing punctuation joins the unit before it.
    uint32_t lastCp = 0;
    for (size_t i = 0; i < text.size();) {
        size_t at = i;
        uint32_t cp = nextCodepoint(text, i);
        float adv = cp == '\n' ? 0.0f : font.glyph(cp, px).advance;
        TextScratch::Unit::Kind kind = cp == '\n'                  ? TextScratch::Unit::Newline
                                       : (cp == ' ' || cp == '\t') ? TextScratch::Unit::Space
                                                                   : TextScratch::Unit::Word;
        // A word character joins the word before it unless either side is a break opportunity.
        bool joins = kind == TextScratch::Unit::Word && !units.empty() &&
                     units.back().kind == TextScratch::Unit::Word &&
                     (isClosingPunctuation(cp) || (!isIdeographic(cp) && !isIdeographic(lastCp)));
        if (joins) {
            units.back().end = i;
            units.back().width += adv;
        } else {
            units.push_back({at, i, adv, kind});
        }
        lastCp = cp;
    }

    // 2. Greedy lines; spaces where a line breaks are dropped.
    const float maxWidth = style.wrap ? rect.z : INFINITY;
    TextLine line;
    bool lineOpen = false;
    float pendingSpace = 0.0f;
    auto closeLine = [&](size_t end) {
        if (!lineOpen) line.begin = line.end = end;
        lines.push_back(line);
        lineOpen = false;
        pendingSpace = 0.0f;
    };
    for (const auto& u : units) {
        if (u.kind == TextScratch::Unit::Newline) {
            closeLine(u.begin);
            continue;
        }
        if (u.kind == TextScratch::Unit::Space) {
            if (lineOpen) pendingSpace += u.width;
            continue;
        }
        if (lineOpen && line.width + pendingSpace + u.width > maxWidth) closeLine(line.end);
        if (u.width <= maxWidth) {
            if (!lineOpen) {
                line = {u.begin, u.begin, 0.0f};
                lineOpen = true;
            }
            line.width += pendingSpace + u.width;
            line.end = u.end;
            pendingSpace = 0.0f;
            continue;
        }
        // A word wider than the rectangle on its own: split it between characters.
        for (size_t i = u.begin; i < u.end;) {
            size_t at = i;
            uint32_t cp = nextCodepoint(text, i);
            float adv = font.glyph(cp, px).advance;
            if (lineOpen && line.end > line.begin && line.width + adv > maxWidth)
                closeLine(line.end);
            if (!lineOpen) {
                line = {at, at, 0.0f};
                lineOpen = true;
            }
            line.width += adv;
            line.end = i;
        }
    }
    // The text's last line, also when it is the empty line after a final '\n'.
    if (lineOpen || lines.empty() || units.back().kind == TextScratch::Unit::Newline)
        closeLine(text.size());

    // 3. Place the glyphs: lines stacked from the top, the block aligned in the rectangle.
    const float ascender = font.ascender(px);
    const float lineHeight = font.lineHeight(px);
    const float step = lineHeight * style.lineSpacing;
    const float blockHeight = step * static_cast<float>(lines.size() - 1) + lineHeight;
    float top;
    switch (style.verticalAlign) {
        case Text::VerticalAlign::Top:
            top = rect.y + rect.w;
            break;
        case Text::VerticalAlign::Bottom:
            top = rect.y + blockHeight;
            break;
        default:
            top = rect.y + (rect.w + blockHeight) * 0.5f;
            break;
    }
    const float inv = 1.0f / static_cast<float>(Font::kAtlasSize);
    for (size_t li = 0; li < lines.size(); ++li) {
        const TextLine& l = lines[li];
        float x;
        switch (style.align) {
            case Text::Align::Left:
                x = rect.x;
                break;
            case Text::Align::Right:
                x = rect.x + rect.z - l.width;
                break;
            default:
                x = rect.x + (rect.z - l.width) * 0.5f;
                break;
        }
        // Whole pixels keep the glyphs crisp.
        float baseline = std::round(top - ascender - step * static_cast<float>(li));
        float pen = std::round(x);
        for (size_t i = l.begin; i < l.end;) {
            uint32_t cp = nextCodepoint(text, i);
            if (cp == '\n') continue;
            const Font::Glyph& g = font.glyph(cp, px);
            if (g.w > 0) {
                PlacedGlyph q;
                q.min = {pen + static_cast<float>(g.left),
                         baseline + static_cast<float>(g.top - g.h)};
                q.max = {q.min.x + static_cast<float>(g.w), baseline + static_cast<float>(g.top)};
                q.uvMin = {static_cast<float>(g.x) * inv, static_cast<float>(g.y) * inv};
                q.uvMax = {static_cast<float>(g.x + g.w) * inv,
                           static_cast<float>(g.y + g.h) * inv};
                out.push_back(q);
            }
            pen += g.advance;
        }
    }
    return lines;
}

}  // namespace engine
