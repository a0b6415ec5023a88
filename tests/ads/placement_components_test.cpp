// The small components that tie panels and keys to the ad manager.
#include <gtest/gtest.h>

#include <string>

#include "ads/placement_components.h"
#include "engine/prefs/prefs.h"
#include "support/ad_fixture.h"

namespace {

using adtest::AdWorld;

// The three statics belong to the components, not to an AdWorld, so they outlive every world a
// test builds. Without this reset a count, flag or fake day left by one test would decide the
// result of the next. A test that builds several worlds and depends on one of them resets it again
// for each case.
struct Placement : ::testing::Test {
    void SetUp() override {
        ads::InertEnable::intime = 0;
        ads::guoneishow::hasshow = false;
        ads::VivoScript::dayOfMonth = {};
    }
    void TearDown() override { ads::VivoScript::dayOfMonth = {}; }
};

// Opens (activates) a panel that starts closed, then closes it again.
void reopen(AdWorld& w, engine::SceneObject& panel) {
    // The tick between the two switches gives the activation a frame to act in while the panel is
    // still open. One call moves the game clock by 0.04 s, so two calls in a row stay far inside
    // the ad cooldown.
    panel.SetActive(true);
    w.e.tick(0.02f);
    panel.SetActive(false);
    w.e.tick(0.02f);
}

TEST_F(Placement, InertEnableCountsEveryOpeningFromStartAdtime) {
    struct Case {
        int startAdtime;
        bool isdelay;
        int requests;  // of four openings, with no cooldown (ad type 4)
    };
    // The count goes up before it is compared, and the comparison includes equality. With
    // startAdtime 3, openings 3 and 4 ask, which makes 2 requests; with 0 all four ask; with 5 the
    // count stops at 4 and none does. isdelay does not change the number.
    for (Case c : {Case{0, false, 4}, Case{3, false, 2}, Case{3, true, 2}, Case{5, false, 0}}) {
        SCOPED_TRACE(c.startAdtime);
        ads::InertEnable::intime = 0;
        AdWorld w(ads::gnhw::CN, 4, [&](ads::ADManager& a) { a.startAdtime = c.startAdtime; });
        auto& panel = w.e.CreateObject("Panel");
        // Closed before the component is added, so that only the reopen calls enable it and the
        // final count is exactly 4.
        panel.SetActive(false);
        panel.AddComponent<ads::InertEnable>()->isdelay = c.isdelay;
        for (int i = 0; i < 4; ++i)
            reopen(w, panel);
        EXPECT_EQ(w.calls("showInsert"), c.requests);
        // Openings that ask for nothing count too: the case with 0 requests also ends at 4.
        EXPECT_EQ(ads::InertEnable::intime, 4);
        EXPECT_EQ(w.logCount("Panel==onenable4"), 1);
    }
}

TEST_F(Placement, APanelOpenedTwiceWithinTheCooldownAsksTheHostOnce) {
    for (bool inert : {false, true}) {
        // A new world for each component starts with the interval unspent, so the first opening
        // gets through both times.
        AdWorld w(ads::gnhw::CN, 1);
        auto& panel = w.e.CreateObject("Panel");
        panel.SetActive(false);
        if (inert)
            panel.AddComponent<ads::InertEnable>();
        else
            panel.AddComponent<ads::showinad>();
        reopen(w, panel);
        reopen(w, panel);
        EXPECT_EQ(w.calls("showInsert"), 1) << inert;
        // The refusal is logged once, which shows that the second opening did reach the manager
        // and was turned down there, not dropped by the component.
        EXPECT_EQ(w.logCountStartingWith("==插屏间隔未到=="), 1);
    }
}

TEST_F(Placement, ADGGTypeHidesItsObjectAfterEveryActivationOnlyWithoutAds) {
    for (int adType : {0, 1}) {
        SCOPED_TRACE(adType);
        AdWorld w(ads::gnhw::CN, adType);
        auto& o = w.e.CreateObject("AdOnly");
        o.AddComponent<ads::ADGGType>();
        EXPECT_TRUE(o.activeSelf());  // 0.01 s later, not at once
        for (int i = 0; i < 2; ++i) {
            w.e.tick(0.02f);
            EXPECT_EQ(o.activeSelf(), adType != 0);
            // Without ads this brings the object back for the second round, which proves that the
            // hiding is tied to activation and not to a single start. With ads it changes nothing.
            o.SetActive(true);
        }
    }
}

TEST_F(Placement, VivoScriptShowsItsKeyUntilTheDayOfTheMonthOfTheLastEntry) {
    struct Case {
        int stored;  // 0: never entered
        int today;
        bool keyShown;
    };
    // The 5th of a later month is the same day as far as the key knows.
    for (Case c : {Case{0, 5, true}, Case{5, 5, false}, Case{4, 5, true}, Case{31, 1, true}}) {
        SCOPED_TRACE(std::to_string(c.stored) + " " + std::to_string(c.today));
        AdWorld w(ads::gnhw::CN, 1);
        ads::VivoScript::dayOfMonth = [c] { return c.today; };
        // A stored 0 writes no entry at all, so that case covers a player without one; the
        // component then logs the default 0, which no day of the month can equal.
        if (c.stored) w.e.prefs().SetInt("vivo_gamecenter_day", c.stored);
        auto& row = w.e.CreateObject("Row");
        auto& key = w.e.CreateObject("Key", &row);
        auto* v = row.AddComponent<ads::VivoScript>();
        v->btn1 = &key;
        // Starts in the opposite state, so a component that leaves the key alone fails in every
        // case. The stored 31 with today 1 shows that the days are compared for equality, not for
        // order.
        key.SetActive(!c.keyShown);
        w.e.tick(0.02f);
        EXPECT_EQ(key.activeSelf(), c.keyShown);
        EXPECT_EQ(w.logCount("=======recourdday:" + std::to_string(c.stored)), 1);
    }
}

TEST_F(Placement, GameCenterSuccessHidesBothKeysWithTheChineseToastInAnyRegion) {
    AdWorld w(ads::gnhw::EN, 1);
    ads::VivoScript::dayOfMonth = [] { return 17; };
    auto& row = w.e.CreateObject("Row");
    auto& layer = w.e.CreateObject("Dialog", &row);
    auto& key1 = w.e.CreateObject("Key", &row);
    auto& key2 = w.e.CreateObject("Enter", &layer);
    // The dialog starts closed with the second key inside it; clickbtn has to open it before the
    // player could reach that key.
    layer.SetActive(false);
    auto* v = row.AddComponent<ads::VivoScript>();
    v->gamecenterLayer = &layer;
    v->btn1 = &key1;
    v->btn2 = &key2;
    w.e.tick(0.02f);
    ASSERT_TRUE(key1.activeSelf());
    v->clickbtn();
    EXPECT_TRUE(layer.activeSelf());
    v->open();
    EXPECT_EQ(w.calls("enterVivoGameCenter"), 1);
    EXPECT_EQ(w.e.prefs().GetInt("vivo_gamecenter_day"), 0);  // not before the host says so
    // The host's answer goes to the manager's object by name, not to the component. Only this
    // message hides the keys, shows the toast and stores the day.
    w.e.SendMessage("ADManager", "enterVivoGameCenterSucccess");
    EXPECT_FALSE(key1.activeSelf());
    EXPECT_FALSE(key2.activeSelf());
    EXPECT_EQ(w.lastToast(), "恭喜获得奖励");
    EXPECT_EQ(w.e.prefs().GetInt("vivo_gamecenter_day"), 17);
    EXPECT_EQ(w.logCount(" == enter=="), 1);
    // Without the host's success nothing changes.
    w.e.prefs().SetInt("vivo_gamecenter_day", 16);
    key1.SetActive(true);
    v->open();
    EXPECT_TRUE(key1.activeSelf());
    // The stored 16 differs from the fake day 17, so a write made by open() itself would show
    // here.
    EXPECT_EQ(w.e.prefs().GetInt("vivo_gamecenter_day"), 16);
}

TEST_F(Placement, TwoGuoneishowInAChineseBuildShowOneLoadingPanel) {
    struct Case {
        ads::gnhw region;
        bool shown;
    };
    for (Case c :
         {Case{ads::gnhw::CN, true}, Case{ads::gnhw::APP, true}, Case{ads::gnhw::EN, false}}) {
        SCOPED_TRACE(static_cast<int>(c.region));
        // The Chinese case leaves the flag true; carried over, it would keep the panel of the next
        // case from showing.
        ads::guoneishow::hasshow = false;
        AdWorld w(c.region, 1);
        auto& loading = w.e.CreateObject("Loading");
        // Starts opposite to the expected state: the component must open the panel in the Chinese
        // builds and close it in the EN one.
        loading.SetActive(!c.shown);
        auto& a = w.e.CreateObject("A");
        auto& b = w.e.CreateObject("B");
        a.AddComponent<ads::guoneishow>()->loading = &loading;
        w.e.tick(0.02f);  // A starts first
        EXPECT_EQ(loading.activeSelf(), c.shown);
        loading.SetActive(false);  // the player got past it
        b.AddComponent<ads::guoneishow>()->loading = &loading;
        w.e.tick(0.02f);
        EXPECT_EQ(a.activeSelf(), c.shown);
        EXPECT_EQ(b.activeSelf(), c.shown);
        EXPECT_FALSE(loading.activeSelf());  // not shown a second time
        EXPECT_EQ(ads::guoneishow::hasshow, c.shown);
    }
}

TEST_F(Placement, MoreAndPrivacyKeysShowByRegionAndForwardTheirClicks) {
    struct Case {
        ads::gnhw region;
        bool hasMore, isApplication;
        bool moreShown, privacyShown;
    };
    // The privacy key follows the region alone in these cases, whatever hasMore says. The other
    // key also needs hasMore: the first two cases differ only in that.
    for (Case c : {Case{ads::gnhw::CN, true, false, true, true},
                   Case{ads::gnhw::CN, false, false, false, true},
                   Case{ads::gnhw::APP, true, true, false, true},
                   Case{ads::gnhw::EN, true, false, false, false}}) {
        AdWorld w(c.region, 1, [&](ads::ADManager& a) {
            a.hasMore = c.hasMore;
            a.isApplication = c.isApplication;
        });
        auto& more = w.e.CreateObject("More");
        auto* m = more.AddComponent<ads::MoreScript>();
        auto& privacy = w.e.CreateObject("Privacy");
        auto* p = privacy.AddComponent<ads::YszcScripte>();
        w.e.tick(0.02f);
        EXPECT_EQ(more.activeSelf(), c.moreShown);
        EXPECT_EQ(privacy.activeSelf(), c.privacyShown);
        // Drops the calls made while the world started, so that entries 0 and 1 are the two
        // clicks. The clicks are called directly and reach the host even where the key is hidden.
        w.host.clearRecord();
        m->clickMore();
        p->clickMore();
        ASSERT_EQ(w.host.calls().size(), 2u);
        EXPECT_EQ(w.host.calls()[0].method, "more");
        EXPECT_EQ(w.host.calls()[1].method, "yszc");
    }
}

TEST_F(Placement, LoadingCoverGoesTwoSecondsAfterItStarts) {
    AdWorld w(ads::gnhw::CN, 1);
    auto& cover = w.e.CreateObject("Cover");
    cover.AddComponent<ads::loadingEnable>();
    w.e.tick(0.0f);  // Start
    // Nineteen steps make 1.9 s, just short of the limit. The last step is 0.11 s, not 0.1 s, so
    // that rounding in the sum cannot leave it slightly under 2 s.
    for (int i = 0; i < 19; ++i)
        w.e.tick(0.1f);
    EXPECT_TRUE(cover.activeSelf());
    w.e.tick(0.11f);
    EXPECT_FALSE(cover.activeSelf());
}

TEST_F(Placement, WithoutAnAdManagerTheComponentsDoNothing) {
    // The pointer is static and may still hold the manager of an earlier world. Engine and host
    // are built by hand here because an AdWorld brings its own manager.
    ads::ADManager::_instance = nullptr;
    engine::Engine e;
    platform::HeadlessHost host;
    e.setHost(&host);
    auto& o = e.CreateObject("Panel");
    o.AddComponent<ads::InertEnable>();
    o.AddComponent<ads::showinad>();
    o.AddComponent<ads::ADGGType>();
    o.AddComponent<ads::MoreScript>()->clickMore();
    e.tick(0.02f);
    // A missing manager is not taken for "ads off": ADGGType would have hidden the object within
    // this tick if it were.
    EXPECT_TRUE(o.activeSelf());
    EXPECT_TRUE(host.calls().empty());
}

}  // namespace
