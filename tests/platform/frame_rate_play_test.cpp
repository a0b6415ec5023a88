// The small toys and the marbles played through the game binary at other frame rates and
// through a hitch (--fps, stall): a quick sweep pops the whole row, the soap sheds about as
// many flakes, a marble lands when it lands at 60 frames a second.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <utility>

#include "game/toys/toy_scenes.h"
#include "support/game_run.h"

namespace {

using game_run::runGame;

struct Rate {
    const char* what;
    int fps;
    double stallAt;  // seconds into the run; negative: no hitch
};
const Rate kRates[] = {{"12 fps", 12, -1}, {"20 fps", 20, -1},   {"30 fps", 30, -1},
                       {"60 fps", 60, -1}, {"144 fps", 144, -1}, {"60 fps, 0.5 s hitch", 60, 0.55}};

int frameAt(const Rate& r, double seconds) {
    return static_cast<int>(std::lround(seconds * r.fps));
}
std::string stallLine(const Rate& r) {
    return r.stallAt < 0 ? "" : std::to_string(frameAt(r, r.stallAt)) + " stall 0.5\n";
}
std::string fpsArg(const Rate& r) {
    return "--fps " + std::to_string(r.fps);
}

TEST(FrameRatePlay, AQuickSweepPopsTheWholeRowAtAnyRate) {
    game::WrapPlacement at = game::placeWrapSheet(1080, 1920);
    for (const Rate& r : kRates) {
        SCOPED_TRACE(r.what);
        // A sixth of a second across row 5, from the sheet's left edge to its right: two frames
        // at 12 fps; with the hitch, the finger is at the middle when the phone stalls.
        float y = at.cellCentre(5, 0).y;
        float x0 = at.cellCentre(5, 0).x - at.pitch, x1 = at.cellCentre(5, 7).x + at.pitch;
        int f0 = frameAt(r, 0.5), f1 = frameAt(r, 0.5 + 1.0 / 6.0);
        std::string s = stallLine(r);
        for (int f = f0; f <= f1; ++f)
            s += std::to_string(f) + " touch 0 " +
                 std::to_string(x0 + (x1 - x0) * float(f - f0) / float(f1 - f0)) + " " +
                 std::to_string(y) + "\n";
        s += std::to_string(f1 + 1) + " lift 0\n";
        auto run = runGame(
            std::string("rate_sweep_") + std::to_string(r.fps) + (r.stallAt < 0 ? "" : "_stall"),
            "--toy wrap " + fpsArg(r), s);
        ASSERT_EQ(run.status, 0) << run.read("stderr.txt");
        EXPECT_EQ(run.select("audio", "action", "play").size(), 8u);
    }
}

// The number of soap flakes in the air half a second into a steady cut.
int flakesInTheAir(const std::string& dump) {
    std::smatch m;
    static const std::regex re(
        "SoapParticles .*ParticleSystem\\((playing|stopped), (\\d+) particles");
    if (!std::regex_search(dump, m, re)) return -1;
    return std::stoi(m[2]);
}

TEST(FrameRatePlay, TheSoapShedsAboutAsManyFlakesAtAnyRate) {
    // 800 px/s across the soap for a second: above the cutter's threshold at every rate.
    auto cut = [](const Rate& r) {
        std::string s;
        int f0 = frameAt(r, 0.5), f1 = frameAt(r, 1.5);
        for (int f = f0; f <= f1; ++f)
            s += std::to_string(f) + " touch 0 " +
                 std::to_string(200.0 + 800.0 * double(f - f0) / r.fps) + " 960\n";
        s += std::to_string(frameAt(r, 1.0)) + " dump {dir}/cut.txt\n";
        auto run = runGame("rate_soap_" + std::to_string(r.fps), "--toy soap " + fpsArg(r), s);
        EXPECT_EQ(run.status, 0) << run.read("stderr.txt");
        return flakesInTheAir(run.read("cut.txt"));
    };
    const int at60 = cut(kRates[3]);
    ASSERT_GT(at60, 5);
    for (const Rate& r : kRates) {
        if (r.stallAt >= 0 || r.fps == 60) continue;  // a hitch mid-cut is a jump, not a cut
        SCOPED_TRACE(r.what);
        int n = cut(r);
        EXPECT_GE(n, at60 * 2 / 3);
        EXPECT_LE(n, at60 * 3 / 2);
    }
}

TEST(FrameRatePlay, AMarbleLandsAtTheSameMomentAtAnyRate) {
    // The frame of the landing sound, and when that frame started in seconds (a stall makes
    // its frame half a second long).
    auto landing = [](const Rate& r) -> std::pair<int64_t, double> {
        auto run =
            runGame("rate_marble_" + std::to_string(r.fps) + (r.stallAt < 0 ? "" : "_s"), fpsArg(r),
                    stallLine(r) + std::to_string(frameAt(r, 0.2)) +
                        " click SlimeToy/SlimeCanvas/SlimeScrollView/MarbleButton\n" +
                        std::to_string(frameAt(r, 3.0)) + " quit\n");
        EXPECT_EQ(run.status, 0) << run.read("stderr.txt");
        auto plays = run.select("audio", "action", "play");
        if (plays.empty()) return {-1, -1.0};
        int64_t frame = plays.front()["frame"];
        double t = double(frame) / r.fps;
        if (r.stallAt >= 0 && frame > frameAt(r, r.stallAt)) t += 0.5 - 1.0 / r.fps;
        return {frame, t};
    };
    const double at60 = landing(kRates[3]).second;
    ASSERT_GT(at60, 0.2);
    for (const Rate& r : kRates) {
        if (r.fps == 60 && r.stallAt < 0) continue;
        SCOPED_TRACE(r.what);
        auto [frame, t] = landing(r);
        ASSERT_GE(frame, 0) << "no landing heard";
        if (r.stallAt >= 0) {
            // At 60 fps it lands within the hitch's half second: the hitch's own frame catches
            // the whole fall up, and the landing is heard in it, not after.
            ASSERT_GT(at60, r.stallAt);
            ASSERT_LT(at60, r.stallAt + 0.5);
            EXPECT_EQ(frame, frameAt(r, r.stallAt));
        } else {
            EXPECT_NEAR(t, at60, 1.0 / r.fps + 1.0 / 60);
        }
    }
}

}  // namespace
