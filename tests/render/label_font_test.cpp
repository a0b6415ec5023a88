// Labels drawn with fonts of their own: a label given a face is drawn with it, the default
// face's file is the default face, and a file that cannot be opened falls back to the default
// with one log line.
#include <filesystem>

#include "engine/render/font.h"
#include "engine/render/font_asset.h"
#include "engine/ui/widgets.h"
#include "render_fixture.h"

using namespace rendertest;

namespace {

struct Drawn {
    engine::PixelImage image;
    int fontLogLines = 0;
};

Drawn drawn(engine::FontRef font) {
    engine::Engine e;
    smallScreen(e);
    e.LoadScene([&](engine::Engine& en) {
        addMainCamera(en, {0.1f, 0.1f, 0.1f, 1.0f});
        auto& c = en.CreateObject("Canvas");
        c.AddComponent<engine::Canvas>()->scaleWithScreenSize = false;
        auto& o = en.CreateObject("Label", &c);
        o.AddComponent<engine::RectTransform>()->sizeDelta = {200.0f, 80.0f};
        auto* t = o.AddComponent<engine::Text>();
        t->text = "Slime 玩具";
        t->fontSize = 40;
        t->color = {1, 1, 1, 1};
        t->font = std::move(font);
    });
    Drawn d;
    d.image = capture(e);
    for (const auto& line : e.log().history())
        d.fontLogLines += line.rfind("renderer: font ", 0) == 0;
    return d;
}

TEST(LabelFont, ALabelIsDrawnWithItsOwnFace) {
    const std::string other = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(other)) GTEST_SKIP() << "no second face on this machine";
    Drawn plain = drawn(nullptr);
    Drawn own = drawn(engine::makeFontAsset(other));
    Drawn defaultFile = drawn(engine::makeFontAsset(engine::Font::defaultPath()));
    const int x0 = kWidth / 2 - 100, x1 = kWidth / 2 + 100;
    const int y0 = kHeight / 2 - 40, y1 = kHeight / 2 + 40;
    EXPECT_GT(compare(plain.image, own.image, x0, y0, x1, y1).meanDiff, 2.0);
    EXPECT_EQ(compare(plain.image, defaultFile.image, 0, 0, kWidth, kHeight).maxDiff, 0);
    EXPECT_EQ(own.fontLogLines, 0);
}

TEST(LabelFont, AFaceThatCannotBeOpenedFallsBackToTheDefaultLoggedOnce) {
    Drawn plain = drawn(nullptr);
    engine::FontRef missing = engine::makeFontAsset("/nonexistent/fonts/Missing.ttf");
    EXPECT_EQ(missing->name, "Missing");
    Drawn first = drawn(missing);
    Drawn again = drawn(missing);
    EXPECT_EQ(compare(plain.image, first.image, 0, 0, kWidth, kHeight).maxDiff, 0);
    EXPECT_EQ(compare(plain.image, again.image, 0, 0, kWidth, kHeight).maxDiff, 0);
    EXPECT_EQ(first.fontLogLines, 1);
    EXPECT_EQ(again.fontLogLines, 0);  // the renderer remembers the file it could not open
}

}  // namespace
