// Interstitials that wait for the player: while a finger is down or a rewarded video plays.
#include <gtest/gtest.h>

#include "support/ad_fixture.h"

namespace {

using adtest::AdWorld;

constexpr float kFrame = 1.0f / 60.0f;

void finger(AdWorld& w, bool down) {
    w.e.input().touches.clear();
    if (down) w.e.input().touches.push_back({0, {540, 960}});
    w.e.input().mouseHeld = down;
}

// Frames until the host is asked for `method` (or `limit` frames).
int framesUntil(AdWorld& w, const char* method, int limit) {
    int before = w.calls(method);
    for (int f = 1; f <= limit; ++f) {
        w.e.tick(kFrame);
        if (w.calls(method) > before) return f;
    }
    return -1;
}

TEST(HoldWhileTouching, TheTimedInterstitialWaitsForAKneadingFinger) {
    // Overseas, an interstitial is due every 60 s. A finger kneads the slime from 59 s to 70 s.
    AdWorld w(ads::gnhw::EN, 1, [](ads::ADManager& a) { a.holdWhileTouching = true; });
    for (int f = 0; f < 59 * 60; ++f)
        w.e.tick(kFrame);
    finger(w, true);
    EXPECT_EQ(framesUntil(w, "showInsert", 11 * 60), -1);  // held the whole time
    EXPECT_EQ(w.logCount("==插屏等待玩家=="), 1);
    finger(w, false);
    int after = framesUntil(w, "showInsert", 3 * 60);
    EXPECT_GE(after, 60);  // one second with every finger up
    EXPECT_LE(after, 62);
}

TEST(HoldWhileTouching, AFingerBackWithinTheSecondRestartsTheWait) {
    AdWorld w(ads::gnhw::CN, 4, [](ads::ADManager& a) { a.holdWhileTouching = true; });
    finger(w, true);
    w.ad->showInsert();
    finger(w, false);
    for (int f = 0; f < 30; ++f)
        w.e.tick(kFrame);
    finger(w, true);
    w.e.tick(kFrame);
    finger(w, false);
    int after = framesUntil(w, "showInsert", 200);
    EXPECT_GE(after, 60);
    EXPECT_LE(after, 62);
    EXPECT_EQ(w.calls("showInsert"), 1);
}

TEST(HoldWhileTouching, ARequestDuringARewardedVideoWaitsForItsEnd) {
    for (const char* result : {"onVideoComplete", "onVideoClose", "onVideoFailed"}) {
        SCOPED_TRACE(result);
        AdWorld w(ads::gnhw::CN, 4, [](ads::ADManager& a) { a.holdWhileTouching = true; });
        for (int f = 0; f < 120; ++f)  // no finger for two seconds already
            w.e.tick(kFrame);
        w.ad->showVideo(ads::Callback<>(), ads::Callback<>());
        w.ad->showInsert();
        EXPECT_EQ(framesUntil(w, "showInsert", 300), -1);
        w.e.SendMessage("ADManager", result);
        EXPECT_EQ(framesUntil(w, "showInsert", 5), 1);
    }
}

TEST(HoldWhileTouching, ASilentVideoHoldsTheTimedInterstitialOnlyUntilItsBound) {
    // Overseas, with a rewarded video that shows and never ends: the timed interstitials come
    // back once the video counts as closed.
    AdWorld w(ads::gnhw::EN, 1, [](ads::ADManager& a) { a.holdWhileTouching = true; });
    w.ad->showVideo(ads::Callback<>(), ads::Callback<>());
    w.e.SendMessage("ADManager", "onVideoShow");
    const int frames = framesUntil(w, "showInsert", 4 * 60 * 60);
    EXPECT_EQ(w.logCount("==video result never came: counted as closed=="), 1);
    // The timed one was due at 60 s and held; it goes at the 90 s bound (no finger has been
    // down for longer than the hold's second).
    EXPECT_GE(frames, 90 * 60 - 1);
    EXPECT_LE(frames, 90 * 60 + 2);
    // And the next one at its time.
    EXPECT_GT(framesUntil(w, "showInsert", 70 * 60), 0);
}

// A panel (a menu) whose opening asks for an interstitial.
struct Panel : engine::Behaviour<Panel> {
    static constexpr const char* kTypeName = "Panel";
    bool open = true;  // a menu that closes by its animation, its object left active
    void ask() {
        ads::ADManager::_instance->showInsertFor(*this, [this] { return open; });
    }
};

TEST(HoldWhileTouching, AHeldInterstitialOfAPanelThatClosedIsDropped) {
    struct Case {
        const char* what;
        int closeAt;  // frame at which the panel closes, -1 never
        bool destroy;
        int forwarded;
        bool byItsState = false;  // closed by its own state, its object still active
    };
    for (const Case& c :
         {Case{"panel still open", -1, false, 1},
          Case{"panel closed after the finger lifted", 20, false, 0},
          Case{"panel closed before", 5, false, 0}, Case{"panel destroyed", 20, true, 0},
          Case{"menu closed by its state", 20, false, 0, true}}) {
        SCOPED_TRACE(c.what);
        AdWorld w(ads::gnhw::CN, 4, [](ads::ADManager& a) { a.holdWhileTouching = true; });
        auto* panel = w.e.CreateObject("Menu").AddComponent<Panel>();
        engine::SceneObject& panelObject = panel->object();
        finger(w, true);
        panel->ask();  // held under the finger
        w.e.tick(kFrame);
        for (int f = 1; f < 10; ++f) {
            if (f == c.closeAt) panelObject.SetActive(false);
            w.e.tick(kFrame);
        }
        finger(w, false);
        for (int f = 10; f < 200; ++f) {
            if (f == c.closeAt) {
                if (c.byItsState)
                    panel->open = false;
                else if (c.destroy)
                    w.e.Destroy(panelObject);
                else
                    panelObject.SetActive(false);
            }
            w.e.tick(kFrame);
        }
        EXPECT_EQ(w.calls("showInsert"), c.forwarded);
        EXPECT_EQ(w.logCount("==held interstitial dropped: its panel has closed=="),
                  1 - c.forwarded);
    }
}

TEST(HoldWhileTouching, AHeldRequestStillMeetsTheGuardsWhenItGoes) {
    struct Case {
        int adType;
        bool cooldownRunning;
        int forwarded;
        const char* line;
    };
    for (Case c : {Case{1, false, 1, "==showInsertIdIndex==2"},
                   Case{1, true, 0, "==插屏间隔未到=="}, Case{0, false, 0, "==ggtype == 0=="}}) {
        AdWorld w(ads::gnhw::CN, c.adType, [](ads::ADManager& a) { a.holdWhileTouching = true; });
        if (c.cooldownRunning) w.ad->insertTimeCount = 30.0f;
        finger(w, true);
        w.ad->showInsertId("a");
        w.ad->showInsertIdIndex(2);  // the latest request held is the one that goes
        finger(w, false);
        for (int f = 0; f < 70; ++f)
            w.e.tick(kFrame);
        EXPECT_EQ(w.calls("showInsertIdIndex"), c.forwarded);
        EXPECT_EQ(w.calls("showInsertId"), 0);
        EXPECT_EQ(w.logCountStartingWith(c.line), 1) << c.adType;
    }
}

TEST(HoldWhileTouching, OffByDefaultARequestUnderAFingerGoesAtOnce) {
    AdWorld w(ads::gnhw::CN, 1);
    EXPECT_FALSE(w.ad->holdWhileTouching);
    finger(w, true);
    w.ad->showInsert();
    EXPECT_EQ(w.calls("showInsert"), 1);
}

}  // namespace
