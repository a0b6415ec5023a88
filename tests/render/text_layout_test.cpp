// UTF-8 decoding and line breaking, on the real CJK face (no GL needed).
#include <gtest/gtest.h>

#include "engine/render/font.h"
#include "engine/render/text_layout.h"

namespace {

// Checks how UTF-8 bytes become code points and how text is divided into lines and placed glyphs.
// The font is opened once and shared; widthOf adds up its real advances, so the tests can size a
// rectangle to fit a given phrase without knowing any glyph's width. lines runs the layout in such
// a rectangle and cuts the source text at the returned byte ranges, giving strings that are easy
// to compare.
engine::Font& font() {
    static std::unique_ptr<engine::Font> f = [] {
        std::string error;
        auto made = engine::Font::open(engine::Font::defaultPath(), &error);
        if (!made) ADD_FAILURE() << error;
        return made;
    }();
    if (!f) throw std::runtime_error("no font");
    return *f;
}

// Measuring and layout must use the same pixel size, or the widths computed by widthOf would not
// fit the lines.
constexpr int kPx = 32;

float widthOf(const std::string& s) {
    float w = 0;
    // nextCodepoint moves i itself, so the loop has no step of its own. It ends because even a bad
    // byte moves i on by one.
    for (size_t i = 0; i < s.size();)
        w += font().glyph(engine::nextCodepoint(s, i), kPx).advance;
    return w;
}

std::vector<std::string> lines(const std::string& text, float width, bool wrap = true) {
    engine::TextStyle style;
    style.pixelSize = kPx;
    style.wrap = wrap;
    engine::TextScratch scratch;
    std::vector<engine::PlacedGlyph> glyphs;
    std::vector<std::string> out;
    for (const auto& l :
         engine::layoutText(font(), text, style, {0, 0, width, 500}, scratch, glyphs))
        out.push_back(text.substr(l.begin, l.end - l.begin));
    return out;
}

}  // namespace

TEST(Utf8, DecodesValidSequencesAndReplacesBadOnesByteByByte) {
    struct Case {
        const char* bytes;
        uint32_t codepoint;
        size_t length;
    };
    // Worked example: E5 8F B2 carries the bits 5, 0F and 32 (hex), which join to 5000 + 3C0 + 32
    // = 53F2. A bad sequence uses up one byte only, so in E5 41 42 the letters A and B are still
    // there to be decoded next.
    const Case cases[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},             // é
        {"\xE5\x8F\xB2", 0x53F2, 3},       // 史
        {"\xF0\x9F\x98\x80", 0x1F600, 4},  // emoji, past the basic plane
        {"\xC0\xAF", 0xFFFD, 1},           // overlong '/'
        {"\xED\xA0\x80", 0xFFFD, 1},       // a surrogate half
        {"\xF4\x90\x80\x80", 0xFFFD, 1},   // past U+10FFFF
        {"\x80", 0xFFFD, 1},               // stray continuation byte
        {"\xE5\x8F", 0xFFFD, 1},           // truncated at the end of the text
        {"\xE5\x41\x42", 0xFFFD, 1},       // continuation missing
        {"\xFF", 0xFFFD, 1},
    };
    for (const Case& c : cases) {
        std::string s = c.bytes;
        size_t i = 0;
        // i is both input and output: it starts at the sequence and must end just past what was
        // consumed.
        EXPECT_EQ(engine::nextCodepoint(s, i), c.codepoint) << testing::PrintToString(s);
        EXPECT_EQ(i, c.length) << testing::PrintToString(s);
    }
}

TEST(TextLayout, BreaksLatinAtSpacesChineseBetweenCharactersNeverBeforeClosingPunctuation) {
    struct Case {
        std::string text;
        std::string fits;  // the rectangle is exactly this wide (plus a pixel)
        std::vector<std::string> expected;
    };
    // The space at a break belongs to neither line. In the fourth case three characters fit, but
    // the comma may not start a line, so the character before it moves down as well. A newline at
    // the very end still opens an empty last line.
    const Case cases[] = {
        {"hello world foo", "hello world", {"hello world", "foo"}},
        {"hello world", "hello world", {"hello world"}},
        {"一二三四五六", "一二三四", {"一二三四", "五六"}},
        {"一二三，四", "一二三", {"一二", "三，四"}},
        {"果冻 Jelly slime", "果冻 Jelly", {"果冻 Jelly", "slime"}},
        {"a\n\nb", "a", {"a", "", "b"}},
        {"a\n", "a", {"a", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The extra pixel keeps rounding in the summed widths from pushing the last character to
        // the next line.
        EXPECT_EQ(lines(c.text, widthOf(c.fits) + 1.0f), c.expected);
    }
}

TEST(TextLayout, AWordWiderThanTheRectangleIsSplitAndNothingIsLost) {
    std::string word = "abcdefghijklmnop";
    float w = widthOf("abcd") + 1.0f;
    std::vector<std::string> got = lines(word, w);
    ASSERT_GT(got.size(), 2u);
    std::string joined;
    for (auto& l : got) {
        EXPECT_LE(widthOf(l), w) << l;
        joined += l;
    }
    // Joining the pieces must give back the word exactly, so a split may neither drop a letter nor
    // add a hyphen.
    EXPECT_EQ(joined, word);
}

TEST(TextLayout, WithoutWrappingOnlyNewlinesBreak) {
    // The width of 10 is far less than the text needs, yet the spaces do not break it.
    EXPECT_EQ(lines("one two three\nfour", 10.0f, false),
              (std::vector<std::string>{"one two three", "four"}));
}

TEST(TextLayout, GlyphsSitInsideTheRectangleAndAlignmentShiftsThem) {
    engine::TextStyle style;
    style.pixelSize = kPx;
    engine::TextScratch scratch;
    std::vector<engine::PlacedGlyph> left, right;
    style.align = engine::Text::Align::Left;
    engine::layoutText(font(), "史莱姆", style, {100, 200, 300, 80}, scratch, left);
    style.align = engine::Text::Align::Right;
    engine::layoutText(font(), "史莱姆", style, {100, 200, 300, 80}, scratch, right);
    ASSERT_EQ(left.size(), 3u);
    ASSERT_EQ(right.size(), 3u);
    EXPECT_GE(left.front().min.x, 100.0f);
    // The rectangle runs from x = 100 to 400; one pixel of overhang is allowed on the right.
    EXPECT_LE(right.back().max.x, 400.0f + 1.0f);
    for (auto& g : left) {
        EXPECT_GE(g.min.y, 200.0f);
        EXPECT_LE(g.max.y, 280.0f);
    }
    // Same shapes, moved right by the free width.
    float shift = right[0].min.x - left[0].min.x;
    // Both runs start with the same glyph, so its own side bearing cancels out and the difference
    // is the free width alone.
    EXPECT_NEAR(shift, 300.0f - widthOf("史莱姆"), 1.5f);
}
