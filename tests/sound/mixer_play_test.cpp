// The mixer and the toys' vibration played through the game binary, as a player would: the
// menu's "Sounds" key, a lock, a rewarded video, a slider, Clear, the stored unlock on the next
// start; a wrap sweep, a slime press and a soap cut buzzing the simulated phone.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/prefs/prefs.h"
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

std::string at(glm::vec2 p) {
    return std::to_string(static_cast<int>(std::lround(p.x))) + " " +
           std::to_string(static_cast<int>(std::lround(p.y)));
}

// Where the mixer's parts lie on the default screen once the panel has opened: the game built
// here in-process, opened exactly as the scripts below open it.
struct MixerLayout {
    glm::vec4 lock0, slider0, clear;
    glm::vec4 sliders[3], timer;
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
        for (int k = 0; k < 3; ++k)
            sliders[k] = rect(std::string(kRows) + "Row_" + std::to_string(k) + "/Slider");
        timer = rect("MixerCanvas/Panel/TimerButton");
    }
    // A finger that drags slider k from its left end to `fraction` of its travel, from frame
    // `f` on (11 frames), and lifts.
    std::string drag(int k, float fraction, int f) const { return drag(sliders[k], fraction, f); }
    static std::string drag(glm::vec4 r, float fraction, int f) {
        // The knob travels the track less its own width: 33 px in from each end.
        const float x0 = r.x + 33.0f, x1 = r.x + r.z - 33.0f, y = r.y + r.w * 0.5f;
        std::ostringstream out;
        for (int i = 0; i <= 10; ++i)
            out << f++ << " touch 0 " << at({x0 + (x1 - x0) * fraction * i / 10.0f, y}) << "\n";
        out << f << " lift 0\n";
        return out.str();
    }
};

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

// ---------------------------------------------------------------------- the mix kept

const char* kOpenAndUnlock =
    "1 click Canvas/TopBar/MenuButton\n"
    "40 click Canvas/Menu/Panel/SoundsButton\n"
    "45 send Mixer UnlockSounds\n";

// The value a key holds in the run's store once the game has ended (-1: none). Read from the
// file: what is written on the way out belongs to no frame and is not traced.
int storedValue(const GameRun& r, const std::string& key) {
    engine::Prefs store(r.file("prefs.txt"));
    return store.HasKey(key) ? store.GetInt(key) : -1;
}

// The mixer's own keys written during the run.
std::vector<nlohmann::json> mixWrites(const GameRun& r) {
    std::vector<nlohmann::json> out;
    for (const auto& j : r.select("pref"))
        if (j.value("key", "").rfind("MIX", 0) == 0) out.push_back(j);
    return out;
}

// The value a slider shows in a dump of the scene.
double sliderInDump(const std::string& dump, int row) {
    const std::string rowName = "Row_" + std::to_string(row) + " ";
    size_t at = dump.find(rowName);
    at = dump.find("Slider(value=", at);
    if (at == std::string::npos) return -1;
    return std::stod(dump.substr(at + 13));
}

// A finger that scrolls the mixer's list up by a third of a screen from frame `f` (on the
// second row's picture, clear of its slider), then rests before lifting: no fling.
std::string scrollList(int f) {
    std::ostringstream out;
    for (int i = 0; i <= 15; ++i)
        out << f + i << " touch 0 800 " << 1080 + 20 * i << "\n";
    for (int i = 16; i <= 30; ++i)
        out << f + i << " touch 0 800 1380\n";
    out << f + 31 << " lift 0\n";
    return out.str();
}

// The screen rectangle of the first "Slider" under the row `row` in a dump.
glm::vec4 sliderRectInDump(const std::string& dump, int row) {
    size_t at = dump.find("Row_" + std::to_string(row) + " ");
    at = dump.find("Slider(value=", at);
    at = dump.find("rect=(", at);
    glm::vec4 r(0.0f);
    if (at == std::string::npos) return r;
    std::istringstream in(dump.substr(at + 6));
    char comma;
    in >> r.x >> comma >> r.y >> comma >> r.z >> comma >> r.w;
    return r;
}

