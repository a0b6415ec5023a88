// The ad flows as the headless runner shows them: the game binary, a script, its trace.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/game_run.h"

namespace {

using Json = nlohmann::json;

using game_run::GameRun;
using game_run::runGame;

// Frames are 1/60 s; a period summed from float frame times may land one frame late.
MATCHER_P(NearFrame, expected, "") {
    return arg == expected || arg == expected + 1;
}

// The second open comes 590 frames, about 9.8 s, after the first and so falls inside the sixty
// seconds: the host gets no second showInsert, and the refusal is logged at frame 600.
TEST(HeadlessAds, PickerOpenedTwiceWithinSixtySecondsForwardsOneInterstitial) {
    GameRun r = runGame("picker", "--frames 700 --locale CN --ggtype 1",
                        "10 click Canvas/BottomScroll/OpenButton\n"
                        "20 click Canvas/BottomScroll/CloseButton\n"
                        "600 click Canvas/BottomScroll/OpenButton\n");
    ASSERT_EQ(r.status, 0);
    EXPECT_THAT(r.framesOf("host", "showInsert"), testing::ElementsAre(10));
    EXPECT_THAT(r.logFramesStartingWith("==插屏间隔未到=="), testing::ElementsAre(600));
    EXPECT_THAT(r.framesOf("query", "getGGtype"), testing::ElementsAre(0));
}

// Fifteen seconds are 900 frames. The first request comes at frame 0, and the run stops at 1850,
// well before a fourth would be due at 2700.
TEST(HeadlessAds, BannerIsRequestedAgainEveryFifteenSeconds) {
    GameRun r = runGame("banner", "--frames 1850 --locale CN", "");
    ASSERT_EQ(r.status, 0);
    EXPECT_THAT(r.framesOf("host", "showBanner"),
                testing::ElementsAre(0, NearFrame(900), NearFrame(1800)));
}

// Unlike the banner, nothing is requested at frame 0: the first interstitial is due after a full
// 60 s, at frame 3600.
TEST(HeadlessAds, OverseasAnInterstitialComesEverySixtySeconds) {
    GameRun r = runGame("timed", "--frames 7250 --locale EN --ggtype 0", "");
    ASSERT_EQ(r.status, 0);
    EXPECT_THAT(r.framesOf("host", "showInsert"),
                testing::ElementsAre(NearFrame(3600), NearFrame(7200)));
}

TEST(HeadlessAds, HostLinesReachTheAdManager) {
    GameRun r = runGame("answers", "--frames 5 --locale CN --ggtype 1",
                        "1 host onVideoClose\n"
                        "2 host onVideoDone\n");
    ASSERT_EQ(r.status, 0);
    // A toast in frame 1 shows that onVideoClose was received in the frame the script names. A
    // message without a receiver is only logged, and the run still ends with status 0.
    ASSERT_EQ(r.framesOf("host", "androidToast"), (std::vector<int64_t>{1}));
    EXPECT_THAT(r.logFramesStartingWith("SendMessage onVideoDone has no receiver"),
                testing::ElementsAre(2));
}

}  // namespace
