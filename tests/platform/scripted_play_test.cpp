// The slime played as a player would, through the game binary: its trace and its dumps.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/game_run.h"

namespace {

using game_run::runGame;

// The largest vertex displacement the Jellyfier reports in a dump.
double maxDisplacement(const std::string& dump) {
    std::smatch m;
    static const std::regex re("Jellyfier\\([^)]*max displacement ([-0-9.eE+]+)");
    if (!std::regex_search(dump, m, re)) return -1.0;
    return std::stod(m[1].str());
}

int audioEvents(const game_run::GameRun& r, const std::string& sourceSuffix,
                const std::string& action) {
    int n = 0;
    for (const auto& j : r.select("audio", "action", action)) {
        const std::string src = j["source"];
        if (src.size() >= sourceSuffix.size() &&
            src.compare(src.size() - sourceSuffix.size(), sourceSuffix.size(), sourceSuffix) == 0)
            ++n;
    }
    return n;
}

TEST(ScriptedSlime, PressDragReleaseSquishesOnceAndSettles) {
    // At 1080x1920 the screen's centre lies on the slime.
    auto r = runGame("press_drag_release", "",
                     "10 touch 0 540 960\n"
                     "20 touch 0 600 1000\n"
                     "30 touch 0 660 1040\n"
                     "40 touch 0 600 1000\n"
                     "50 lift 0\n"
                     "49 dump {dir}/pressed.txt\n"
                     "290 dump {dir}/settled.txt\n");
    ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
    EXPECT_EQ(audioEvents(r, "/LoopSound", "play"), 1);
    EXPECT_EQ(audioEvents(r, "/LoopSound", "stop"), 1);
    EXPECT_EQ(audioEvents(r, "/ReleaseSound", "play"), 1);
    auto loopPlay = r.select("audio", "action", "play");
    // The ambient mixer's loops start silently at frame 0 of every run; the slime's come after.
    std::erase_if(loopPlay, [](const nlohmann::json& j) {
        return j["source"].get<std::string>().rfind("Mixer/", 0) == 0;
    });
    ASSERT_FALSE(loopPlay.empty());
    EXPECT_EQ(loopPlay.front()["frame"], 10);  // the first pressed frame starts the squish
    for (const auto& j : r.select("audio", "action", "play")) {
        if (j["source"].get<std::string>().ends_with("/ReleaseSound")) {
            EXPECT_EQ(j["frame"], 50);
        }
    }
    double pressed = maxDisplacement(r.read("pressed.txt"));
    double settled = maxDisplacement(r.read("settled.txt"));
    EXPECT_GT(pressed, 0.05) << r.read("pressed.txt");
    EXPECT_GE(settled, 0.0);
    EXPECT_LT(settled, 1e-3);  // four seconds after the release
}

TEST(ScriptedSlime, SilentCases) {
    struct Case {
        const char* name;
        const char* script;
    } cases[] = {
        // Above the slime, below the top bar: hits nothing.
        {"outside", "10 touch 0 540 1650\n30 lift 0\n60 quit\n"},
        // The menu is open: touches are ignored and nothing plays on release.
        {"menu_open", "5 click Canvas/TopBar/MenuButton\n10 touch 0 540 960\n30 lift 0\n60 quit\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = runGame(std::string("silent_") + c.name, "", c.script);
        ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
        EXPECT_EQ(audioEvents(r, "Sound", "play"), 0);
    }
}

TEST(ScriptedSlime, MenuOpenedMidSquishStopsTheLoopWithoutRelease) {
    auto r = runGame("menu_mid_squish", "",
                     "10 touch 0 540 960\n"
                     "20 click Canvas/TopBar/MenuButton\n"
                     "30 lift 0\n"
                     "40 click Canvas/Menu/Panel/ResumeButton\n"
                     "60 quit\n");
    ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
    EXPECT_EQ(audioEvents(r, "/LoopSound", "play"), 1);
    EXPECT_EQ(audioEvents(r, "/LoopSound", "stop"), 1);
    EXPECT_EQ(audioEvents(r, "/ReleaseSound", "play"), 0);
}

}  // namespace

namespace {

TEST(ScriptedSoap, ADragStartsTheFlakesAndAStillFingerStopsThem) {
    std::string script;
    for (int i = 0; i < 10; ++i)  // 40 px a frame across the bar's middle
        script += std::to_string(10 + i) + " touch 0 " + std::to_string(360 + 40 * i) + " 960\n";
    script += "30 lift 0\n40 quit\n";  // frames 20 to 29 the finger holds still
    auto r = game_run::runGame("soap_cut", "--toy soap", script);
    ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
    auto events = r.select("particles");
    ASSERT_EQ(events.size(), 2u) << r.read("trace.jsonl");
    EXPECT_EQ(events[0]["action"], "play");
    EXPECT_EQ(events[0]["frame"], 10);
    EXPECT_EQ(events[1]["action"], "stop");
    EXPECT_EQ(events[1]["frame"], 20);  // the first frame without movement
}

}  // namespace
