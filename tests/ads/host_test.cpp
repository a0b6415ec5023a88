/*
 * Exercises the two simulated hosts from the calling side: one that records calls and answers from
 * its settings, and one that draws ads, pages and toasts as parts of an engine overlay. Requests
 * reach a host at once, but its answers are queued and reach the scene only when deliverInbound
 * runs, so the tests step that call by hand. The desktop tests share a fixture whose frame() moves
 * the host's clock, delivers the answers and ticks the engine, in that order. ADManager::_instance
 * is static state that outlives a test, so it is cleared before each new manager is created.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "ads/ad_manager.h"
#include "ads/native_selfad.h"
#include "engine/core/trace.h"
#include "engine/net/downloads.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "platform/host/desktop_host.h"
#include "platform/host/headless_host.h"

using ads::ADManager;
using ads::Callback;
using testing::ElementsAre;

namespace {

// ------------------------------------------------------------ headless host

TEST(HeadlessHost, AnswersBothQueriesFromItsSettingsAndNothingElse) {
    platform::HeadlessHost host({4, 1});
    EXPECT_EQ(host.queryInt("getGGtype"), 4);
    EXPECT_EQ(host.queryInt("getLanguageType"), 1);
    EXPECT_EQ(host.queryInt("getggtype"), std::nullopt);  // names are exact
    // A query with no answer is recorded too, in the order asked.
    EXPECT_THAT(host.queries(), ElementsAre("getGGtype", "getLanguageType", "getggtype"));
    EXPECT_EQ(platform::HeadlessHost().queryInt("getGGtype"), 1);  // the command line's default
}

TEST(HeadlessHost, LanguageFollowsTheRegion) {
    struct Case {
        const char* locale;
        int language;
    };
    // The match is case-sensitive: "CN" gives 1 but "cn" gives 2, the same as the empty locale.
    for (Case c : {Case{"EN", 2}, Case{"CN", 1}, Case{"APP", 1}, Case{"cn", 2}, Case{"", 2}})
        EXPECT_EQ(platform::languageTypeForLocale(c.locale), c.language) << c.locale;
}

// Stands in for the ad manager: answers "ping" by asking the host again.
struct Echo : engine::Behaviour<Echo> {
    static constexpr const char* kTypeName = "Echo";
    platform::HeadlessHost* host = nullptr;
    std::vector<std::string> got;
    // Posts from inside a delivery, so the host's queue grows while it is being emptied.
    void ping(const std::string& arg) {
        got.push_back(arg);
        host->post("ping", arg + "+");
    }
    static void describeMethods(engine::MethodTable& t) { t.add("ping", &Echo::ping); }
};

TEST(HeadlessHost, DeliversPostsInOrderAndKeepsLaterOnesForTheNextGap) {
    engine::Engine e;
    platform::HeadlessHost host;
    // post() takes a method and an argument but no receiver, so the object bears the name under
    // which the ad manager is created elsewhere in these tests.
    auto* echo = e.CreateObject("ADManager").AddComponent<Echo>();
    echo->host = &host;
    host.post("ping", "a");
    host.post("ping", "b");
    EXPECT_TRUE(echo->got.empty());  // nothing answers by itself
    host.deliverInbound(e);
    EXPECT_THAT(echo->got, ElementsAre("a", "b"));
    // These are "a+" and "b+", posted during the delivery. Had they been delivered in the same
    // pass, each answer would have caused another without end.
    EXPECT_EQ(host.pendingCount(), 2u);
    host.deliverInbound(e);
    EXPECT_THAT(echo->got, ElementsAre("a", "b", "a+", "b+"));
}

// The record and the log keep a bounded history, a bounded length per line: 64 inbound
// messages of a megabyte, each logged and forwarded by the ad manager, keep kilobytes; the
// trace gets every line, with the message's argument cut as the log echoes it.
TEST(HeadlessHost, HugeMessagesLeaveABoundedRecordAndLog) {
    struct Sizes : engine::TraceSink {
        size_t logLines = 0, logBytes = 0, hostCalls = 0;
        void log(std::string_view l) override {
            ++logLines;
            logBytes += l.size();
        }
        void hostCall(std::string_view, const std::vector<engine::HostArg>&) override {
            ++hostCalls;
        }
    } trace;
    ADManager::_instance = nullptr;
    engine::Engine e;
    platform::HeadlessHost host;
    e.setHost(&host);
    e.setTrace(&trace);
    e.LoadScene([](engine::Engine& en) { en.CreateObject("ADManager").AddComponent<ADManager>(); });
    e.tick(0.1f);
    // 1 << 20 is 1048576 bytes, the length quoted in the shortened argument checked below.
    const std::string mega(1 << 20, 'e');
    for (int i = 0; i < 64; ++i)
        host.post("onEvent", mega);
    host.deliverInbound(e);

    EXPECT_EQ(host.count("onEvent"), 64);
    size_t recordBytes = 0, logBytes = 0;
    for (const auto& c : host.calls())
        for (const auto& a : c.args)
            if (auto* s = std::get_if<std::string>(&a)) recordBytes += s->size();
    for (const auto& l : e.log().history())
        logBytes += l.size();
    // 64 x 5000 is 320000 bytes, against 64 MiB posted. An argument cut to 4096 bytes plus its
    // 19-character note takes 4115, so 64 of them come to 263360.
    EXPECT_LT(recordBytes, 64u * 5000u);
    EXPECT_LT(logBytes, 64u * 5000u + 100000u);
    EXPECT_EQ(std::get<std::string>(host.calls().back().args.at(0)).substr(4096),
              "... (1048576 bytes)");
    // The trace saw each line, the argument cut.
    EXPECT_GE(trace.logLines, 64u);
    // This bounds the average length of a line, not each one; a single uncut argument would add
    // over a million bytes.
    EXPECT_LT(trace.logBytes, trace.logLines * 1000u);
    EXPECT_GE(trace.hostCalls, 64u);
    e.setTrace(nullptr);
    // The host is declared after the engine and so is destroyed first; detaching it keeps the
    // engine from holding a pointer to a dead host during its own teardown.
    e.setHost(nullptr);
    ADManager::_instance = nullptr;
}

TEST(HeadlessHost, RecordKeepsTheLastCallsAndCountsThemAll) {
    platform::HeadlessHost host;
    // Ten more than the record holds, so exactly the calls numbered 0 to 9 must drop out while the
    // counts still include them.
    const int n = static_cast<int>(platform::HeadlessHost::kKeptCalls) + 10;
    for (int i = 0; i < n; ++i)
        host.callStatic("Host", i % 2 ? "odd" : "even", {i});
    EXPECT_EQ(host.count("odd") + host.count("even"), n);
    ASSERT_EQ(host.calls().size(), platform::HeadlessHost::kKeptCalls);
    EXPECT_EQ(std::get<int32_t>(host.calls().front().args.at(0)), 10);
    // Clearing resets the per-method counts as well as the kept calls.
    host.clearRecord();
    EXPECT_EQ(host.count("odd"), 0);
    EXPECT_TRUE(host.calls().empty());
}

// ------------------------------------------------------------ desktop host

struct DesktopHostTest : ::testing::Test {
    // Declared before the host, which is built from it, so it is still alive when the host is
    // destroyed.
    engine::Engine e;
    std::unique_ptr<platform::DesktopHost> host;
    ADManager* ad = nullptr;
    std::vector<std::string> got;

    void SetUp() override {
        ADManager::_instance = nullptr;
        platform::DesktopHostOptions options;
        // With the default frame of 0.5 s the reward falls due on the fourth frame and a toast
        // ends on the second.
        options.rewardSeconds = 2.0f;
        options.toastSeconds = 1.0f;
        host = std::make_unique<platform::DesktopHost>(e, platform::HostSettings{1, 2}, options);
        e.setHost(host.get());
        e.LoadScene([&](engine::Engine& en) {
            ad = en.CreateObject("ADManager").AddComponent<ADManager>();
        });
        frame();
    }
    // One frame as the frame driver runs it: the host's clock and its answers, then the tick.
    void frame(float dt = 0.5f) {
        // The clock goes first so that an answer it causes is delivered in the same frame. The
        // other way round, the reward would arrive one frame later than the tests expect.
        host->advance(dt);
        host->deliverInbound(e);
        e.tick(dt);
    }
    // Reads the "Label" child of a part. A part that does not exist gives "(missing)", so the
    // comparison fails with a readable message instead of a null dereference.
    std::string text(const std::string& part) {
        engine::SceneObject* o = host->part(part + "/Label");
        return o ? o->GetComponent<engine::Text>()->text : "(missing)";
    }
    // ASSERT_NE returns from this helper only: after a missing part the test is marked failed but
    // carries on with its next line.
    void click(const std::string& part) {
        engine::SceneObject* o = host->part(part);
        ASSERT_NE(o, nullptr) << part;
        EXPECT_TRUE(o->GetComponent<engine::Button>()->Click()) << part;
    }
    // The callback keeps the bare pointer, so pass a string literal or other text that outlives
    // it.
    Callback<> note(const char* what) {
        return Callback<>::make(0, [this, what] { got.push_back(what); });
    }
};

TEST_F(DesktopHostTest, RewardedVideoCountsDownThenPays) {
    ad->showVideo(note("reward"), note("fail"));
    EXPECT_TRUE(host->showing("RewardedVideo"));
    frame();  // onVideoShow arrives
    EXPECT_EQ(text("Toast"), "Watch the full video for a reward");
    // Half a second has run and 1.5 s remain, shown as 2: the remainder is not cut down to 1.
    EXPECT_EQ(text("RewardedVideo/Countdown"), "Reward in 2 s");
    frame();
    frame();  // 1.5 s of video have run
    EXPECT_TRUE(got.empty());
    frame();  // 2 s: the host's clock ends the video and its answer arrives in the same step
    EXPECT_THAT(got, ElementsAre("reward"));
    EXPECT_EQ(text("Toast"), "Reward for success");
    click("RewardedVideo/Close");
    frame();
    EXPECT_FALSE(host->showing("RewardedVideo"));
    EXPECT_THAT(got, ElementsAre("reward"));  // closing after the reward is no early close
}

TEST_F(DesktopHostTest, RewardedVideoClosedEarlyGivesNoReward) {
    ad->showVideo(note("reward"), note("fail"));
    frame();
    click("RewardedVideo/Close");
    frame();
    EXPECT_THAT(got, ElementsAre("fail"));
    EXPECT_EQ(text("Toast"), "No reward for not watching full video");
    // Eight frames are 4 s, twice the reward time, so a countdown still running would have paid by
    // now.
    for (int i = 0; i < 8; ++i)
        frame();
    EXPECT_THAT(got, ElementsAre("fail"));  // the stopped countdown pays nothing later
}

TEST_F(DesktopHostTest, SecondRewardedVideoWhileOneRunsFails) {
    ad->showVideo(note("reward"), note("fail"));
    ad->showVideo(note("reward"), note("fail"));
    frame();
    // The first video has run 0.5 s of its 2 s, so no reward is due yet and the one "fail" answers
    // the refused request.
    EXPECT_THAT(got, ElementsAre("fail"));
}

TEST_F(DesktopHostTest, BannerInterstitialAndFullScreenVideoShowUntilClosed) {
    EXPECT_TRUE(host->showing("Banner"));  // the ad manager's first banner
    ad->hideBanner();
    // No frame is needed in between: showing, hiding and the close buttons here take effect at
    // once.
    EXPECT_FALSE(host->showing("Banner"));
    ad->showInsertId("p3");
    EXPECT_TRUE(host->showing("Interstitial"));
    EXPECT_EQ(text("Interstitial/Panel"), "Interstitial ad p3");
    click("Interstitial/Panel/Close");
    EXPECT_FALSE(host->showing("Interstitial"));
    ad->showFullScreenVideo();
    EXPECT_TRUE(host->showing("FullScreenVideo"));
    click("FullScreenVideo/Close");
    EXPECT_FALSE(host->showing("FullScreenVideo"));
}

TEST_F(DesktopHostTest, ToastLastsAFewSeconds) {
    ad->androidToast("hello");
    EXPECT_TRUE(host->showing("Toast"));
    EXPECT_EQ(text("Toast"), "hello");
    // One frame leaves 0.5 s of the toast's 1 s; the second uses it up.
    frame();
    EXPECT_TRUE(host->showing("Toast"));
    frame();
    EXPECT_FALSE(host->showing("Toast"));
}

TEST_F(DesktopHostTest, PagesAreShownAsAMessage) {
    struct Case {
        std::function<void()> call;
        std::string text;
        std::vector<std::string> after;
    };
    // Only the game center takes a callback, so the other pages must leave no note behind.
    const Case cases[] = {
        {[&] { ad->enterVivoGameCenter(note("center")); }, "Game center", {"center"}},
        {[&] { ad->yizc(); }, "Privacy policy", {}},
        {[&] { ad->more(); }, "More games", {}},
        {[&] { ad->haoping(); }, "Rate this game", {}},
        {[&] { ad->showslts(16, "Play in moderation"); },
         "Age notice: 16+\nPlay in moderation",
         {}},
    };
    for (const Case& c : cases) {
        // The notes are shared by all the cases; without this, "center" would still be there for
        // the next one.
        got.clear();
        c.call();
        EXPECT_TRUE(host->showing("Message"));
        EXPECT_EQ(text("Message/Panel"), c.text);
        click("Message/Panel/OK");
        frame();
        EXPECT_FALSE(host->showing("Message"));
        EXPECT_EQ(got, c.after) << c.text;
    }
}

TEST_F(DesktopHostTest, NativeDescriptionComesBackBetweenFrames) {
    std::vector<std::string> descriptions;
    // An absent description is noted as "none", which keeps it distinct from an empty string.
    ad->showNativeImage(ads::DescriptionCallback::make(
        0, [&](std::optional<std::string> d) { descriptions.push_back(d.value_or("none")); }));
    EXPECT_TRUE(descriptions.empty());
    frame();
    ASSERT_EQ(descriptions.size(), 1u);
    // The host's own ad: its pictures come from its loopback server, the main picture under
    // the network's thumbnail suffix.
    auto fields = ads::parseNativeDescription(descriptions[0]);
    EXPECT_EQ(fields["clickBnText"], "Play now");
    EXPECT_EQ(descriptions[0].find(";img,http://127.0.0.1:") != std::string::npos, true);
    // Looks at the raw text because parsing strips the suffix; the address downloaded below ends
    // in main.jpg.
    EXPECT_NE(descriptions[0].find("/ad/main.jpg.short.webp"), std::string::npos);
    std::vector<engine::DownloadRef> ds;
    for (const char* key : {"img", "logo", "icon"})
        ds.push_back(e.downloads().get(fields[key]));
    // No frames run here, so the downloads are polled by hand. The loop stops when all three are
    // done, or after 5000 waits of at least 1 ms, and the checks below then report the one that is
    // late.
    for (int i = 0; i < 5000 && !(ds[0]->done() && ds[1]->done() && ds[2]->done()); ++i) {
        e.downloads().poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (const auto& d : ds)
        EXPECT_TRUE(d->ok()) << d->url() << ": " << d->error();
    EXPECT_EQ(ds[0]->texture()->width, 800);
}

TEST_F(DesktopHostTest, ExitGameEndsTheGame) {
    EXPECT_FALSE(e.quitRequested());
    ad->exitGame();
    EXPECT_TRUE(e.quitRequested());
}

TEST_F(DesktopHostTest, OverlaySurvivesSceneLoadsAndOutlivesTheHostSafely) {
    e.LoadScene([](engine::Engine& en) { en.CreateObject("Other"); });
    ASSERT_NE(host->overlay(), nullptr);
    // The manager pointer from SetUp is used after another scene has loaded, so this also relies
    // on its object surviving the load.
    ad->showInsert();
    engine::SceneObject* insert = host->part("Interstitial");
    ASSERT_TRUE(insert->activeSelf());
    // Detach before destroying: the tick below would otherwise run with a pointer to a dead host.
    // The overlay's objects stay with the engine, which is why insert remains usable.
    e.setHost(nullptr);
    host.reset();
    e.tick(0.5f);  // a frame of the overlay alone
    // The button still accepts the click, but its effect depended on the host, so the ad stays
    // active.
    EXPECT_TRUE(insert->Find("Panel/Close")->GetComponent<engine::Button>()->Click());
    EXPECT_TRUE(insert->activeSelf());  // nobody left to close it
}

}  // namespace
