// What the game hands each subsystem of another: each question answered as of the moment it is
// asked, and each subsystem quiet (asking nothing, reading the defaults) before it is linked.
#include <gtest/gtest.h>

#include <string>

#include "ads/ad_manager.h"
#include "ads/shown_language.h"
#include "engine/scene/engine.h"
#include "game/subsystem_links.h"
#include "language/language_manager.h"
#include "language/region.h"
#include "platform/host/headless_host.h"
#include "shell/ad_requests.h"
#include "shell/game_state.h"
#include "slime/raycaster.h"
#include "sound/ad_requests.h"
#include "tools/file_manager.h"

namespace {

// Each hook under test is a global that game::linkSubsystems fills in, so a fixture has to start
// every test from the unlinked state. The tests then use the hooks in up to three states: before
// linking, after linking with no manager, and with a manager whose fields change between calls.
// The engine and the host belong to the test, while the hooks, the _instance pointers and
// gameState outlive it.
struct Links : ::testing::Test {
    engine::Engine e;
    platform::HeadlessHost host;

    void SetUp() override {
        unlink();
        ads::ADManager::_instance = nullptr;
        language::LanguageManager::_instance = nullptr;
        shell::gameState = shell::GameState::GAME;
        e.setHost(&host);
    }
    void TearDown() override {
        unlink();
        shell::gameState = shell::GameState::GAME;
    }
    // Five hooks are plain globals set to null, while the language query goes through its setter.
    // A new hook needs a line here too, or a link made by one test would still stand in the next.
    static void unlink() {
        shell::showInsertFor = nullptr;
        sound::showRewardedVideo = nullptr;
        language::homeRegion = nullptr;
        slime::menuIsOpen = nullptr;
        tools::textsSwitchOn = nullptr;
        ads::setLanguageQuery(nullptr);
    }
    // LoadScene has to run the callback before it returns, since ad is dereferenced straight
    // after. The region is set inside the callback, so the manager already has it when loading
    // ends.
    ads::ADManager& adManager(ads::gnhw region) {
        ads::ADManager* ad = nullptr;
        e.LoadScene([&](engine::Engine& en) {
            ad = en.CreateObject("ADManager").AddComponent<ads::ADManager>();
            ad->Locale_area = region;
        });
        return *ad;
    }
};

TEST_F(Links, EverySubsystemIsHandedWhatItAsks) {
    // This looks only at whether the hooks are set. The language query has no pointer to look at
    // here; its effect is checked through shownLanguageType in the region test.
    game::linkSubsystems();
    EXPECT_NE(shell::showInsertFor, nullptr);
    EXPECT_NE(sound::showRewardedVideo, nullptr);
    EXPECT_NE(language::homeRegion, nullptr);
    EXPECT_NE(slime::menuIsOpen, nullptr);
    EXPECT_NE(tools::textsSwitchOn, nullptr);
}

TEST_F(Links, TheSlimeSeesTheMenuOfTheMoment) {
    game::linkSubsystems();
    EXPECT_FALSE(slime::menuIsOpen());
    // Nothing is linked again after the state changes, so the hook must read gameState at each
    // call and not keep the value from linking.
    shell::gameState = shell::GameState::MENU;
    EXPECT_TRUE(slime::menuIsOpen());
    shell::gameState = shell::GameState::GAME;
    EXPECT_FALSE(slime::menuIsOpen());
}

TEST_F(Links, TheTextToolsSwitchIsTheLanguageManagersOfTheMoment) {
    game::linkSubsystems();
    EXPECT_FALSE(tools::textsSwitchOn()) << "no language manager yet";
    language::LanguageManager* lm = nullptr;
    e.LoadScene([&](engine::Engine& s) {
        lm = s.CreateObject("LanguageManager").AddComponent<language::LanguageManager>();
    });
    EXPECT_FALSE(tools::textsSwitchOn());
    lm->printTextArrr = true;
    EXPECT_TRUE(tools::textsSwitchOn());
    lm->printTextArrr = false;
    EXPECT_FALSE(tools::textsSwitchOn());
    // The component is still in the scene and only the pointer is cleared, so the hook must look
    // the manager up through _instance each time.
    language::LanguageManager::_instance = nullptr;
    EXPECT_FALSE(tools::textsSwitchOn()) << "the manager gone";
}

TEST_F(Links, TheRegionIsTheAdManagersOfTheMoment) {
    struct Case {
        const char* what;
        ads::gnhw region;
        bool home;
    };
    for (const Case& c :
         {Case{"EN abroad", ads::gnhw::EN, false}, Case{"CN at home", ads::gnhw::CN, true},
          Case{"APP at home", ads::gnhw::APP, true}}) {
        engine::Engine en;
        platform::HeadlessHost h;
        en.setHost(&h);
        // Clears the manager left by the case before, so the first question of each round is asked
        // with none present.
        ads::ADManager::_instance = nullptr;
        game::linkSubsystems();
        EXPECT_FALSE(language::homeRegion()) << c.what << ": no ad manager yet";
        en.LoadScene([&](engine::Engine& s) {
            s.CreateObject("ADManager").AddComponent<ads::ADManager>()->Locale_area = c.region;
        });
        EXPECT_EQ(language::homeRegion(), c.home) << c.what;
        // A home region gives language type 1 and any other gives 2: EN expects 2, while CN and
        // APP both expect 1.
        EXPECT_EQ(language::LanguageManager::getLanguageType(), c.home ? 1 : 2) << c.what;
        EXPECT_EQ(ads::shownLanguageType(), c.home ? 1 : 2) << c.what;
        ads::ADManager::_instance = nullptr;
        EXPECT_FALSE(language::homeRegion()) << c.what << ": the manager gone";
    }
}

TEST_F(Links, UnlinkedTheLanguageIsEnglishWhateverTheAdManagerSays) {
    adManager(ads::gnhw::CN);
    // Proves that a home manager exists, so the 2 below comes from the missing link and not from a
    // missing manager.
    ASSERT_TRUE(ads::ADManager::_instance && ads::ADManager::_instance->isGuoNei);
    EXPECT_EQ(language::LanguageManager::getLanguageType(), 2);
    game::linkSubsystems();
    EXPECT_EQ(language::LanguageManager::getLanguageType(), 1);
}

TEST_F(Links, TheShellsInterstitialReachesTheAdManagerOnlyOnceLinked) {
    // An ad type whose menu asks for interstitials, and no waiting for the first toys.
    host.settings().ggtype = 7;
    ads::ADManager& ad = adManager(ads::gnhw::CN);
    ad.startAdtime = 0;
    e.tick(0.0f);
    auto asked = [&] { return host.count("showInsert"); };
    // Counted after the tick, so interstitials shown while the manager starts up do not enter the
    // comparison.
    const int before = asked();
    // The request a shell component makes; unlinked there is nobody to make it to.
    if (shell::showInsertFor) shell::showInsertFor(ad, {});
    EXPECT_EQ(asked(), before);
    game::linkSubsystems();
    shell::showInsertFor(ad, {});
    EXPECT_EQ(asked(), before + 1);
    // Asked when the ad manager is gone: nothing, and no crash.
    ads::ADManager::_instance = nullptr;
    // The reference ad still names a live component; the unchanged count shows that the hook goes
    // by _instance even when it is handed a manager.
    shell::showInsertFor(ad, {});
    EXPECT_EQ(asked(), before + 1);
}

TEST_F(Links, LinkingTwiceChangesNothing) {
    game::linkSubsystems();
    auto insert = shell::showInsertFor;
    auto video = sound::showRewardedVideo;
    auto region = language::homeRegion;
    auto menu = slime::menuIsOpen;
    game::linkSubsystems();
    EXPECT_EQ(shell::showInsertFor, insert);
    EXPECT_EQ(sound::showRewardedVideo, video);
    EXPECT_EQ(language::homeRegion, region);
    EXPECT_EQ(slime::menuIsOpen, menu);
}

}  // namespace
