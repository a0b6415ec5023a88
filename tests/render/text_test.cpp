// Text: Chinese and English glyphs from the system's CJK face, drawn inside their label.
#include "engine/render/font.h"
#include "engine/render/renderer.h"
#include "engine/render/text_layout.h"
#include "engine/ui/widgets.h"
#include "render_fixture.h"

using namespace rendertest;

namespace {

constexpr glm::vec4 kBackground{0.1f, 0.1f, 0.1f, 1.0f};

// A label of `text` in a 180 x 60 rectangle at the screen's centre (canvas units are pixels
// here: the canvas does not scale).
engine::PixelImage label(const std::string& text,
                         engine::Text::Align align = engine::Text::Align::Center) {
    engine::Engine e;
    smallScreen(e);
    e.LoadScene([&](engine::Engine& en) {
        addMainCamera(en, kBackground);
        auto& c = en.CreateObject("Canvas");
        c.AddComponent<engine::Canvas>()->scaleWithScreenSize = false;
        auto& o = en.CreateObject("Label", &c);
        o.AddComponent<engine::RectTransform>()->sizeDelta = {180.0f, 60.0f};
        auto* t = o.AddComponent<engine::Text>();
        t->text = text;
        t->fontSize = 36;
        t->color = {1, 1, 1, 1};
        t->alignment = align;
    });
    return capture(e);
}

// Pixels that are not the background, inside and outside the label's rectangle.
struct Ink {
    int inside = 0, outside = 0;
};
Ink ink(const engine::PixelImage& img) {
    Ink n;
    int x0 = kWidth / 2 - 90, x1 = kWidth / 2 + 90, y0 = kHeight / 2 - 30, y1 = kHeight / 2 + 30;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            bool lit = img.at(x, y)[0] > 60;
            bool in = x >= x0 - 1 && x <= x1 && y >= y0 - 1 && y <= y1;
            (in ? n.inside : n.outside) += lit;
        }
    return n;
}

}  // namespace

TEST(Text, ChineseAndEnglishLabelsDrawInsideTheirRectangle) {
    for (const char* s : {"史莱姆", "Slime", "果冻 Jelly"}) {
        SCOPED_TRACE(s);
        Ink n = ink(label(s));
        EXPECT_GT(n.inside, 150);
        EXPECT_EQ(n.outside, 0);
    }
}

TEST(Text, ChineseGlyphsAreRealGlyphsNotMissingGlyphBoxes) {
    // A face without Chinese would draw every character as the same box; U+E000 (private use)
    // is such a box in any face.
    engine::PixelImage a = label("史"), b = label("莱"), box = label("\xEE\x80\x80");
    int cx = kWidth / 2, cy = kHeight / 2;
    EXPECT_GT(compare(a, b, cx - 30, cy - 30, cx + 30, cy + 30).meanDiff, 3.0);
    EXPECT_GT(compare(a, box, cx - 30, cy - 30, cx + 30, cy + 30).meanDiff, 3.0);
    EXPECT_GT(compare(b, box, cx - 30, cy - 30, cx + 30, cy + 30).meanDiff, 3.0);
}

TEST(Text, AlignmentMovesTheInkWithinTheLabel) {
    auto meanX = [](const engine::PixelImage& img) {
        double sum = 0, n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (img.at(x, y)[0] > 60) sum += x, ++n;
        return n ? sum / n : -1.0;
    };
    double left = meanX(label("ab", engine::Text::Align::Left));
    double centre = meanX(label("ab", engine::Text::Align::Center));
    double right = meanX(label("ab", engine::Text::Align::Right));
    EXPECT_LT(left, centre - 40);
    EXPECT_GT(right, centre + 40);
    EXPECT_NEAR(centre, kWidth / 2.0, 4.0);
}

TEST(Text, MalformedTextStillDrawsAndStaysInside) {
    // A stray byte and a truncated sequence: replacement boxes, and nothing read past the end.
    Ink n = ink(label(std::string("ok\xFF") + "\xE5\x8F"));
    EXPECT_GT(n.inside, 50);
    EXPECT_EQ(n.outside, 0);
}
