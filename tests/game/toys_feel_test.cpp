// The small toys as a player meets them, through the game binary: a slow stroke carves the
// soap for good and is heard from its first move to its last, and the bubbles' sky is never
// empty when the toy is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/render/png_image.h"
#include "support/game_run.h"

namespace {

// Mean RGB change (0..255) over a box of `half` pixels around (x, y), origin bottom left.
double change(const engine::PixelImage& a, const engine::PixelImage& b, int x, int y, int half) {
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

engine::PixelImage load(const game_run::GameRun& r, const std::string& name) {
    engine::PixelImage img;
    std::string error;
    EXPECT_TRUE(engine::readPng(r.file(name), img, &error)) << error;
    return img;
}

}  // namespace

TEST(SoapFeel, ASlowStrokeLeavesAGrooveAndIsHeardFromItsFirstMoveToItsLift) {
    // Two px a frame, half the flakes' threshold: the slow cut this toy is about.
    std::string script = "5 screenshot {dir}/before.png\n";
    const int first = 10, last = 170;
    for (int f = first; f <= last; ++f)
        script +=
            std::to_string(f) + " touch 0 " + std::to_string(380 + 2 * (f - first)) + " 960\n";
    script += std::to_string(last + 1) + " lift 0\n";
    script += std::to_string(last + 181) + " screenshot {dir}/after.png\n";
    script += std::to_string(last + 181) + " quit\n";
    auto r = game_run::runGame("soap_feel_groove", "--toy soap", script);
    ASSERT_EQ(r.status, 0) << r.read("stderr.txt");

    engine::PixelImage before = load(r, "before.png"), after = load(r, "after.png");
    for (int x : {450, 550, 650}) {
        SCOPED_TRACE(x);
        EXPECT_GT(change(before, after, x, 960, 6), 4.0) << "the groove, three seconds on";
        EXPECT_LT(change(before, after, x, 1050, 6), 1.0) << "the bar off the stroke";
    }

    // The cutting sound: from the first move (the frame after the finger lands) to the lift,
    // and nothing of the soap's starts after the lift.
    auto plays = r.select("audio", "action", "play");
    ASSERT_FALSE(plays.empty());
    EXPECT_EQ(plays.front()["clip"], "soap_carve");
    EXPECT_LE(plays.front()["frame"].get<int>(), first + 2);
    for (const auto& p : plays)
        EXPECT_LE(p["frame"].get<int>(), last) << p.dump();
    auto stops = r.select("audio", "clip", "soap_carve");
    ASSERT_FALSE(stops.empty());
    EXPECT_EQ(stops.back()["action"], "stop");
    EXPECT_LE(stops.back()["frame"].get<int>(), last + 1);
}

TEST(BubblesFeel, TheSkyIsFullOfBubblesWhenTheToyIsShown) {
    auto r = game_run::runGame("bubbles_feel_arrival", "--toy bubbles",
                               "1 dump {dir}/dump.txt\n1 quit\n");
    ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
    std::string dump = r.read("dump.txt");
    int floating = 0;
    for (size_t at = 0; (at = dump.find("SoapBubble(floating)", at)) != std::string::npos; ++at)
        ++floating;
    EXPECT_GE(floating, 10);
}
