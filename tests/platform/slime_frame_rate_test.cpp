// The slime at other frame rates and through a hitch, through the game binary: for every
// catalogue slime, a one-second press on the centre dents about as deeply at 12, 20, 30 and
// 144 frames a second as at 60, and as deeply with a 0.5 s stall in the middle of the press;
// every vertex stays finite, and four seconds after the release the slime is back at rest.
#include <cmath>
#include <regex>
#include <string>

#include "slime_points.h"
#include "support/game_run.h"

namespace {

struct Summary {
    float displacement = -1.0f;  // the dump's largest displacement, -1 when missing
    bool nonFinite = true;       // the dump says some vertex is not finite
};

Summary jellyfierLine(const std::string& dump) {
    static const std::regex re("Jellyfier\\(([^)]*)\\)");
    static const std::regex disp("max displacement ([-0-9.eE+]+)");
    Summary s;
    std::smatch m, d;
    if (!std::regex_search(dump, m, re)) return s;
    const std::string line = m[1];
    if (std::regex_search(line, d, disp)) s.displacement = std::stof(d[1]);
    s.nonFinite = line.find("not finite") != std::string::npos;
    return s;
}

struct Outcome {
    Summary held, after;
    int restoredLines = 0;
    int status = -1;
};

// Slime k pressed at the screen's centre for one second of game time from 0.5 s, at `fps`;
// with a stall, frame 1.0 s lasts 0.5 s of it. Dumps at the end of the press and four seconds
// after the release.
Outcome pressAt(int k, int fps, bool stall) {
    const int touch = fps / 2;
    const int stallFrame = fps;  // half a second into the press
    const int lift = stall ? touch + fps / 2 + 1 : touch + fps;
    const int rest = lift + 4 * fps;
    std::string script = "2 click " + slimetest::pickerButton(k) + "\n" + std::to_string(touch) +
                         " touch 0 540 960\n";
    if (stall) script += std::to_string(stallFrame) + " stall 0.5\n";
    script += std::to_string(lift) + " dump {dir}/held.txt\n" + std::to_string(lift) + " lift 0\n" +
              std::to_string(rest) + " dump {dir}/after.txt\n" + std::to_string(rest) + " quit\n";
    const std::string name =
        "slime_fps_" + std::to_string(k) + "_" + std::to_string(fps) + (stall ? "_stall" : "");
    auto r = game_run::runGame(name, "--fps " + std::to_string(fps), script);
    Outcome o;
    o.status = r.status;
    o.held = jellyfierLine(r.read("held.txt"));
    o.after = jellyfierLine(r.read("after.txt"));
    for (const auto& j : r.select("log"))
        o.restoredLines += j["text"].get<std::string>().find("not finite") != std::string::npos;
    return o;
}

// One case per catalogue slime, so that the runs spread over the suite's jobs.
class SlimeFrameRate : public ::testing::TestWithParam<int> {};

TEST_P(SlimeFrameRate, DentsAlikeAtAnyRateAndThroughAStallAndComesBackToRest) {
    {
        const int k = GetParam();
        const Outcome at60 = pressAt(k, 60, false);
        ASSERT_EQ(at60.status, 0);
        ASSERT_GT(at60.held.displacement, 0.1f);
        for (int fps : {12, 20, 30, 60, 144})
            for (bool stall : {false, true}) {
                if (fps == 60 && !stall) continue;
                SCOPED_TRACE(std::to_string(fps) + " fps" + (stall ? ", 0.5 s stall" : ""));
                const Outcome o = pressAt(k, fps, stall);
                ASSERT_EQ(o.status, 0);
                const float ratio = o.held.displacement / at60.held.displacement;
                EXPECT_GT(ratio, 0.5f) << o.held.displacement << " vs " << at60.held.displacement;
                EXPECT_LT(ratio, 2.0f) << o.held.displacement << " vs " << at60.held.displacement;
                EXPECT_FALSE(o.held.nonFinite);
                EXPECT_FALSE(o.after.nonFinite);
                EXPECT_EQ(o.restoredLines, 0);
                EXPECT_GE(o.after.displacement, 0.0f);
                EXPECT_LT(o.after.displacement, 0.02f);
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, SlimeFrameRate, ::testing::Range(0, 6));

}  // namespace
