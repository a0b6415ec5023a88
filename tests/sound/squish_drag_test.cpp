// The slime's squish as the player hears it: a slow drag (180 px a second, a finger idly
// stroking) is louder and grainier than a finger held still, enough to hear.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/wav.h"
#include "platform/slime_points.h"
#include "sound/sound_meter.h"
#include "support/game_run.h"

namespace {

constexpr int kDown = 30, kHeld = 240;

// A finger on the slime from kDown for kHeld frames: still, or stroking to and fro along x at
// `pxPerSecond`.
std::vector<float> squish(const std::string& name, float pxPerSecond) {
    std::ostringstream script;
    const float step = pxPerSecond / 60.0f;
    float x = static_cast<float>(slimetest::kPressX), dir = 1.0f;
    for (int f = kDown; f < kDown + kHeld; ++f) {
        script << f << " touch 0 " << std::lround(x) << " " << slimetest::kPressY << "\n";
        x += dir * step;
        if (std::fabs(x - static_cast<float>(slimetest::kPressX)) > 60.0f) dir = -dir;
    }
    script << kDown + kHeld << " lift 0\n" << kDown + kHeld + 5 << " quit\n";
    const auto r = game_run::runGame(name, "--audio {dir}/out.wav", script.str());
    EXPECT_EQ(r.status, 0) << r.read("stderr.txt");
    engine::WavData wav;
    std::string error;
    EXPECT_TRUE(engine::readWav(r.file("out.wav"), wav, error)) << error;
    // Half a second after the press to the lift: the steady sound, not its start.
    std::vector<float> out;
    const int64_t from = (kDown + 30) * 800, to = (kDown + kHeld) * 800;
    for (int64_t i = from; i < to && i < wav.frames(); ++i)
        for (int c = 0; c < 2; ++c)
            out.push_back(static_cast<float>(wav.samples[static_cast<size_t>(2 * i + c)]) /
                          32768.0f);
    return out;
}

TEST(SquishDrag, ASlowDragIsAtLeastTwoDecibelsAboveAStillFinger) {
    const std::vector<float> still = squish("squish_still", 0.0f);
    const std::vector<float> slow = squish("squish_slow", 180.0f);
    const std::vector<float> fast = squish("squish_fast", 1200.0f);
    const double s = meter::lufs(still, 2), d = meter::lufs(slow, 2), f = meter::lufs(fast, 2);
    std::printf("still %.2f LUFS, 180 px/s %.2f LUFS, 1200 px/s %.2f LUFS\n", s, d, f);
    EXPECT_GT(s, -40.0);  // the still finger is heard too
    EXPECT_GE(d - s, 2.0);
    EXPECT_GT(f, d);  // and faster is more
    // The grain: the wet crackle lives above 2 kHz; a slow drag brings more of it.
    auto top = [](const std::vector<float>& v) {
        double sum = 0;
        const std::vector<double> lv = meter::bandLevels(v, 2, 0, 2500, 12000);
        for (double l : lv)
            sum += std::pow(10.0, l / 10.0);
        return 10 * std::log10(sum / static_cast<double>(lv.size()));
    };
    EXPECT_GE(top(slow) - top(still), 2.0);
}

}  // namespace
