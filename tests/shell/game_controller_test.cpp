/*
 * Drives the game's shell in a headless engine and checks which toy groups are active, which
 * animator states are entered and what reaches the recording host. Tests on the fixture call
 * build(), which loads the scene and ticks once so that the picker binds its buttons, then act
 * through click() or the controller and read the groups with shown(). The game state and the ad
 * manager's instance are global, so the fixture resets both before each test. The last test wires
 * a small picker by hand to pin down which button gets which position.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <string>

#include "ads/ad_manager.h"
#include "engine/anim/animator.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "game/shell/shell_scene.h"
#include "game/subsystem_links.h"
#include "platform/host/headless_host.h"
#include "shell/bottom_scroll.h"
#include "shell/game_controller.h"

using shell::GameController;
using shell::GameState;
using Groups = std::array<bool, 5>;  // slime, slime picker, soap bubbles, wrap, wrap reset

namespace {

// The shell as the game builds it, with five empty objects standing in for the toys' groups
// and an ad manager on the recording host.
struct ShellTest : ::testing::Test {
    engine::Engine e;
    platform::HeadlessHost host;
    std::array<engine::SceneObject*, 5> groups{};
    game::ShellScene shellScene;
    GameController* gc = nullptr;

    // Both globals outlive an engine, so an earlier test's ad manager or open menu would otherwise
    // carry over. The test without an ad manager relies on the null instance.
    void SetUp() override {
        ads::ADManager::_instance = nullptr;
        shell::gameState = GameState::GAME;
        game::linkSubsystems();  // the shell's interstitials reach the ad manager
        e.setHost(&host);
    }
    void TearDown() override { shell::gameState = GameState::GAME; }

    void build(int adType = 7, bool withAdManager = true) {
        // The setting is in place before the scene loads, so the ad manager is built with it
        // already there. Type 7 has no cooldown between ads, type 1 has one.
        host.settings().ggtype = adType;
        e.LoadScene([&](engine::Engine& en) {
            if (withAdManager)
                game::buildAdManager(en, [](ads::ADManager& a) { a.Locale_area = ads::gnhw::CN; });
            const char* names[] = {"Slime", "SlimeScrollView", "SoapBubbles", "BubbleWrap",
                                   "ResetWrap"};
            // Filled in the order of Groups, which is also the order handed to buildShell;
            // shown(), set() and the expected tables depend on it.
            for (size_t i = 0; i < groups.size(); ++i)
                groups[i] = &en.CreateObject(names[i]);
            shellScene =
                game::buildShell(en, {groups[0], groups[1], groups[2], groups[3], groups[4]});
        });
        gc = shellScene.controller;
        e.tick(1.0f / 60.0f);  // Start: picker buttons bound
        host.clearRecord();
    }
    Groups shown() const {
        Groups g{};
        for (size_t i = 0; i < g.size(); ++i)
            g[i] = groups[i]->activeSelf();
        return g;
    }
    void set(Groups g) {
        for (size_t i = 0; i < g.size(); ++i)
            groups[i]->SetActive(g[i]);
    }
    // Calls Click() on the button directly, without going through pointer handling. A failed
    // ASSERT leaves just this helper, and the calling test goes on.
    void click(const std::string& path) {
        engine::SceneObject* o = e.FindPath(path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->GetComponent<engine::Button>()->Click()) << path;
    }
    // Adding 0.5 before the cast rounds to the nearest tick, so a product just under a whole
    // number loses none: run(0.5f) is 30 ticks and run(30.0f) is 1800.
    void run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i)
            e.tick(1.0f / 60.0f);
    }
};

TEST_F(ShellTest, StartsOnTheSlimeInGameState) {
    build();
    EXPECT_EQ(shown(), (Groups{true, true, false, false, false}));
    EXPECT_EQ(GameController::gameState, GameState::GAME);
    EXPECT_FALSE(gc->isWindowed());
    EXPECT_EQ(gc->cycleState(), 0);
}

TEST_F(ShellTest, ToySwitchesSetEveryGroup) {
    build();
    struct Case {
        const char* name;
        std::function<void(GameController&)> op;
        Groups expected;
    };
    const Case cases[] = {
        {"BackToSlime", &GameController::BackToSlime, {true, true, false, false, false}},
        {"SetSoapBubbles", &GameController::SetSoapBubbles, {false, false, true, false, false}},
        {"SetBubblePop", &GameController::SetBubblePop, {false, false, false, true, true}},
        {"SetShapesGame", &GameController::SetShapesGame, {false, false, false, false, false}},
        {"SetSoapCutting", &GameController::SetSoapCutting, {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        Groups opposite;
        for (size_t i = 0; i < opposite.size(); ++i)
            opposite[i] = !c.expected[i];
        set(opposite);  // every group must be written, not left as it was
        // From the default GAME, a switch that set GAME itself would go unnoticed.
        shell::gameState = GameState::MENU;
        c.op(*gc);
        EXPECT_EQ(shown(), c.expected) << c.name;
        EXPECT_EQ(shell::gameState, GameState::MENU) << c.name;  // switches leave the state alone
    }
    EXPECT_EQ(gc->cycleState(), 0);
    EXPECT_EQ(shellScene.menu->currentState(), "");  // nor close the menu
}

TEST_F(ShellTest, PickerButtonsChooseByPosition) {
    build();
    struct Case {
        const char* button;
        Groups expected;
    };
    // The slime is showing at the start, so its button comes last; clicked first, it would pass
    // without doing anything.
    for (Case c : {Case{"Bubbles", {false, false, true, false, false}},
                   Case{"Wrap", {false, false, false, true, true}},
                   Case{"Slime", {true, true, false, false, false}}}) {
        click(std::string("Canvas/BottomScroll/Buttons/") + c.button);
        EXPECT_EQ(shown(), c.expected) << c.button;
    }
}

TEST_F(ShellTest, SetGameOutsideThePickerPositionsDoesNothing) {
    build();
    // Starts from the wrap rather than the default slime, so that a fall back to position 0 would
    // show. 3 is the first index past the picker's last position, 2.
    gc->SetBubblePop();
    for (int index : {3, -1, 100}) {
        shellScene.bottomScroll->SetGame(index);
        EXPECT_EQ(shown(), (Groups{false, false, false, true, true})) << index;
    }
}

TEST_F(ShellTest, NextGameCyclesOnlyTheSlime) {
    build();
    set({true, true, true, false, true});
    // The counter runs 1, 2, 0, 1 over the four calls, and the slime with its picker shows only at
    // 0. The other three flags match no toy, so a call that switched to a whole toy would be
    // noticed.
    const bool expected[] = {false, false, true, false};
    for (int i = 0; i < 4; ++i) {
        gc->NextGame();
        EXPECT_EQ(shown(), (Groups{expected[i], expected[i], true, false, true})) << i;
        EXPECT_EQ(gc->cycleState(), (i + 1) % 3);
    }
}

TEST_F(ShellTest, FullscreenButtonAlternatesStartingWithWindowed) {
    build();
    for (const char* expected : {"Windowed", "Fullscreen", "Windowed"}) {
        click("Canvas/TopBar/FullscreenButton");
        EXPECT_EQ(shellScene.gameView->currentState(), expected);
    }
    EXPECT_TRUE(gc->isWindowed());
    run(0.5f);
    EXPECT_FLOAT_EQ(
        e.FindPath("Canvas/GameView/WindowFrame/Left")->GetComponent<engine::Image>()->color.a,
        1.0f);
}

TEST_F(ShellTest, OpeningTheMenuOrThePickerRequestsAnInterstitialClosingDoesNot) {
    build(7);  // ads without cooldown: every request reaches the host
    struct Step {
        const char* button;
        engine::Animator* anim;
        const char* state;
        GameState gameState;
        int requests;
    };
    // The request counts are running totals since build(), so a step that asks for nothing repeats
    // the number before it. The second click on the menu button finds the menu already open and
    // still asks. Opening the picker leaves the state at GAME.
    const Step steps[] = {
        {"Canvas/TopBar/MenuButton", shellScene.menu, "Open", GameState::MENU, 1},
        {"Canvas/TopBar/MenuButton", shellScene.menu, "Open", GameState::MENU, 2},  // again
        {"Canvas/Menu/Panel/ResumeButton", shellScene.menu, "Close", GameState::GAME, 2},
        {"Canvas/BottomScroll/OpenButton", shellScene.picker, "Open", GameState::GAME, 3},
        {"Canvas/BottomScroll/CloseButton", shellScene.picker, "Close", GameState::GAME, 3},
    };
    for (const Step& s : steps) {
        click(s.button);
        EXPECT_EQ(s.anim->currentState(), s.state) << s.button;
        EXPECT_EQ(shell::gameState, s.gameState) << s.button;
        EXPECT_EQ(host.count("showInsert"), s.requests) << s.button;
    }
}

TEST_F(ShellTest, PickerOpenedTwiceWithinTheCooldownForwardsOne) {
    build(1);
    click("Canvas/BottomScroll/OpenButton");
    click("Canvas/BottomScroll/CloseButton");
    // These 30 seconds fall short of the cooldown, so the second opening ends in a log line in
    // place of a host call. That line must be the newest entry, and rfind at position 0 tests that
    // it starts with the text.
    run(30.0f);
    click("Canvas/BottomScroll/OpenButton");
    EXPECT_EQ(host.count("showInsert"), 1);
    EXPECT_EQ(e.log().history().back().rfind("==插屏间隔未到==", 0), 0u);
}

TEST_F(ShellTest, MenuWithoutAnAdManagerStillOpens) {
    // No ad manager is built and SetUp cleared the instance, so the menu's request has nowhere to
    // go; the animation and the state must change all the same.
    build(1, false);
    gc->ShowMenu();
    EXPECT_EQ(shellScene.menu->currentState(), "Open");
    EXPECT_EQ(shell::gameState, GameState::MENU);
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(ShellTest, MenuAndPickerSlideIntoView) {
    build();
    gc->ShowMenu();
    shellScene.bottomScroll->OpenBottomScroll();
    // With game time stopped, the 30 ticks must still finish both slides: the menu comes to rest
    // at x 0, the picker at y 0.
    e.time().timeScale = 0.0f;  // interface time is unscaled
    run(0.5f);
    auto pos = [&](const char* path) {
        return e.FindPath(path)->GetComponent<engine::RectTransform>()->screenRect();
    };
    EXPECT_FLOAT_EQ(pos("Canvas/Menu").x, 0.0f);
    EXPECT_FLOAT_EQ(pos("Canvas/BottomScroll").y, 0.0f);
}

TEST_F(ShellTest, OlderAdComponentDoesNothing) {
    build();
    // The component has to be present, since a missing one could also leave the host's record
    // empty and the test would prove nothing.
    ASSERT_NE(gc->adManager, nullptr);
    gc->ShowInterstitial();
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(ShellTest, ToysByCommandLineName) {
    build();
    struct Case {
        const char* toy;
        bool known;
        Groups expected;
    };
    // The order matters for the last case: "shapes" is refused, so the slime from the case before
    // must still be showing. Had it reached SetShapesGame, every group would be off.
    for (Case c : {Case{"wrap", true, {false, false, false, true, true}},
                   Case{"bubbles", true, {false, false, true, false, false}},
                   Case{"soap", true, {false, false, false, false, false}},
                   Case{"slime", true, {true, true, false, false, false}},
                   Case{"shapes", false, {true, true, false, false, false}}}) {
        EXPECT_EQ(game::switchToToy(*gc, c.toy), c.known) << c.toy;
        EXPECT_EQ(shown(), c.expected) << c.toy;
    }
}

// ------------------------------------------------------------ binding, on a small picker

TEST(BottomScrollBinding, ButtonsTakePositionsInWalkOrderSkippingInactiveOnes) {
    shell::gameState = GameState::GAME;
    engine::Engine e;
    GameController* gc = nullptr;
    engine::SceneObject *slime = nullptr, *bubbles = nullptr, *wrap = nullptr;
    std::map<std::string, engine::Button*> b;
    e.LoadScene([&](engine::Engine& en) {
        slime = &en.CreateObject("slime");
        bubbles = &en.CreateObject("bubbles");
        wrap = &en.CreateObject("wrap");
        gc = en.CreateObject("gc").AddComponent<GameController>();
        gc->slimeObject = slime;
        gc->soapBubblesParent = bubbles;
        gc->wrapBubblesParent = wrap;
        auto& parent = en.CreateObject("parent");
        // parent (0) > hidden (skipped) > row > nested (1); row2 (2); extra (3)
        b["parent"] = parent.AddComponent<engine::Button>();
        auto& hidden = en.CreateObject("hidden", &parent);
        b["hidden"] = hidden.AddComponent<engine::Button>();
        hidden.SetActive(false);
        // The row has no button and so takes no position. If the hidden button were counted,
        // nested would move from 1 to 2 and show the wrap instead of the bubbles.
        auto& row = en.CreateObject("row", &parent);
        b["nested"] = en.CreateObject("nested", &row).AddComponent<engine::Button>();
        b["row2"] = en.CreateObject("row2", &parent).AddComponent<engine::Button>();
        b["extra"] = en.CreateObject("extra", &parent).AddComponent<engine::Button>();
        // Binding waits for the first tick, by which time the whole tree stands and hidden is
        // switched off.
        auto* scroll = parent.AddComponent<shell::BottomScroll>();
        scroll->gameController = gc;
        scroll->buttonsParent = &parent.transform();
    });
    e.tick(1.0f / 60.0f);
    EXPECT_EQ(b["hidden"]->listenerCount(), 0);
    EXPECT_EQ(b["extra"]->listenerCount(), 1);  // bound, to nothing
    auto state = [&] {
        return std::array<bool, 3>{slime->activeSelf(), bubbles->activeSelf(), wrap->activeSelf()};
    };
    // The clicks run out of order so that each valid position changes what is showing. Extra, at
    // position 3, is clicked while the bubbles show and must leave them there.
    b["row2"]->Click();
    EXPECT_EQ(state(), (std::array<bool, 3>{false, false, true}));
    b["nested"]->Click();
    EXPECT_EQ(state(), (std::array<bool, 3>{false, true, false}));
    b["extra"]->Click();
    EXPECT_EQ(state(), (std::array<bool, 3>{false, true, false}));
    b["parent"]->Click();
    EXPECT_EQ(state(), (std::array<bool, 3>{true, false, false}));
}

}  // namespace
