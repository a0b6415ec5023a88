// The page's host (platform/web/web_host.h), without a browser: what it shows, and what it
// answers the game, through the real ad manager.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ads/ad_manager.h"
#include "engine/scene/engine.h"
#include "platform/web/web_host.h"

namespace {

// Runs the host against a recorded page: the view's callbacks write into maps instead of a
// browser, and a scene with an ADManager receives the host's answers, which the tests count as
// lines in the engine's log. A test asks through call() as the game would and presses the page's
// buttons through host->action(). What the page shows changes at once, but answers wait in the
// host until play() hands them over, so log checks need a play() first.
struct WebHostTest : ::testing::Test {
    engine::Engine e;
    std::map<std::string, bool> shown;
    std::map<std::string, std::string> texts;
    std::unique_ptr<platform::WebHost> host;
    std::map<std::string, bool> initial;  // what the page showed before the game started

    void SetUp() override {
        // The pointer is static and outlives each test's engine, so it is cleared before a new
        // manager is made.
        ads::ADManager::_instance = nullptr;
        platform::WebHostView view;
        view.show = [this](const std::string& p, bool on) { shown[p] = on; };
        view.text = [this](const std::string& p, const std::string& t) { texts[p] = t; };
        host = std::make_unique<platform::WebHost>(e, platform::HostSettings{}, view);
        // Copied before the scene loads, because the ad manager's start already changes what is
        // shown.
        initial = shown;
        e.setHost(host.get());
        e.LoadScene([](engine::Engine& en) {
            en.CreateObject("ADManager").AddComponent<ads::ADManager>();
        });
        e.tick(0.0f);
    }
    // Members are destroyed in reverse order, the host before the engine, so the engine must let
    // go of its pointer first.
    void TearDown() override { e.setHost(nullptr); }

