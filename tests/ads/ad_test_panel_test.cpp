// The ad test panel's keys and start-up sequence, and the panel's helper classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/ad_test_panel.h"
#include "support/ad_fixture.h"

namespace {

using adtest::AdWorld;

// A small scene with the panel already started. The raw pointers refer to objects created in the
// engine of w, so they are usable only as long as the Panel lives.
struct Panel {
    AdWorld w;
    ads::Demo* demo = nullptr;
    engine::SceneObject* menu = nullptr;
    engine::SceneObject* nativeImg = nullptr;
    explicit Panel(int adType, ads::gnhw region = ads::gnhw::CN) : w(region, adType) {
        auto& root = w.e.CreateObject("Demo");
        menu = &w.e.CreateObject("Menu", &root);
        nativeImg = &w.e.CreateObject("NativeImg", &root);
        // Starts hidden so that showNativeImg has a visible effect to test.
        nativeImg->SetActive(false);
        demo = root.AddComponent<ads::Demo>();
        // Both references must be set before the tick below, because Start runs in it and the
        // start-up sequence works on the menu.
        demo->menu = menu;
        demo->nativeImg = nativeImg;
        // Clearing before the tick drops the calls made while the world was set up but keeps those
        // made by Start, such as engterGame.
        w.host.clearRecord();
        w.e.tick(1.0f / 60.0f);  // Start
    }
    // Method names in the order of the calls, without their arguments, so a whole sequence can be
    // compared at once.
    std::vector<std::string> methods() const {
        std::vector<std::string> m;
        for (const auto& c : w.host.calls())
            m.push_back(c.method);
        return m;
    }
};

TEST(AdTestPanel, StartUpEntersAtOnceHidesTheMenuAtTwoSecondsAndShowsItAtFour) {
    Panel p(1);
    EXPECT_EQ(p.methods(), std::vector<std::string>{"engterGame"});
    EXPECT_EQ(p.w.e.screen().orientation, engine::Screen::Orientation::AutoRotation);
    // Steps the engine by 0.01 s until the condition holds and returns the time since this call,
    // not since the start. After 599 steps it gives up with -1, which fails the comparison instead
    // of looping forever.
    auto secondsWhen = [&](const std::function<bool()>& what) {
        for (int f = 1; f < 600; ++f) {
            p.w.e.tick(0.01f);
            if (what()) return f * 0.01f;
        }
        return -1.0f;
    };
    EXPECT_NEAR(secondsWhen([&] { return !p.menu->activeSelf(); }), 2.0f, 0.015f);
    // This count begins where the last one stopped, at the hiding of the menu, so the 2 s already
    // spent are added: about 2 + 2 = 4. If the menu never returned, -1 + 2 = 1 would fail too.
    EXPECT_NEAR(secondsWhen([&] { return p.menu->activeSelf(); }) + 2.0f, 4.0f, 0.015f);
    EXPECT_EQ(p.methods(), (std::vector<std::string>{"engterGame", "overGame"}));
}

TEST(AdTestPanel, EachKeyMakesOneCallOnTheAdManager) {
    // The key is the message sent to the panel's object, and the method is the name the host sees.
    // They often differ, as with hidNative and hideNative, so both spellings must be kept exactly.
    struct Case {
        const char* key;
        const char* method;
        std::vector<engine::HostArg> args;
    };
    // Argument types are written out: adaction sends the text "1", while slts sends the number 16
    // followed by an empty string.
    const std::vector<Case> cases = {
        {"showInsert", "showInsert", {}},
        {"showInsertSize", "showInsertSzie", {int32_t{50}}},
        {"showInsertVideo", "FullScreenVideo", {}},
        {"showVideo", "showVideo", {}},
        {"showBanner", "showBanner", {}},
        {"hideBanner", "hideBanner", {}},
        {"showNative", "showNative", {int32_t{30}, int32_t{10}, int32_t{40}}},
        {"hidNative", "hideNative", {}},
        {"nativeImageBtnClicked", "nativeImageBtnClicked_self", {}},
        {"onEvent", "onEvent", {std::string("enterGame")}},
        {"adaction", "sendAdAction", {std::string("1")}},
        {"haoping", "haoping", {}},
        {"slts", "slts", {int32_t{16}, std::string()}},
        {"more", "more", {}},
        {"yszc", "yszc", {}},
        {"exitgame", "exitGame", {}},
        {"enterGameCenter", "enterVivoGameCenter", {}},
    };
    for (const Case& c : cases) {
        // Each key gets a new panel. With a shared one, the cooldown started by showInsert would
        // swallow showInsertSize, the very next case.
        Panel p(1);
        p.w.host.clearRecord();
        ASSERT_TRUE(p.w.e.SendMessage(p.demo->object(), c.key)) << c.key;
        // Checked with ASSERT because the lines below index the first call, and it also rules out
        // extra calls.
        ASSERT_EQ(p.w.host.calls().size(), 1u) << c.key;
        EXPECT_EQ(p.w.host.calls()[0].method, c.method);
        EXPECT_EQ(p.w.host.calls()[0].args, c.args) << c.key;
    }
    Panel p(1);
    p.w.host.clearRecord();
    // This key takes an argument, so it is called directly rather than through the table.
    p.demo->showInsertid("x7");
    EXPECT_EQ(p.w.host.calls().at(0).args, std::vector<engine::HostArg>{std::string("x7")});
    p.demo->showNativeImg();
    EXPECT_TRUE(p.nativeImg->activeSelf());
}

TEST(AdTestPanel, TwoQuickInterstitialKeysForwardOneWithAds) {
    // The cooldown has to work alike for all three ad types; a new panel per type starts without
    // one running.
    for (int adType : {1, 2, 3}) {
        Panel p(adType);
        p.demo->showInsert();
        p.w.e.tick(1.0f / 60.0f);
        p.demo->showInsert();
        p.demo->showInsertSize();  // the same cooldown
        EXPECT_EQ(p.w.calls("showInsert"), 1) << adType;
        EXPECT_EQ(p.w.calls("showInsertSzie"), 0);
        // Three presses give one forwarded call and two refusals. Only the start of the line is
        // compared, so text after it may vary.
        EXPECT_EQ(p.w.logCountStartingWith("==插屏间隔未到=="), 2);
    }
}

TEST(AdTestPanel, WithoutAdsTheVideoKeyRewardsAtOnce) {
    Panel p(0);
    p.demo->showVideo();
    // With ad type 0 the reward line is written without any host message, and the host is never
    // asked for a video.
    EXPECT_EQ(p.w.logCount("这里写获得奖励的方法"), 1);
    EXPECT_EQ(p.w.calls("showVideo"), 0);
    EXPECT_EQ(p.w.lastToast(), "成功获得奖励");
}

TEST(AdTestPanel, TheKeysCallbacksWriteTheirLines) {
    Panel p(1);
    // Each key is pressed before the matching host message is sent to ADManager, as in a real
    // exchange: request first, answer afterwards.
    p.demo->showVideo();
    p.w.e.SendMessage("ADManager", "onVideoComplete");
    p.demo->showBanner();
    p.w.e.SendMessage("ADManager", "onBannerClose");
    p.demo->enterGameCenter();
    p.w.e.SendMessage("ADManager", "enterVivoGameCenterSucccess");
    EXPECT_EQ(p.w.logCount("这里写获得奖励的方法"), 1);
    EXPECT_EQ(p.w.logCount("=onclose=="), 1);
    // The video's reward line contains this same text, so a count of 1 holds only because logCount
    // matches whole lines, not parts of them.
    EXPECT_EQ(p.w.logCount("获得奖励"), 1);
}

TEST(AdTestPanel, HelperClasses) {
    // Repeated calls must return the same instance, which the static field then holds too.
    EXPECT_EQ(ads::SDKPlatformManager::getInstance(), ads::SDKPlatformManager::getInstance());
    EXPECT_EQ(ads::SDKPlatformManager::_instance, ads::SDKPlatformManager::getInstance());
    ads::SDKPlatformManager::getInstance()->SDKInit();

    engine::Engine e;
    auto& canvas = e.CreateObject("Canvas");
    canvas.AddComponent<engine::Canvas>();
    // Position (10, 20) and size (100, 50) give corners with x at 10 or 110 and y at 20 or 70.
    auto& o = engine::uiRect(e, "Box", &canvas, {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50});
    o.AddComponent<ads::NewBehaviourScript>();
    o.AddComponent<ads::ImageDownloadHelper>();
    // One tick of zero length is enough for the corners to be logged.
    e.tick(0.0f);
    // The corners run from bottom left to top left, top right and bottom right. The whole history
    // is compared, so an extra line from either component would fail the test.
    std::vector<std::string> expected = {"(10.00, 20.00, 0.00)", "(10.00, 70.00, 0.00)",
                                         "(110.00, 70.00, 0.00)", "(110.00, 20.00, 0.00)"};
    EXPECT_EQ(e.log().history(), expected);
}

}  // namespace
