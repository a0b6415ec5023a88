// The ads as placed in the game's scene and the test panel, through the game binary.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/game_run.h"

namespace {

using game_run::GameRun;
using game_run::runGame;

// Each test here runs the whole game binary with options and a script whose lines begin with the
// frame they act on, then reads back what the run recorded: host calls, log lines, preference
// writes and scene dumps. This one pins the hold's length in frames: at 60 frames a second, a lift
// at 3700 plus one second gives 3760, with two frames of slack.
TEST(AdPlacementsGame, TheTimedInterstitialWaitsForAKneadingFinger) {
    // Overseas the interstitial is due at 60 s (frame 3600); a finger kneads the slime from
    // frame 3500 to 3700. The request waits until the finger has been up for a second.
    GameRun r = runGame("kneading", "--frames 3850 --locale EN --ggtype 1",
                        "3500 touch 1 540 960\n"
                        "3600 touch 1 560 940\n"
                        "3700 lift 1\n");
    ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
    auto frames = r.framesOf("host", "showInsert");
    // Exactly one call: the request held from 3600 is sent late, not sent again for the frames it
    // waited.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_GE(frames[0], 3760);
    EXPECT_LE(frames[0], 3762);
    // Logged once for the whole hold, not on each frame of it.
    EXPECT_EQ(r.select("log", "text", "==插屏等待玩家==").size(), 1u);
}

TEST(AdPlacementsGame, TheMenuAsksForItsNativeAdOnceOpenAndHidesItWithoutAds) {
    // Both runs get the same script, host reply at frame 200 included, so only the ad type can
    // account for the different outcome.
    for (int adType : {1, 0}) {
        GameRun r = runGame("menu_native_" + std::to_string(adType),
                            "--frames 300 --locale CN --ggtype " + std::to_string(adType),
                            "150 click Canvas/TopBar/MenuButton\n"
                            "200 host onRetrurnBtnStr clickBnText,Get it;logo,;img,;icon,\n"
                            "220 dump {dir}/scene.txt\n");
        ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
        std::string scene = r.read("scene.txt");
        auto requests = r.select("host", "method", "showNativeImage_selfId");
        if (adType == 1) {
            // Measured once the menu has slid in: the card's ad area on the phone's screen.
            ASSERT_EQ(requests.size(), 1u);
            // The click is at 150, so a request within the next 15 frames would have measured a
            // panel still moving.
            EXPECT_GT(requests[0]["frame"].get<int>(), 150 + 15);
            // The full argument list is compared, so moving or resizing the menu's card or its ad
            // button changes these numbers.
            EXPECT_EQ(requests[0]["args"],
                      nlohmann::json::parse(R"(["menu","140;1185;800;450",)"
                                            R"("620;1490;300;140;native_btn",0])"));
            // The view is active because the host's reply at frame 200 came before the dump at
            // 220; the reply's first field becomes the button's text.
            EXPECT_NE(scene.find("NativeAd active RectTransform Native_Selfad(shown posid=menu)"),
                      std::string::npos)
                << scene;
            EXPECT_NE(scene.find("Text(\"Get it\""), std::string::npos);
        } else {
            EXPECT_TRUE(requests.empty());
            // The reply arrives in this run too, and must not bring up an ad that was never
            // requested.
            EXPECT_NE(scene.find("NativeAd inactive"), std::string::npos) << scene;
        }
        // The domestic keys show, and the loading cover has gone.
        EXPECT_NE(scene.find("MoreButton active"), std::string::npos);
        EXPECT_NE(scene.find("PrivacyButton active"), std::string::npos);
        EXPECT_NE(scene.find("LoadingCover inactive"), std::string::npos);
    }
}

TEST(AdPlacementsGame, OverseasTheDomesticKeysAndTheLoadingCoverStayAway) {
    GameRun r = runGame("overseas_keys", "--frames 10 --locale EN", "5 dump {dir}/scene.txt\n");
    ASSERT_EQ(r.status, 0);
    std::string scene = r.read("scene.txt");
    for (const char* hidden :
         {"MoreButton inactive", "PrivacyButton inactive", "GameCenterRow inactive",
          "AgeBadge inactive", "LoadingCover inactive"})
        EXPECT_NE(scene.find(hidden), std::string::npos) << hidden << "\n" << scene;
}

TEST(AdPlacementsGame, TheGameCenterGiftIsTakenOncePerDay) {
    GameRun r = runGame("gift", "--frames 200 --locale CN",
                        "150 click Canvas/Menu/Panel/GameCenterRow/GameCenterButton\n"
                        "151 click Canvas/GameCenterDialog/Panel/EnterButton\n"
                        "152 host enterVivoGameCenterSucccess\n"
                        "160 dump {dir}/scene.txt\n");
    ASSERT_EQ(r.status, 0);
    // The host is asked in the very frame of the click on EnterButton; opening the dialog at 150
    // asks nothing.
    EXPECT_EQ(r.framesOf("host", "enterVivoGameCenter"), std::vector<int64_t>{151});
    auto prefs = r.select("pref", "key", "vivo_gamecenter_day");
    // One write only, following the host's success message at 152.
    ASSERT_EQ(prefs.size(), 1u);
    // The stored value depends on the day the test runs, so just a lower bound can be checked.
    EXPECT_GE(prefs[0]["value"].get<int>(), 1);
    std::string scene = r.read("scene.txt");
    EXPECT_NE(scene.find("GameCenterButton inactive"), std::string::npos) << scene;
    // The next run on the same day, with the same stored preferences: the key stays hidden.
    GameRun again = runGame("gift_again", "--frames 5 --locale CN --prefs " + r.file("prefs.txt"),
                            "2 dump {dir}/again.txt\n");
    EXPECT_NE(again.read("again.txt").find("GameCenterButton inactive"), std::string::npos);
}

TEST(AdPlacementsGame, TheTestPanelStartsUpAndForwardsOneOfTwoQuickInterstitials) {
    GameRun r = runGame("adtest_panel", "--scene adtest --frames 260 --locale CN --ggtype 2",
                        "10 click Canvas/Menu/Keys/showInsert\n"
                        "11 click Canvas/Menu/Keys/showInsert\n"
                        "12 click Canvas/Menu/Keys/showInsertSize\n"
                        "125 dump {dir}/hidden.txt\n");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.framesOf("host", "engterGame"), std::vector<int64_t>{0});
    // The click at 11 comes one frame after the first and is swallowed.
    EXPECT_EQ(r.framesOf("host", "showInsert"), std::vector<int64_t>{10});
    // The sized interstitial is held back by the same earlier request, though it is another
    // method. The name searched for is not spelled like the key's, and an emptiness check passes
    // for any name that never occurs.
    EXPECT_TRUE(r.framesOf("host", "showInsertSzie").empty());
    // Four seconds into the run, with one frame of slack for rounding.
    EXPECT_THAT(r.framesOf("host", "overGame"), testing::ElementsAre(testing::AnyOf(240, 241)));
    // The leading spaces are part of the match, so an object whose name merely ends in Menu does
    // not satisfy it.
    EXPECT_NE(r.read("hidden.txt").find("  Menu inactive"), std::string::npos);
}