TEST(MixerPlay, ThreeSlidersSetThenQuitAndTheNextStartBringsTheMixBackWithAFade) {
    const MixerLayout layout;
    // The third row lies below the list's fold: where its slider comes to after the scroll.
    const GameRun probe =
        runGame("mix_probe", "",
                std::string(kOpenAndUnlock) + scrollList(100) + "140 dump {dir}/scrolled.txt\n");
    const glm::vec4 third = sliderRectInDump(probe.read("scrolled.txt"), 2);
    ASSERT_GT(third.z, 0.0f);
    // The last drag ends four frames before the quit: what the player set is stored on the way
    // out, not only once a slider has rested.
    const GameRun first =
        runGame("mix_set", "",
                std::string(kOpenAndUnlock) + layout.drag(0, 0.3f, 60) + layout.drag(1, 0.6f, 80) +
                    scrollList(100) + MixerLayout::drag(third, 0.9f, 140) + "155 quit\n");
    ASSERT_EQ(first.status, 0) << first.read("stderr.txt");
    // Stored: where each slider ended, as its loop's last volume says, per mille.
    const double want[3] = {0.3, 0.6, 0.9};
    for (int k = 0; k < 3; ++k) {
        const double last = volumesOf(first, "Mixer/Source_" + std::to_string(k)).back()["volume"];
        EXPECT_NEAR(last, want[k], 0.06) << k;
        EXPECT_EQ(storedValue(first, "MIXVOLUME" + std::to_string(k)), std::lround(last * 1000))
            << k;
    }

    const GameRun again =
        runGame("mix_back", "--prefs " + first.file("prefs.txt"), "200 dump {dir}/back.txt\n");
    ASSERT_EQ(again.status, 0) << again.read("stderr.txt");
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        auto v = volumesOf(again, "Mixer/Source_" + std::to_string(k));
        ASSERT_FALSE(v.empty());
        // Start-up as always: every loop at 0.
        EXPECT_EQ(v.front()["frame"], 0);
        EXPECT_EQ(v.front()["volume"], 0.0);
        if (k >= 3) {
            EXPECT_EQ(v.size(), 1u);  // the loops the player left at 0 stay there
            continue;
        }
        const double stored = storedValue(first, "MIXVOLUME" + std::to_string(k)) / 1000.0;
        // Then a fade that rises frame by frame for over a second, to where the player left it.
        ASSERT_GE(v.size(), 60u);
        EXPECT_NEAR(v.back()["volume"].get<double>(), stored, 1e-3);
        EXPECT_GE(v.back()["frame"].get<int64_t>(), 60);
        EXPECT_LT(v.back()["frame"].get<int64_t>(), 200);
        for (size_t i = 2; i < v.size(); ++i)
            EXPECT_GE(v[i]["volume"].get<double>(), v[i - 1]["volume"].get<double>());
        EXPECT_NEAR(sliderInDump(again.read("back.txt"), k), stored, 1e-3);
    }
    // Nothing was written back: the same mix is already stored.
    EXPECT_TRUE(mixWrites(again).empty());

    // Clear, and the next start is silent again.
    const GameRun cleared = runGame("mix_cleared", "--prefs " + first.file("prefs.txt"),
                                    "100 click Canvas/TopBar/MenuButton\n"
                                    "140 click Canvas/Menu/Panel/SoundsButton\n"
                                    "150 click MixerCanvas/Panel/ClearButton\n"
                                    "260 quit\n");
    ASSERT_EQ(cleared.status, 0) << cleared.read("stderr.txt");
    for (int k = 0; k < 3; ++k)  // the store the three runs shared
        EXPECT_EQ(storedValue(first, "MIXVOLUME" + std::to_string(k)), 0) << k;
}

TEST(MixerPlay, APresetSetsItsSlidersAndALockedLoopInItAsksForItsVideo) {
    // Seaside, every loop unlocked: waves 0.85, wind 0.35, birdsong 0.15, the rest 0.
    const GameRun open = runGame("mix_preset", "",
                                 std::string(kOpenAndUnlock) +
                                     "60 click MixerCanvas/Panel/Mixes/Content/Preset_2\n"
                                     "160 dump {dir}/preset.txt\n");
    ASSERT_EQ(open.status, 0) << open.read("stderr.txt");
    const std::string dump = open.read("preset.txt");
    const double seaside[8] = {0, 0.85, 0, 0.35, 0, 0, 0.15, 0};
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(sliderInDump(dump, k), seaside[k], 1e-3) << k << "\n" << dump;
    EXPECT_TRUE(open.select("host", "method", "showVideo").empty());

    // Rainy night on a first start, every loop locked: nothing the player has not unlocked
    // plays; the first locked loop of the mix asks for its video, and fades in once watched.
    const GameRun locked = runGame("mix_preset_locked", "",
                                   "1 click Canvas/TopBar/MenuButton\n"
                                   "40 click Canvas/Menu/Panel/SoundsButton\n"
                                   "60 click MixerCanvas/Panel/Mixes/Content/Preset_0\n"
                                   "120 dump {dir}/asked.txt\n"
                                   "130 host onVideoComplete\n"
                                   "220 dump {dir}/watched.txt\n");
    ASSERT_EQ(locked.status, 0) << locked.read("stderr.txt");
    EXPECT_EQ(locked.framesOf("host", "showVideo"), std::vector<int64_t>{60});
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(sliderInDump(locked.read("asked.txt"), k), 0.0) << k;
    EXPECT_NEAR(sliderInDump(locked.read("watched.txt"), 0), 0.8, 1e-3);  // rain
    EXPECT_EQ(sliderInDump(locked.read("watched.txt"), 3), 0.0);          // wind: still locked
}

