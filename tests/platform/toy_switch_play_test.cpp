// The toys switched as a player switches them, through the game binary: the top bar's "Next
// toy" key steps through the picker's order, a toy left in the middle of a touch leaves nothing
// behind (no sound, no flakes, no marbles), and while the menu is open no toy takes a touch.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game/toys/toy_scenes.h"
#include "support/game_run.h"

namespace {

using game_run::GameRun;
using game_run::runGame;

// Whether the dump shows the object `name` at depth `depth` active.
bool activeInDump(const std::string& dump, const std::string& name, int depth = 0) {
    std::regex line("^" + std::string(static_cast<std::size_t>(2 * depth), ' ') + name +
                    " (active|inactive)");
    std::istringstream in(dump);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_search(l, m, line)) return m[1] == "active";
    }
    ADD_FAILURE() << "no " << name << " in the dump";
    return false;
}

std::string shownToy(const GameRun& r, const std::string& dump) {
    std::string d = r.read(dump);
    std::string shown;
    for (auto [name, toy] : {std::pair{"Slime", "slime"}, std::pair{"SoapBubbles", "bubbles"},
                             std::pair{"WrapBubbles", "wrap"}, std::pair{"SoapCutting", "soap"}})
        if (activeInDump(d, name, std::string(name) == "Slime" ? 1 : 0))
            shown += (shown.empty() ? "" : "+") + std::string(toy);
    return shown;
}

// Audio events of sources whose path contains `part`, from frame `from` on.
int audioFrom(const GameRun& r, const std::string& part, const std::string& action, int from) {
    int n = 0;
    for (const auto& j : r.select("audio", "action", action))
        if (j["frame"] >= from && j["source"].get<std::string>().find(part) != std::string::npos)
            ++n;
    return n;
}

int particlesFrom(const GameRun& r, const std::string& action, int from) {
    int n = 0;
    for (const auto& j : r.select("particles", "action", action))
        n += j["frame"] >= from;
    return n;
}

TEST(ToySwitch, NextToyKeyGoesThroughThePickersOrder) {
    std::string script;
    for (int i = 0; i <= 4; ++i) {
        int f = 5 + 10 * i;
        if (i > 0) script += std::to_string(f) + " click Canvas/TopBar/NextButton\n";
        script += std::to_string(f + 2) + " dump {dir}/d" + std::to_string(i) + ".txt\n";
    }
    auto r = runGame("next_toy", "", script);
    ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
    const char* expected[] = {"slime", "bubbles", "wrap", "soap", "slime"};
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(shownToy(r, "d" + std::to_string(i) + ".txt"), expected[i]) << "press " << i;
    // From a toy chosen in the picker, the key goes on from there.
    auto fromWrap = runGame("next_toy_from_wrap", "--toy wrap",
                            "5 click Canvas/TopBar/NextButton\n7 dump {dir}/d.txt\n");
    EXPECT_EQ(shownToy(fromWrap, "d.txt"), "soap");
}

