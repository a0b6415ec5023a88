// The dent as the player sees it in the game's own pictures: pressed, the slime changes under
// the finger and much less far from it, and after letting go it comes back.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/render/png_image.h"
#include "slime_points.h"
#include "support/game_run.h"

namespace {

// Mean absolute difference of the RGB channels (0..255) over a square of `half` pixels around
// (x, y) in screen pixels from the bottom left, between two pictures of the same size.
double regionChange(const engine::PixelImage& a, const engine::PixelImage& b, int x, int y,
                    int half) {
    double sum = 0.0;
    int n = 0;
    for (int py = y - half; py <= y + half; ++py)
        for (int px = x - half; px <= x + half; ++px) {
            const uint8_t* p = a.at(px, a.height - 1 - py);
            const uint8_t* q = b.at(px, b.height - 1 - py);
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(p[c]) - int(q[c]));
            n += 3;
        }
    return sum / n;
}

TEST(SlimeDentPicture, PressDentsUnderTheFingerAndComesBackAfterRelease) {
    // The firm slimes: they settle back within the second after release (the jelly and the
    // putty are meant to take longer). The far point is right of the puck's middle, about 2.4
    // world units from the finger.
    const int farX = 680, farY = 920, half = 24;
    for (int slime : {0, 4}) {
        SCOPED_TRACE("slime " + std::to_string(slime));
        const std::string press =
            std::to_string(slimetest::kPressX) + " " + std::to_string(slimetest::kPressY);
        const std::string script = "2 click " + slimetest::pickerButton(slime) +
                                   "\n30 screenshot {dir}/before.png\n31 touch 0 " + press +
                                   "\n90 screenshot {dir}/during.png\n91 lift 0\n"
                                   "151 screenshot {dir}/after.png\n151 quit\n";
        auto r = game_run::runGame("slime_dent_" + std::to_string(slime), "", script);
        ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
        engine::PixelImage before, during, after;
        std::string error;
        ASSERT_TRUE(engine::readPng(r.file("before.png"), before, &error)) << error;
        ASSERT_TRUE(engine::readPng(r.file("during.png"), during, &error)) << error;
        ASSERT_TRUE(engine::readPng(r.file("after.png"), after, &error)) << error;
        ASSERT_EQ(before.width, 1080);
        ASSERT_EQ(before.height, 1920);

        const int x = slimetest::kPressX, y = slimetest::kPressY;
        double pressed = regionChange(before, during, x, y, half);
        double farAway = regionChange(before, during, farX, farY, half);
        double released = regionChange(before, after, x, y, half);
        // The dent's shading and its sliding highlights: a clear change where the finger is.
        EXPECT_GT(pressed, 6.0);
        // The whole puck sinks a little under a press, as a real slime does; the dent is where
        // the finger is.
        EXPECT_LT(farAway, 0.33 * pressed) << "pressed " << pressed;
        EXPECT_LT(released, 0.25 * pressed) << "pressed " << pressed;
    }
}

}  // namespace