TEST(MixerPlay, TheSleepTimerFadesOverThirtySecondsPausesAndTheNextStartBringsTheMixBack) {
    const MixerLayout layout;
    const glm::vec2 timer(layout.timer.x + layout.timer.z * 0.5f,
                          layout.timer.y + layout.timer.w * 0.5f);
    // Rain to full, the timer to 15 minutes, then a long hitch to 40 s before the end: the
    // phone was in a pocket. The last 40 s play out frame by frame.
    std::ostringstream script;
    script << kOpenAndUnlock << layout.drag(0, 1.2f, 60) << "100 touch 0 " << at(timer)
           << "\n101 lift 0\n"
           << "110 stall 860\n"
           << "2600 dump {dir}/asleep.txt\n"
           << "2610 quit\n";
    const GameRun r = runGame("mix_sleep", "", script.str());
    ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
    const auto fadeFrom = r.logFramesStartingWith("sleep timer: the sounds fade out");
    const auto pausedAt = r.logFramesStartingWith("sleep timer: the sounds are paused");
    ASSERT_EQ(fadeFrom.size(), 1u);
    ASSERT_EQ(pausedAt.size(), 1u);
    // 30 s of frames at 60 Hz between the two, give or take a frame.
    EXPECT_NEAR(static_cast<double>(pausedAt[0] - fadeFrom[0]), 1800.0, 2.0);
    // The loops stop when it is over; their sliders stay where the player left them.
    auto stops = r.select("audio", "action", "stop");
    int loopStops = 0;
    for (const auto& j : stops)
        if (j.value("source", "").rfind("Mixer/Source_", 0) == 0) {
            ++loopStops;
            EXPECT_EQ(j["frame"], pausedAt[0]);
        }
    EXPECT_EQ(loopStops, 8);
    EXPECT_EQ(sliderInDump(r.read("asleep.txt"), 0), 1.0);
    EXPECT_EQ(storedValue(r, "MIXVOLUME0"), 1000);

    // The sound of the fade itself is measured in the mixer's own tests (sleep_timer_test):
    // an audio file here would hold the whole quarter of an hour.

    // The next night: the mix comes back at start-up.
    const GameRun next =
        runGame("mix_sleep_next", "--prefs " + r.file("prefs.txt"), "200 dump {dir}/next.txt\n");
    ASSERT_EQ(next.status, 0) << next.read("stderr.txt");
    EXPECT_EQ(sliderInDump(next.read("next.txt"), 0), 1.0);
    EXPECT_EQ(volumesOf(next, "Mixer/Source_0").back()["volume"], 1.0);
}

