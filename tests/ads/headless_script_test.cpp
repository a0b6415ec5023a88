// The ad flows as the headless runner shows them: the game binary, a script, its trace.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

struct GameRun {
    int status = -1;
    std::vector<Json> events;

    std::vector<int64_t> framesOf(const std::string& event, const std::string& method) const {
        std::vector<int64_t> frames;
        for (const Json& j : events)
            if (j["event"] == event && j.value("method", "") == method)
                frames.push_back(j["frame"]);
        return frames;
    }
    std::vector<int64_t> logFramesStartingWith(const std::string& prefix) const {
        std::vector<int64_t> frames;
        for (const Json& j : events)
            if (j["event"] == "log" && j["text"].get<std::string>().rfind(prefix, 0) == 0)
                frames.push_back(j["frame"]);
        return frames;
    }
};

GameRun runGame(const std::string& name, const std::string& args, const std::string& script) {
    std::string dir = ::testing::TempDir();
    std::string scriptPath = dir + "/" + name + ".script";
    std::string tracePath = dir + "/" + name + ".jsonl";
    std::ofstream(scriptPath) << script;
    std::string cmd = std::string(SLIMETOYS_BINARY) + " --headless --prefs " + dir + "/" + name +
                      ".prefs --script " + scriptPath + " --trace " + tracePath + " " + args;
    GameRun r;
    r.status = std::system(cmd.c_str());
    std::ifstream in(tracePath);
    for (std::string line; std::getline(in, line);)
        r.events.push_back(Json::parse(line));
    return r;
}

// Frames are 1/60 s; a period summed from float frame times may land one frame late.
MATCHER_P(NearFrame, expected, "") {
    return arg == expected || arg == expected + 1;
}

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

TEST(HeadlessAds, BannerIsRequestedAgainEveryFifteenSeconds) {
    GameRun r = runGame("banner", "--frames 1850 --locale CN", "");
    ASSERT_EQ(r.status, 0);
    EXPECT_THAT(r.framesOf("host", "showBanner"),
                testing::ElementsAre(0, NearFrame(900), NearFrame(1800)));
}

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
    ASSERT_EQ(r.framesOf("host", "androidToast"), (std::vector<int64_t>{1}));
    EXPECT_THAT(r.logFramesStartingWith("SendMessage onVideoDone has no receiver"),
                testing::ElementsAre(2));
}

}  // namespace