// A bad option value ends the run with status 2 and an error naming the value and the accepted
// ones.
TEST(AdPlacementsGame, SceneOptionIsChecked) {
    GameRun r = runGame("bad_scene", "--scene shop", "");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.read("stderr.txt").find("--scene: 'shop' is not game or adtest"),
              std::string::npos);
}

}  // namespace

namespace {

// Without the close, the request would go at about 110 + 60 = 170; closing at 120 falls inside
// that second. The script's quit at 400 leaves ample time for a wrongly kept request to show
// itself.
TEST(AdPlacementsGame, AnInterstitialHeldUnderAFingerIsDroppedWhenItsPanelHasClosed) {
    // The panel opens at frame 90 with a finger down since 88 (ad type 4: no cooldown); the
    // finger lifts at 110 and the panel is closed at 120, before the hold's second is over.
    struct Case {
        const char* name;
        const char* open;
        const char* close;
    };
    for (const Case& c :
         {Case{"menu", "Canvas/TopBar/MenuButton", "Canvas/Menu/Panel/ResumeButton"},
          Case{"picker", "Canvas/BottomScroll/OpenButton", "Canvas/BottomScroll/CloseButton"}}) {
        SCOPED_TRACE(c.name);
        game_run::GameRun r =
            game_run::runGame(std::string("held_insert_") + c.name, "--locale CN --ggtype 4",
                              std::string("88 touch 0 540 700\n") + "90 click " + c.open +
                                  "\n110 lift 0\n120 click " + c.close + "\n400 quit\n");
        ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
        // Proves the request was really held; otherwise the absence of a call below would show
        // nothing.
        EXPECT_EQ(r.logFramesStartingWith("==插屏等待玩家==").size(), 1u);
        EXPECT_EQ(
            r.logFramesStartingWith("==held interstitial dropped: its panel has closed==").size(),
            1u);
        // Calls before frame 90 are allowed, since they cannot come from the panel opened there.
        for (const auto& call : r.select("host", "method", "showInsert"))
            EXPECT_LT(call["frame"].get<int64_t>(), 90) << call.dump();
    }
}

}  // namespace
