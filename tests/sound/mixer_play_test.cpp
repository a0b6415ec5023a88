// The mixer and the toys' vibration played through the game binary, as a player would: the
// menu's "Sounds" key, a lock, a rewarded video, a slider, Clear, the stored unlock on the next
// start; a wrap sweep, a slime press and a soap cut buzzing the simulated phone.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_events.h"
#include "engine/ui/widgets.h"
#include "game/game.h"
#include "game/toys/toy_scenes.h"
#include "support/game_run.h"

using game_run::GameRun;
using game_run::runGame;

namespace {

constexpr const char* kRows = "MixerCanvas/Panel/List/Content/";

// Where the mixer's parts lie on the default screen once the panel has opened: the game built
// here in-process, opened exactly as the scripts below open it.
struct MixerLayout {
    glm::vec4 lock0, slider0, clear;
    MixerLayout() {
        engine::Engine e;
        engine::UiEvents::install(e);
        e.worker().setInline(true);
        game::GameSettings s;
        game::buildGameScene(e, s);
        for (int f = 0; f < 80; ++f) {
            if (f == 1)
                e.FindPath("Canvas/TopBar/MenuButton")->GetComponent<engine::Button>()->Click();
            if (f == 40)
                e.FindPath("Canvas/Menu/Panel/SoundsButton")
                    ->GetComponent<engine::Button>()
                    ->Click();
            e.tick(1.0f / 60);
        }
        auto rect = [&](const std::string& path) {
            engine::SceneObject* o = e.FindPath(path);
            return o ? o->GetComponent<engine::RectTransform>()->screenRect() : glm::vec4(0.0f);
        };
        lock0 = rect(std::string(kRows) + "Row_0/Lock");
        slider0 = rect(std::string(kRows) + "Row_0/Slider");
        clear = rect("MixerCanvas/Panel/ClearButton");
    }
};

std::string at(glm::vec2 p) {
    return std::to_string(static_cast<int>(std::lround(p.x))) + " " +
           std::to_string(static_cast<int>(std::lround(p.y)));
}

std::vector<nlohmann::json> volumesOf(const GameRun& r, const std::string& source) {
    std::vector<nlohmann::json> out;
    for (const auto& j : r.select("volume", "source", source))
        out.push_back(j);
    return out;
}

TEST(MixerPlay, UnlockBySoundsKeyLockAndVideoThenSliderThenClearAndTheUnlockIsKept) {
    const MixerLayout layout;
    ASSERT_GT(layout.lock0.z, 0.0f);
    const glm::vec2 lock(layout.lock0.x + layout.lock0.z * 0.5f,
                         layout.lock0.y + layout.lock0.w * 0.5f);
    // The slider's travel is its rectangle; the handle starts at 0 on its left end.
    const float y = layout.slider0.y + layout.slider0.w * 0.5f;
    // To full volume: the finger ends past the track's right end.
    const float x0 = layout.slider0.x + 2.0f, x1 = layout.slider0.x + layout.slider0.z + 30.0f;

    std::ostringstream script;
    script << "1 click Canvas/TopBar/MenuButton\n"
           << "40 click Canvas/Menu/Panel/SoundsButton\n"
           << "80 dump {dir}/before.txt\n"
           << "90 touch 0 " << at(lock) << "\n91 lift 0\n"
           << "100 host onVideoComplete\n";
    int f = 110;
    for (int i = 0; i <= 10; ++i)
        script << f++ << " touch 0 " << at({x0 + (x1 - x0) * static_cast<float>(i) / 10.0f, y})
               << "\n";
    script << f++ << " lift 0\n"
           << "140 screenshot {dir}/mixer.png\n"
           // Clear tapped with a finger, as a player does (down at 149, up at 150: the click).
           << "149 touch 0 "
           << at({layout.clear.x + layout.clear.z * 0.5f, layout.clear.y + layout.clear.w * 0.5f})
           << "\n150 lift 0\n"
           << "220 quit\n";
    const GameRun r = runGame("mixer_unlock", "", script.str());
    ASSERT_EQ(r.status, 0) << r.read("stderr.txt");

    // Every loop plays from start-up, silently.
    for (int k = 0; k < 8; ++k) {
        const std::string src = "Mixer/Source_" + std::to_string(k);
        auto plays = r.select("audio", "source", src);
        ASSERT_EQ(plays.size(), 1u) << src;
        EXPECT_EQ(plays[0]["frame"], 0);
        EXPECT_EQ(plays[0]["action"], "play");
    }
    EXPECT_NE(
        r.read("before.txt")
            .find("Row_0 active RectTransform Image(sprite=ambient_rain) SoundContainer(locked)"),
        std::string::npos)
        << r.read("before.txt");

    // The lock asks for the video; the host's completion unlocks and stores it.
    EXPECT_EQ(r.framesOf("host", "showVideo"), std::vector<int64_t>{91});
    EXPECT_EQ(r.logFramesStartingWith("调用 回调"), std::vector<int64_t>{100});
    auto prefs = r.select("pref", "key", "SOUNDUNLOCKED0");
    ASSERT_EQ(prefs.size(), 1u);
    EXPECT_EQ(prefs[0]["value"], 1);
    EXPECT_EQ(r.select("pref", "key", "SOUNDUNLOCKED1").size(), 0u);

    // The drag raises its loop's volume frame by frame, to full.
    auto v = volumesOf(r, "Mixer/Source_0");
    std::vector<nlohmann::json> drag, fade;
    for (const auto& j : v)
        if (j["frame"] != 0) (j["frame"].get<int64_t>() < 150 ? drag : fade).push_back(j);
    ASSERT_GE(drag.size(), 8u);
    EXPECT_EQ(drag.back()["volume"], 1.0);
    for (size_t i = 1; i < drag.size(); ++i)
        EXPECT_GT(drag[i]["volume"].get<double>(), drag[i - 1]["volume"].get<double>());
    // The other loops stay at the 0 they were given at start-up.
    EXPECT_EQ(volumesOf(r, "Mixer/Source_1").size(), 1u);

    // Clear: one step a frame for 45 frames, the last exactly 0.
    ASSERT_EQ(fade.size(), 45u);
    EXPECT_EQ(fade.front()["frame"], 150);
    EXPECT_EQ(fade.back()["frame"], 194);
    EXPECT_EQ(fade.back()["volume"], 0.0);
    EXPECT_GT(fade[43]["volume"].get<double>(), 0.0);

    // The next start with the same store: that row is open, the others are not.
    const GameRun again = runGame("mixer_unlock_again", "--prefs " + r.file("prefs.txt"),
                                  "1 click Canvas/TopBar/MenuButton\n"
                                  "40 click Canvas/Menu/Panel/SoundsButton\n"
                                  "80 dump {dir}/again.txt\n");
    ASSERT_EQ(again.status, 0) << again.read("stderr.txt");
    const std::string dump = again.read("again.txt");
    EXPECT_NE(
        dump.find("Row_0 active RectTransform Image(sprite=ambient_rain) SoundContainer(unlocked)"),
        std::string::npos)
        << dump;
    EXPECT_NE(
        dump.find("Row_1 active RectTransform Image(sprite=ambient_waves) SoundContainer(locked)"),
        std::string::npos);
}

// Clear by a tap, by the script's click on its key, and by the script's send of its operation:
// whatever reaches the mixer in frame 150 fades in the same frames, 45 of them, to 0.
TEST(MixerPlay, ClearByTapClickOrSendFadesInTheSameFrames) {
    const MixerLayout layout;
    ASSERT_GT(layout.lock0.z, 0.0f);
    const glm::vec2 lock(layout.lock0.x + layout.lock0.z * 0.5f,
                         layout.lock0.y + layout.lock0.w * 0.5f);
    const float y = layout.slider0.y + layout.slider0.w * 0.5f;
    const float x0 = layout.slider0.x + 2.0f, x1 = layout.slider0.x + layout.slider0.z + 30.0f;
    std::ostringstream opened;  // the first loop unlocked and at full volume by frame 130
    opened << "1 click Canvas/TopBar/MenuButton\n"
           << "40 click Canvas/Menu/Panel/SoundsButton\n"
           << "90 touch 0 " << at(lock) << "\n91 lift 0\n"
           << "100 host onVideoComplete\n"
           << "110 touch 0 " << at({x0, y}) << "\n120 touch 0 " << at({x1, y}) << "\n121 lift 0\n";
    const glm::vec2 clear(layout.clear.x + layout.clear.z * 0.5f,
                          layout.clear.y + layout.clear.w * 0.5f);
    struct Case {
        const char* name;
        std::string lines;
    } cases[] = {
        {"tap", "149 touch 0 " + at(clear) + "\n150 lift 0\n"},  // the click is the lift's
        {"click", "150 click MixerCanvas/Panel/ClearButton\n"},
        {"send", "150 send Mixer ClearSounds\n"},
    };
    std::vector<nlohmann::json> first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GameRun r = runGame(std::string("mixer_clear_") + c.name, "",
                                  opened.str() + c.lines + "220 quit\n");
        ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
        std::vector<nlohmann::json> fade;
        for (const auto& j : volumesOf(r, "Mixer/Source_0"))
            if (j["frame"].get<int64_t>() >= 150) fade.push_back(j);
        ASSERT_EQ(fade.size(), 45u);
        EXPECT_EQ(fade.front()["frame"], 150);
        EXPECT_EQ(fade.back()["frame"], 194);
        EXPECT_EQ(fade.back()["volume"], 0.0);
        if (first.empty())
            first = fade;
        else
            EXPECT_EQ(fade, first);
    }
}

