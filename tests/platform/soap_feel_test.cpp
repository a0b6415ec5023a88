// The soap as a player feels it, through the game binary: the phone buzzes with the carving
// from the stroke's first move to its lift, at any finger speed and frame rate, started once a
// stroke, and stops when a panel opens over the soap or another toy is chosen.
#include <cmath>
#include <string>
#include <vector>

#include "support/game_run.h"

namespace {

// Back and forth across the bar's middle for `seconds`, `px` screen pixels a frame (whole
// pixels, as a touch screen reports them), landing at frame 10; lifted after, unless `lift` is
// false. Returns the script and the frame of the lift.
std::string stroke(int fps, double px, double seconds, int& liftFrame, bool lift = true) {
    const int frames = static_cast<int>(std::lround(seconds * fps));
    const double from = 260.0, span = 560.0;
    std::string s;
    for (int i = 0; i <= frames; ++i) {
        const double run = std::fmod(px * i, 2.0 * span);
        const double x = from + (run < span ? run : 2.0 * span - run);
        s += std::to_string(10 + i) + " touch 0 " + std::to_string(std::lround(x)) + " 960\n";
    }
    liftFrame = 11 + frames;
    if (lift) s += std::to_string(liftFrame) + " lift 0\n";
    return s;
}

std::vector<int64_t> framesOf(const game_run::GameRun& r, const std::string& method,
                              bool pattern = false) {
    std::vector<int64_t> out;
    for (const auto& j : r.select("android", "method", method))
        if (!pattern || (j["args"].size() == 2 && j["args"][0].is_array()))
            out.push_back(j["frame"]);
    return out;
}

}  // namespace

TEST(SoapFeel, ItBuzzesThroughTheWholeCarveStartedOnceAStroke) {
    for (int fps : {12, 60, 144})
        for (double px : {3.0, 3.5, 6.0}) {
            SCOPED_TRACE(std::to_string(fps) + " fps, " + std::to_string(px) + " px a frame");
            int lift = 0;
            std::string script = stroke(fps, px, 2.0, lift);
            script += std::to_string(lift + 10) + " quit\n";
            auto r = game_run::runGame("soap_feel_" + std::to_string(fps) + "_" +
                                           std::to_string(static_cast<int>(px * 10)),
                                       "--toy soap --fps " + std::to_string(fps), script);
            ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
            // One start, at the first move (the landing frame cuts nothing), one cancel, at the
            // lift: on through the whole carve.
            EXPECT_EQ(framesOf(r, "vibrate", true), (std::vector<int64_t>{11}));
            EXPECT_EQ(framesOf(r, "cancel"), (std::vector<int64_t>{lift}));
        }
}

TEST(SoapFeel, APanelOrAnotherToyStopsTheBuzzAndAPauseEndsTheStroke) {
    struct Case {
        const char* name;   // also the run's folder
        std::string after;  // script lines once the stroke's finger is still down
        int stopAt;
        int starts;
    };
    int end = 0;
    const std::string carve = stroke(60, 6.0, 1.0, end, false);  // down through frame end - 1
    const std::string e = std::to_string(end);
    const Case cases[] = {
        {"menu_opens", e + " click Canvas/TopBar/MenuButton\n", end, 1},
        {"next_toy", e + " click Canvas/TopBar/NextButton\n", end, 1},
        // Held still a second mid-stroke: the buzz ends, and the next move starts it again.
        {"pause",
         e + " touch 0 600 960\n" + std::to_string(end + 60) + " touch 0 640 960\n" +
             std::to_string(end + 61) + " touch 0 680 960\n" + std::to_string(end + 62) +
             " lift 0\n",
         -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = game_run::runGame(std::string("soap_feel_stop_") + c.name, "--toy soap",
                                   carve + c.after + std::to_string(end + 90) + " quit\n");
        ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
        const auto starts = framesOf(r, "vibrate", true), cancels = framesOf(r, "cancel");
        EXPECT_EQ(static_cast<int>(starts.size()), c.starts);
        ASSERT_EQ(cancels.size(), starts.size());
        if (c.stopAt >= 0) {
            // At once: the frame of the click, or the next, when the panel it opens first
            // takes the finger.
            EXPECT_GE(cancels[0], c.stopAt);
            EXPECT_LE(cancels[0], c.stopAt + 1);
        } else {
            // The pause: off within half a second of the finger stopping, on with its move.
            EXPECT_GT(cancels[0], end);
            EXPECT_LE(cancels[0], end + 30);
            EXPECT_EQ(starts[1], end + 60);
            EXPECT_EQ(cancels[1], end + 62);
        }
    }
}