// A finger (or a cut) still down when the player switches to another toy with a second finger
// on the picker, then lifted, then the first toy shown again untouched.
TEST(ToySwitch, AToyLeftMidTouchLeavesNothingBehind) {
    struct Case {
        const char* what;
        const char* toy;
        std::string touch;  // the first finger's frames 10 to 29
        const char* leaveFor;
        const char* backTo;
    };
    std::string drag;
    for (int f = 10; f < 30; ++f)
        drag += std::to_string(f) + " touch 0 " + std::to_string(300 + 25 * (f - 10)) + " 960\n";
    const Case cases[] = {
        {"the slime, squished", "slime", "10 touch 0 540 960\n", "Wrap", "Slime"},
        {"the soap, being cut", "soap", drag, "Bubbles", "Soap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string script = c.touch + "20 click Canvas/BottomScroll/Buttons/" + c.leaveFor +
                             "\n"
                             "30 lift 0\n"
                             "60 click Canvas/BottomScroll/Buttons/" +
                             c.backTo +
                             "\n"
                             "200 dump {dir}/back.txt\n";
        auto r =
            runGame(std::string("left_mid_touch_") + c.toy, std::string("--toy ") + c.toy, script);
        ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
        if (std::string(c.toy) == "slime") {
            // The squish stops with the switch; no release sound then, at the lift, or back.
            EXPECT_EQ(audioFrom(r, "/LoopSound", "play", 0), 1);
            ASSERT_EQ(audioFrom(r, "/LoopSound", "stop", 0), 1);
            EXPECT_EQ(audioFrom(r, "/LoopSound", "stop", 20), 1);
            EXPECT_EQ(audioFrom(r, "/ReleaseSound", "play", 0), 0);
        } else {
            // The flakes started with the cut stop with the switch and never start again;
            // the scrapes of landing flakes end with them.
            EXPECT_GE(particlesFrom(r, "play", 0), 1);
            EXPECT_EQ(particlesFrom(r, "play", 20), 0);
            EXPECT_EQ(particlesFrom(r, "stop", 20) - particlesFrom(r, "stop", 21), 1);
            EXPECT_EQ(audioFrom(r, "SoapScrapeSounds", "play", 21), 0);
            EXPECT_NE(r.read("back.txt").find("ParticleSystem(stopped, 0 particles)"),
                      std::string::npos);
        }
    }
}

TEST(ToySwitch, MarblesBelongToTheSlime) {
    auto r = runGame("marbles_hidden", "",
                     "5 click SlimeToy/SlimeCanvas/SlimeScrollView/MarbleButton\n"
                     "10 click Canvas/BottomScroll/Buttons/Wrap\n"
                     "12 dump {dir}/wrap.txt\n"
                     "40 click Canvas/BottomScroll/Buttons/Slime\n"
                     "42 dump {dir}/slime.txt\n");
    ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
    std::string wrap = r.read("wrap.txt"), slime = r.read("slime.txt");
    // The marble is there, hidden with the slime, and shown again with it.
    EXPECT_NE(
        wrap.find("    Marbles active(hidden by parent)\n      Marble active(hidden by parent)"),
        std::string::npos)
        << wrap;
    EXPECT_NE(slime.find("    Marbles active\n      Marble active "), std::string::npos) << slime;
}

// Sweeps along the middle of a wrap row from frame `from`, one cell a frame.
std::string sweep(int from, int row) {
    game::WrapPlacement at = game::placeWrapSheet(1080, 1920);
    std::string s;
    for (int c = 0; c < game::ToyLayout::kWrapColumns; ++c) {
        glm::vec2 p = at.cellCentre(row, c);
        s += std::to_string(from + c) + " touch 0 " + std::to_string(p.x) + " " +
             std::to_string(p.y) + "\n";
    }
    return s + std::to_string(from + game::ToyLayout::kWrapColumns) + " lift 0\n";
}

TEST(ModalPanels, WhileTheMenuIsOpenNoToyTakesATouch) {
    // Under the open menu: a sweep over the wrap, a cut across the soap, a press on the slime.
    auto wrap = runGame("menu_wrap", "--toy wrap",
                        "5 click Canvas/TopBar/MenuButton\n" + sweep(10, 6) +
                            "40 click Canvas/Menu/Panel/ResumeButton\n" + sweep(70, 6));
    ASSERT_EQ(wrap.status, 0) << wrap.read("stderr.txt");
    EXPECT_EQ(
        audioFrom(wrap, "WrapPopSounds", "play", 0) - audioFrom(wrap, "WrapPopSounds", "play", 40),
        0);
    // Closed (its slide out is over after 18 frames), the sheet takes the sweep again.
    EXPECT_EQ(audioFrom(wrap, "WrapPopSounds", "play", 70), game::ToyLayout::kWrapColumns);

    std::string cut;
    for (int f = 10; f < 30; ++f)
        cut += std::to_string(f) + " touch 0 " + std::to_string(300 + 25 * (f - 10)) + " 960\n";
    auto soap = runGame("menu_soap", "--toy soap",
                        "5 click Canvas/TopBar/MenuButton\n" + cut + "30 lift 0\n");
    ASSERT_EQ(soap.status, 0) << soap.read("stderr.txt");
    EXPECT_EQ(particlesFrom(soap, "play", 0), 0);

    auto slime = runGame("menu_slime", "",
                         "5 click Canvas/TopBar/MenuButton\n10 touch 0 540 960\n30 lift 0\n");
    ASSERT_EQ(slime.status, 0) << slime.read("stderr.txt");
    EXPECT_EQ(audioFrom(slime, "/LoopSound", "play", 0), 0);
    EXPECT_EQ(audioFrom(slime, "/ReleaseSound", "play", 0), 0);
}

// A finger that lands on a panel belongs to it: dragged from the top bar down over the wrap it
// pops nothing; one that lands on the wrap and slides under the top bar lifts there.
TEST(ModalPanels, APressOnAPanelIsThePanels) {
    game::WrapPlacement at = game::placeWrapSheet(1080, 1920);
    std::string s = "5 touch 0 300 1880\n";
    for (int r = game::ToyLayout::kWrapRows - 1, f = 6; r >= 0; --r, ++f)
        s += std::to_string(f) + " touch 0 " + std::to_string(at.cellCentre(r, 2).x) + " " +
             std::to_string(at.cellCentre(r, 2).y) + "\n";
    s += "30 lift 0\n";
    auto r = runGame("press_on_panel", "--toy wrap", s);
    ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
    EXPECT_EQ(audioFrom(r, "WrapPopSounds", "play", 0), 0);
}

}  // namespace

namespace {

// The closed menu waits just off the screen's left edge and the view's frame is only drawn: a
// flick that starts at the very edge is the sheet's.
TEST(ModalPanels, AFlickFromTheScreensEdgeIsTheToys) {
    game::WrapPlacement at = game::placeWrapSheet(1080, 1920);
    const float y = at.cellCentre(8, 0).y;
    auto r = runGame("flick_from_edge", "--toy wrap",
                     "5 touch 0 0 " + std::to_string(y) + "\n6 touch 0 540 " + std::to_string(y) +
                         "\n7 touch 0 1079 " + std::to_string(y) + "\n8 lift 0\n");
    ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
    EXPECT_EQ(audioFrom(r, "WrapPopSounds", "play", 0), game::ToyLayout::kWrapColumns);
}

}  // namespace