// ------------------------------------------------------------------------ vibration

// The sheet's cell centres on the default screen (as the wrap's own picture test has them).
struct Sheet {
    game::WrapPlacement at = game::placeWrapSheet(1080, 1920);
    float pitch = at.pitch;
    float x(int col) const { return at.cellCentre(0, col).x; }
    float y(int row) const { return at.cellCentre(row, 0).y; }
};

std::string sweepRow(int firstFrame) {
    const Sheet s;
    std::ostringstream out;
    int f = firstFrame;
    for (float x = s.x(0) - s.pitch * 0.6f; x < s.x(7) + s.pitch * 0.6f; x += s.pitch * 0.2f)
        out << f++ << " touch 0 " << static_cast<int>(x) << " " << static_cast<int>(s.y(4)) << "\n";
    out << f << " lift 0\n" << f + 2 << " quit\n";
    return out.str();
}

std::vector<std::string> vibrateArgs(const GameRun& r) {
    std::vector<std::string> out;
    for (const auto& j : r.select("android", "method", "vibrate"))
        out.push_back(j["args"].dump());
    return out;
}

TEST(VibrationPlay, ToysBuzzThroughTheBridgeUnlessTheSwitchIsOff) {
    struct Case {
        const char* name;
        std::string args;
        std::string script;
        std::vector<std::string> vibrates;
        int cancels;
    };
    const std::vector<std::string> eightTicks(8, "[12]");
    std::ostringstream cut;  // across the soap bar, then a finger held still
    for (int i = 0; i < 20; ++i)
        cut << 5 + i << " touch 0 " << 300 + 25 * i << " 960\n";
    cut << "40 lift 0\n45 quit\n";
    const std::string switchOff =
        "1 click Canvas/TopBar/MenuButton\n"
        "30 click Canvas/Menu/Panel/VibrationSwitch\n"
        "40 click Canvas/Menu/Panel/ResumeButton\n";
    for (const Case& c : std::vector<Case>{
             {"wrap", "--toy wrap", sweepRow(5), eightTicks, 0},
             {"wrap_no_vibrator", "--toy wrap --vibrator no", sweepRow(5), eightTicks, 0},
             {"wrap_switched_off", "--toy wrap", switchOff + sweepRow(60), {}, 0},
             {"slime",
              "--toy slime",
              "5 touch 0 540 960\n30 lift 0\n40 touch 1 560 980\n50 lift 1\n55 quit\n",
              {"[28]", "[28]"},
              0},
             {"soap", "--toy soap", cut.str(), {"[[0,9,61],0]"}, 1},
         }) {
        SCOPED_TRACE(c.name);
        const GameRun r = runGame(std::string("vibration_") + c.name, c.args, c.script);
        ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
        EXPECT_EQ(vibrateArgs(r), c.vibrates);
        EXPECT_EQ(static_cast<int>(r.select("android", "method", "cancel").size()), c.cancels);
        // Wherever vibration is used, the handles come first, in their order: the toys' feedback
        // needs the vibrator service alone.
        auto all = r.select("android");
        if (!c.vibrates.empty()) {
            ASSERT_GE(all.size(), 4u);
            EXPECT_EQ(all[0]["method"], "loadClass");
            EXPECT_EQ(all[1]["method"], "currentActivity");
            EXPECT_EQ(all[2]["method"], "getSystemService");
            EXPECT_EQ(all[3]["object"], "vibrator");
        } else {
            EXPECT_TRUE(all.empty());
        }
    }
}

}  // namespace
