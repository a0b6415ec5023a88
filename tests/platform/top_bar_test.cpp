// The shell's top bar as drawn over the toys: nothing under it shows through.
#include <string>

#include "engine/render/png_image.h"
#include "support/game_run.h"

TEST(TopBar, BubblesRisingUnderItNeverShowThrough) {
    // Bubbles rise past the top of the screen all the time; over six seconds many pass under
    // the bar. Its plain stretches (between its keys) stay the same in every picture.
    std::string script;
    for (int k = 0; k < 12; ++k)
        script +=
            std::to_string(30 + 30 * k) + " screenshot {dir}/shot" + std::to_string(k) + ".png\n";
    script += "400 quit\n";
    auto r = game_run::runGame("top_bar_bubbles", "--toy bubbles", script);
    ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
    engine::PixelImage first;
    std::string error;
    ASSERT_TRUE(engine::readPng(r.file("shot0.png"), first, &error)) << error;
    // Rows 20 to 140 from the top (the bar is 160 px high), between the keys.
    const int spans[][2] = {{230, 400}, {680, 850}};
    for (int k = 1; k < 12; ++k) {
        SCOPED_TRACE("picture " + std::to_string(k));
        engine::PixelImage img;
        ASSERT_TRUE(engine::readPng(r.file("shot" + std::to_string(k) + ".png"), img, &error));
        int differing = 0;
        for (const auto& s : spans)
            for (int y = 20; y < 140; y += 2)
                for (int x = s[0]; x < s[1]; x += 2)
                    for (int c = 0; c < 3; ++c)
                        differing += img.at(x, y)[c] != first.at(x, y)[c];
        EXPECT_EQ(differing, 0);
    }
}