    void call(const std::string& method, std::vector<engine::HostArg> args = {}) {
        host->callStatic("page", method, args);
    }
    // Seconds of the page's clock in steps of 1/60 s, the answers handed over between frames.
    void play(double seconds) {
        // Adding 0.5 rounds to the nearest step, so a product just under a whole number loses no
        // frame: 0.1 s gives 6 steps, 2.4 s gives 144.
        for (int i = 0; i < static_cast<int>(seconds * 60.0 + 0.5); ++i) {
            // The clock moves first, so an answer that falls due in this step can be delivered
            // before the same step's tick.
            host->advance(1.0f / 60.0f);
            host->deliverInbound(e);
            e.tick(1.0f / 60.0f);
        }
    }
    // Matches whole lines and counts repeats, so a test can tell one answer from two.
    int said(const std::string& line) {
        int n = 0;
        for (const auto& l : e.log().history())
            n += l == line;
        return n;
    }
};

TEST_F(WebHostTest, EverythingStartsHiddenUntilTheGameAsks) {
    for (const char* p : {"Banner", "Interstitial", "FullScreenVideo", "RewardedVideo", "Native",
                          "Message", "Toast"}) {
        // Checked before the lookup below, since operator[] would add a missing name as false and
        // let the test pass.
        ASSERT_TRUE(initial.count(p)) << p;
        EXPECT_FALSE(initial[p]) << p;
    }
    EXPECT_TRUE(shown["Banner"]);  // the ad manager's start shows the banner
}

TEST_F(WebHostTest, RewardedVideoCountsDownThenPaysAndClosingAfterwardsSaysNothingMore) {
    call("showVideo");
    EXPECT_TRUE(shown["RewardedVideo"]);
    EXPECT_EQ(texts["RewardedVideo"], "Reward in 5 s");
    play(0.1);
    EXPECT_EQ(said("==onVideoShow=="), 1);
    play(1.0);
    // 1.1 s have gone by, leaving 3.9 s, which the text rounds up to 4.
    EXPECT_EQ(texts["RewardedVideo"], "Reward in 4 s");
    EXPECT_EQ(said("==onVideoComplete=="), 0);
    // Brings the total to 5.1 s, just past the end of the countdown.
    play(4.0);
    EXPECT_EQ(said("==onVideoComplete=="), 1);
    EXPECT_EQ(texts["RewardedVideo"], "Reward earned: close the video");
    EXPECT_TRUE(shown["RewardedVideo"]);  // the player closes it
    EXPECT_TRUE(host->action("close-rewarded"));
    play(0.1);
    EXPECT_FALSE(shown["RewardedVideo"]);
    EXPECT_EQ(said("==onVideoClose=="), 0);
    EXPECT_EQ(said("==onVideoComplete=="), 1);
}

TEST_F(WebHostTest, VideoClosedEarlyPaysNothingAndASecondRequestWhileOneRunsFails) {
    call("showVideo");
    play(1.0);
    call("showVideo");
    play(0.1);
    EXPECT_EQ(said("==onVideoFailed=="), 1);
    EXPECT_EQ(said("==onVideoShow=="), 1);
    host->action("close-rewarded");
    // Longer than the 4 s or so left on the countdown, so a reward that survived the close would
    // show up here.
    play(6.0);
    EXPECT_EQ(said("==onVideoClose=="), 1);
    EXPECT_EQ(said("==onVideoComplete=="), 0);
    // A close of nothing shown is no answer either.
    host->action("close-rewarded");
    play(0.1);
    EXPECT_EQ(said("==onVideoClose=="), 1);
}

TEST_F(WebHostTest, OverlaysToastsMessagesAndUnknownActions) {
    call("showBanner");
    EXPECT_TRUE(shown["Banner"]);
    call("hideBanner");
    EXPECT_FALSE(shown["Banner"]);
    call("showInsert");
    EXPECT_TRUE(shown["Interstitial"]);
    EXPECT_EQ(texts["Interstitial"], "Interstitial ad");
    host->action("close-interstitial");
    EXPECT_FALSE(shown["Interstitial"]);
    call("androidToast", {std::string("Reward for success")});
    EXPECT_TRUE(shown["Toast"]);
    EXPECT_EQ(texts["Toast"], "Reward for success");
    play(2.4);
    EXPECT_TRUE(shown["Toast"]);
    // Together with the 2.4 s above, this places the end of the toast between 2.4 and 2.6 s.
    play(0.2);
    EXPECT_FALSE(shown["Toast"]);
    call("enterVivoGameCenter");
    EXPECT_TRUE(shown["Message"]);
    EXPECT_EQ(texts["Message"], "Game center");
    host->action("confirm-message");
    EXPECT_FALSE(shown["Message"]);
    // Read without a play() after the confirmation, which would have emptied the queue.
    EXPECT_EQ(host->pendingCount(), 1u);  // enterVivoGameCenterSucccess, for the next gap
    EXPECT_FALSE(host->action("no-such-button"));
    call("exitGame");
    EXPECT_TRUE(e.quitRequested());
}

// A phone that reports Chinese gets the host's own words in Chinese, in the page as on the
// desktop.
TEST(WebHostLanguage, TheHostsOwnWordsFollowThePhonesLanguage) {
    engine::Engine e;
    std::map<std::string, std::string> texts;
    platform::WebHostView view;
    view.text = [&](const std::string& p, const std::string& t) { texts[p] = t; };
    // The second setting picks the language, 1 being Chinese. The view has no show callback here,
    // so the test relies on the host accepting an unset one.
    platform::WebHost host(e, platform::HostSettings{1, 1}, view);
    host.callStatic("page", "showInsert", {});
    host.callStatic("page", "showVideo", {});
    host.callStatic("page", "yszc", {});
    EXPECT_EQ(texts["Interstitial"], "插屏广告");
    EXPECT_EQ(texts["RewardedVideo"], "5 秒后获得奖励");
    EXPECT_EQ(texts["Message"], "隐私政策");
    // One step covers the whole countdown; the text changes within advance(), with no tick or
    // delivery.
    host.advance(5.0f);
    EXPECT_EQ(texts["RewardedVideo"], "已获得奖励，可以关闭视频");
}

// The overlays' fixed words (the banner's, the buttons') are set on the page as the host starts,
// in the phone's language, every one of them.
TEST(WebHostLanguage, TheOverlaysFixedWordsAreSetInThePhonesLanguage) {
    struct Case {
        int languageType;
        std::map<std::string, std::string> some;
    } cases[] = {
        {0, {{"ad", "Ad"}, {"banner", "Banner ad"}, {"install", "Install"}, {"ok", "OK"}}},
        {1, {{"ad", "广告"}, {"banner", "横幅广告"}, {"install", "立即下载"}, {"ok", "确定"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.languageType);
        engine::Engine e;
        std::map<std::string, std::string> words;
        platform::WebHostView view;
        view.word = [&](const char* key, const char* text) { words[key] = text; };
        platform::WebHost host(e, platform::HostSettings{1, c.languageType}, view);
        // The map holds a key once however often it is sent, so a word left out would make it
        // smaller than the table.
        EXPECT_EQ(words.size(), std::size(platform::kHostWords));
        for (const auto& [key, text] : c.some)
            EXPECT_EQ(words[key], text) << key;
    }
    // An unknown key comes back as its own text rather than null or empty.
    EXPECT_STREQ(platform::hostWord(platform::HostSettings{}, "no-such-word"), "no-such-word");
}

}  // namespace