TEST(MixerPlay, ALinksMixOpensTheGameWithItAndABadOneIsRefused) {
    // Unlocked loops, a link's mix: the sliders fade to it from the start, and it is kept.
    const GameRun opened = runGame("mix_link", "--mix 0-850-0-350",
                                   "0 send Mixer UnlockSounds\n150 dump {dir}/link.txt\n"
                                   "160 quit\n");
    ASSERT_EQ(opened.status, 0) << opened.read("stderr.txt");
    const double link[8] = {0, 0.85, 0, 0.35, 0, 0, 0, 0};
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(sliderInDump(opened.read("link.txt"), k), link[k], 1e-3) << k;
    EXPECT_EQ(storedValue(opened, "MIXVOLUME1"), 850);
    EXPECT_EQ(storedValue(opened, "MIXVOLUME3"), 350);

    // A link naming loops this player has not unlocked (only the ocean's is): it opens with
    // what is unlocked, shows the others locked and asks for no video until the player taps
    // one's lock; that loop comes in at the link's level once its video is watched.
    const GameRun unlocked = runGame("mix_link_unlock", "", "0 send Mixer UnlockSound 2\n5 quit\n");
    ASSERT_EQ(unlocked.status, 0) << unlocked.read("stderr.txt");
    const GameRun locked =
        runGame("mix_link_locked", "--mix 600-850-0-350 --prefs " + unlocked.file("prefs.txt"),
                "1 click Canvas/TopBar/MenuButton\n"
                "40 click Canvas/Menu/Panel/SoundsButton\n"
                "150 dump {dir}/opened.txt\n"
                "160 click MixerCanvas/Panel/List/Content/Row_3/Lock\n"
                "170 host onVideoComplete\n"
                "260 dump {dir}/watched.txt\n");
    ASSERT_EQ(locked.status, 0) << locked.read("stderr.txt");
    EXPECT_EQ(locked.framesOf("host", "showVideo"), std::vector<int64_t>{160});
    const std::string atStart = locked.read("opened.txt");
    const double first[8] = {0, 0.85, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(sliderInDump(atStart, k), first[k], 1e-3) << k;
    auto rowLine = [&](int k) {
        const size_t at = atStart.find("Row_" + std::to_string(k) + " ");
        return at == std::string::npos ? std::string()
                                       : atStart.substr(at, atStart.find('\n', at) - at);
    };
    for (int k : {0, 3})
        EXPECT_NE(rowLine(k).find("SoundContainer(locked)"), std::string::npos) << rowLine(k);
    EXPECT_EQ(rowLine(1).find("(locked)"), std::string::npos) << rowLine(1);
    const double later[8] = {0, 0.85, 0, 0.35, 0, 0, 0, 0};  // the rain still locked
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(sliderInDump(locked.read("watched.txt"), k), later[k], 1e-3) << k;

    struct Bad {
        const char* code;
        int status;  // 2: refused by the command line; 0: the game starts, without it
    };
    for (const Bad& b :
         {Bad{"abc", 2}, Bad{"", 2}, Bad{"1-2-3-4-5-6-7-8-9", 0}, Bad{"5000", 0}, Bad{"5-", 0}}) {
        SCOPED_TRACE(b.code);
        const GameRun r = runGame("mix_link_bad", std::string("--mix '") + b.code + "'",
                                  "0 send Mixer UnlockSounds\n100 dump {dir}/bad.txt\n");
        EXPECT_EQ(r.status, b.status) << r.read("stderr.txt");
        if (b.status != 0) {
            EXPECT_NE(r.read("stderr.txt").find("--mix"), std::string::npos);
            continue;
        }
        EXPECT_EQ(r.logFramesStartingWith("mixer: not a mix").size(), 1u);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(sliderInDump(r.read("bad.txt"), k), 0.0) << k;
    }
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

// The calls of Vibration::HasVibrator taken out of a list of "android" events.
std::vector<nlohmann::json> withoutVibratorCheck(const std::vector<nlohmann::json>& all) {
    std::vector<nlohmann::json> out;
    for (const auto& j : all) {
        const std::string m = j.value("method", ""), o = j.value("object", "");
        const bool check =
            m == "hasVibrator" || m == "VIBRATOR_SERVICE" ||
            (m == "getSystemService" && o == "applicationContext") ||
            (m == "loadClass" && j["args"].dump() == "[\"android.content.Context\"]");
        if (!check) out.push_back(j);
    }
    return out;
}

TEST(VibrationPlay, TheSwitchIsOfferedOnlyWhereThePhoneHasAVibrator) {
    const std::string script =
        "1 click Canvas/TopBar/MenuButton\n"
        "30 click Canvas/Menu/Panel/VibrationSwitch\n"
        "40 dump {dir}/menu.txt\n"
        "41 screenshot {dir}/menu.png\n";
    for (bool has : {true, false}) {
        SCOPED_TRACE(has);
        const GameRun r = runGame(std::string("vibrator_") + (has ? "yes" : "no"),
                                  std::string("--vibrator ") + (has ? "yes" : "no"), script);
        ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
        // Asked once, when the menu opened.
        const auto asked = r.select("android", "method", "hasVibrator");
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0]["frame"], 1);
        const std::string dump = r.read("menu.txt");
        EXPECT_NE(dump.find(has ? "VibrationSwitch(off)" : "VibrationSwitch(no vibrator)"),
                  std::string::npos)
            << dump;
        EXPECT_EQ(dump.find("Note active") != std::string::npos, !has) << dump;
        // The tap turned it off where there is a vibrator, and did nothing where there is none.
        EXPECT_EQ(r.select("pref", "key", "VIBRATION").size(), has ? 1u : 0u);
    }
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
        // needs the vibrator service alone. (Opening the menu asks once whether there is a
        // vibrator: those calls aside.)
        auto all = withoutVibratorCheck(r.select("android"));
        if (!c.vibrates.empty()) {
            ASSERT_GE(all.size(), 4u);
            EXPECT_EQ(all[0]["method"], "loadClass");
            EXPECT_EQ(all[1]["method"], "currentActivity");
            EXPECT_EQ(all[2]["method"], "getSystemService");
            EXPECT_EQ(all[3]["object"], "vibrator");
        } else {
            // Nothing reaches the vibrator; only the menu's question made the handles.
            for (const auto& j : all)
                EXPECT_NE(j.value("object", ""), "vibrator") << j.dump();
            EXPECT_EQ(all.empty(), c.script.find("MenuButton") == std::string::npos);
        }
    }
}

}  // namespace
