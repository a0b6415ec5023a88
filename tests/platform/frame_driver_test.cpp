// The frame driver that every back end runs the game through: the order of one frame, one frame
// number for all of it, start-up before frame 0, the sound's share of each frame at any rate,
// and the simulated host's one clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/ad_manager.h"
#include "engine/audio/mixer.h"
#include "engine/host/host.h"
#include "engine/prefs/durable_file.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/engine.h"
#include "engine/scene/routine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "platform/driver/frame_driver.h"
#include "platform/headless/script.h"
#include "platform/headless/script_player.h"
#include "platform/host/desktop_host.h"

using testing::ElementsAre;

namespace {

// Records what the driver asks of a back end, with the frame number the engine gives it.
struct RecordingBackEnd : platform::BackEnd {
    std::vector<std::string>* steps = nullptr;
    std::vector<int64_t> soundPerFrame;  // stereo frames handed over in each frame
    std::function<void(engine::Engine&)> onInput;
    int64_t soundThisFrame = 0;

    void note(engine::Engine& e, const char* what) {
        if (steps) steps->push_back(std::string(what) + " " + std::to_string(e.frame()));
    }
    void applyInput(platform::FrameDriver& driver) override {
        note(driver.engine(), "input");
        if (onInput) onInput(driver.engine());
    }
    void playSound(const int16_t*, int frames, double) override { soundThisFrame += frames; }
    void draw(engine::Engine& e) override {
        if (steps)
            steps->push_back("sound " + std::to_string(e.frame()) + " " +
                             std::to_string(soundThisFrame));
        note(e, "draw");
        soundPerFrame.push_back(soundThisFrame);
        soundThisFrame = 0;
    }
};

// A host that only notes when its answers are handed over.
struct NotingHost : engine::HostBridge {
    std::vector<std::string>* steps = nullptr;
    void callStatic(std::string_view, std::string_view,
                    const std::vector<engine::HostArg>&) override {}
    std::optional<int> queryInt(std::string_view) override { return std::nullopt; }
    void advance(double seconds) override {
        steps->push_back("clock " + std::to_string(std::lround(seconds * 1000)) + " ms");
    }
    void deliverInbound(engine::Engine& e) override {
        steps->push_back("host " + std::to_string(e.frame()));
    }
};

// Notes its lifecycle calls; binds the button on its object in Start, as the picker does.
struct Probe : engine::Behaviour<Probe> {
    static constexpr const char* kTypeName = "Probe";
    std::vector<std::string>* steps = nullptr;
    int clicks = 0;
    void Start() override {
        steps->push_back("start " + std::to_string(engine().frame()));
        if (auto* b = object().GetComponent<engine::Button>()) b->addListener([this] { ++clicks; });
    }
    void Update() override { steps->push_back("update " + std::to_string(engine().frame())); }
};

TEST(FrameDriver, OneFrameRunsInputHostTickSoundAndDrawingUnderOneNumber) {
    std::vector<std::string> steps;
    RecordingBackEnd backEnd;
    backEnd.steps = &steps;
    NotingHost host;
    host.steps = &steps;
    Probe* probe = nullptr;
    {
        platform::FrameDriver driver(backEnd);
        driver.engine().setHost(&host);
        driver.init([&](engine::Engine& e) {
            e.LoadScene([&](engine::Engine& en) {
                auto& o = en.CreateObject("Probe");
                o.AddComponent<engine::RectTransform>();
                o.AddComponent<engine::Button>();
                probe = o.AddComponent<Probe>();
                probe->steps = &steps;
            });
        });
        // A click in frame 0's input reaches the button bound in Start.
        backEnd.onInput = [&](engine::Engine& e) {
            if (e.frame() == 0) e.FindPath("Probe")->GetComponent<engine::Button>()->Click();
        };
        driver.frame(1.0 / 60);
        driver.frame(1.0 / 60);
        EXPECT_EQ(probe->clicks, 1);
        EXPECT_EQ(driver.nextFrame(), 2);
        driver.engine().setHost(nullptr);
    }
    EXPECT_THAT(steps, ElementsAre("start 0",  // start-up, before frame 0
                                   "input 0", "clock 17 ms", "host 0", "update 0", "sound 0 800",
                                   "draw 0", "input 1", "clock 17 ms", "host 1", "update 1",
                                   "sound 1 800", "draw 1"));
}

TEST(FrameDriver, EachFrameGetsItsShareOfSoundWithoutDriftAtAnyRate) {
    struct Case {
        int fps;
        int frames;
        double stall;  // seconds of one frame in the middle, 0 for none
    };
    for (Case c : {Case{60, 120, 0}, Case{12, 30, 0}, Case{30, 95, 0}, Case{144, 1000, 0},
                   Case{144, 288, 0.5}, Case{20, 40, 2.25}}) {
        SCOPED_TRACE(testing::Message() << c.fps << " fps, stall " << c.stall);
        RecordingBackEnd backEnd;
        platform::FrameDriver driver(backEnd);
        driver.init({});
        double seconds = 0;
        for (int f = 0; f < c.frames; ++f) {
            double dt = f == c.frames / 2 && c.stall > 0 ? c.stall : 1.0 / c.fps;
            driver.frame(dt);
            seconds += dt;
        }
        int64_t total = 0;
        const double share = 48000.0 / c.fps;
        for (size_t f = 0; f < backEnd.soundPerFrame.size(); ++f) {
            int64_t n = backEnd.soundPerFrame[f];
            total += n;
            if (c.stall > 0 && f == static_cast<size_t>(c.frames / 2))
                EXPECT_NEAR(static_cast<double>(n), c.stall * 48000, 1.0) << f;
            else
                EXPECT_TRUE(n == std::floor(share) || n == std::ceil(share)) << f << ": " << n;
        }
        EXPECT_EQ(total, std::llround(seconds * 48000));
        EXPECT_EQ(driver.soundFrames(), total);
    }
}

// A device that plays the queued sound in real time, fed as the window and the page feed
// theirs: each block is queued unless more than the driver's limit is queued already.
struct DeviceBackEnd : platform::BackEnd {
    double queued = 0.0;  // seconds waiting to be played
    double gaps = 0.0;    // seconds the device had nothing to play
    void playSound(const int16_t*, int frames, double queueSeconds) override {
        if (queued > queueSeconds) return;
        queued += frames / 48000.0;
    }
    // The frame's time passes on the device.
    void play(double seconds) {
        gaps += std::max(0.0, seconds - queued);
        queued = std::max(0.0, queued - seconds);
    }
};

TEST(FrameDriver, TheSoundQueueNeitherGapsOnASlowMachineNorLagsAfterAStall) {
    struct Case {
        double frame;     // seconds of the steady frames
        double worstLag;  // the most sound queued after a frame once settled
    } cases[] = {
        {1.0 / 60, 0.16},
        {1.0 / 30, 0.19},
        {0.15, 0.28},  // a weak GPU: seven frames a second, still no gap
        {0.25, 0.38},  // the longest frame the clock hands on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        DeviceBackEnd device;
        platform::FrameDriver driver(device);
        driver.init({});
        double lag = 0.0;
        for (int f = 0; f < 200; ++f) {
            // A stall at frame 100: the device runs dry during it, and what is mixed for it
            // must not leave the next touches' sound a quarter second late.
            const double dt = f == 100 ? 0.25 : c.frame;
            if (f > 0) device.play(dt);
            if (f == 10) device.gaps = 0.0;  // the start-up's first fill
            driver.frame(dt);
            if (f >= 10 && (f < 100 || f > 100 + 0.5 / c.frame)) lag = std::max(lag, device.queued);
        }
        EXPECT_LT(device.gaps, 0.25 + 1e-9) << "gaps besides the stall's own";
        EXPECT_LE(lag, c.worstLag) << "gaps " << device.gaps;
    }
}

TEST(FrameDriver, BadFrameTimesRunAsEmptyFrames) {
    RecordingBackEnd backEnd;
    platform::FrameDriver driver(backEnd);
    driver.init({});
    for (double dt : {-1.0, std::nan(""), 0.0})
        driver.frame(dt);
    EXPECT_EQ(driver.soundFrames(), 0);
    EXPECT_EQ(driver.engine().time().time, 0.0);
    EXPECT_EQ(driver.nextFrame(), 3);
}

TEST(FrameDriver, AClockFrameIsWhatTheClockSaysUpToAHitchsWorth) {
    using platform::FrameDriver;
    struct Case {
        double measured;
        int rate;
        bool first;
        double expected;
    } cases[] = {
        {0.5, 60, true, 1.0 / 60},    // the first frame: one period, however long start-up took
        {0.0, 60, false, 1.0 / 60},   // a clock that stood still
        {-0.2, 30, false, 1.0 / 30},  // or went back
        {std::nan(""), 60, false, 1.0 / 60},
        {0.004, 60, false, 0.004},  // a fast display
        {0.05, 60, false, 0.05},    // twenty frames a second, in real time
        {0.15, 60, false, 0.15},    // a slow GPU: still real time, not slow motion
        {0.25, 60, false, 0.25},
        {5.0, 60, false, 0.25},  // a hitch: the game moves on by a quarter second at most
        {0.01, 0, false, 0.01},
        {0.5, 0, true, 1.0 / 60},  // no target rate: 60 Hz
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(FrameDriver::clockFrame(c.measured, c.rate, c.first), c.expected)
            << c.measured << " s at " << c.rate << " Hz" << (c.first ? ", first" : "");
}

TEST(FrameDriver, EventsResizeTheScreenAndQuit) {
    RecordingBackEnd backEnd;
    platform::FrameDriver driver(backEnd);
    driver.init({});
    driver.event({platform::InputEvent::Kind::Resize, 0, {}, {720, 1280}});
    EXPECT_EQ(driver.engine().screen().width, 720);
    EXPECT_EQ(driver.engine().screen().height, 1280);
    driver.event({platform::InputEvent::Kind::Resize, 0, {}, {0, -5}});  // ignored
    EXPECT_EQ(driver.engine().screen().width, 720);
    EXPECT_FALSE(driver.quitRequested());
    driver.event({platform::InputEvent::Kind::Quit, 0, {}, {}});
    EXPECT_TRUE(driver.quitRequested());
}

TEST(FrameDriver, PointerEventsBetweenFramesShapeTheNextFramesInput) {
    using K = platform::InputEvent::Kind;
    RecordingBackEnd backEnd;
    platform::FrameDriver driver(backEnd);
    driver.init({});
    engine::Input& in = driver.engine().input();
    driver.event(platform::InputEvent::fingerEvent(K::FingerDown, 42, {10, 20}));
    driver.event(platform::InputEvent::fingerEvent(K::FingerUp, 42, {10, 20}));  // a quick tap
    driver.frame(1.0 / 60);
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touch(0).fingerId, 0);
    EXPECT_TRUE(in.mouseDownThisFrame);
    driver.frame(1.0 / 60);
    EXPECT_EQ(in.touchCount(), 0);
    EXPECT_TRUE(in.mouseUpThisFrame);
}

// The rewarded video of the simulated host pays after its five seconds of unscaled time, in
// the frame the driver's clock says: the host's countdown has one clock, the frame's.
TEST(FrameDriver, TheDesktopHostsRewardedVideoPaysOnItsFrame) {
    for (int fps : {60, 30, 144}) {
        SCOPED_TRACE(fps);
        ads::ADManager::_instance = nullptr;
        RecordingBackEnd backEnd;
        std::unique_ptr<platform::DesktopHost> host;
        int64_t askedAt = 10, rewardedAt = -1, toastGoneAt = -1;
        platform::FrameDriver driver(backEnd);
        engine::Engine& e = driver.engine();
        host = std::make_unique<platform::DesktopHost>(e, platform::HostSettings{1, 2});
        e.setHost(host.get());
        driver.init([](engine::Engine& en) {
            en.LoadScene([](engine::Engine& s) {
                s.CreateObject("ADManager").AddComponent<ads::ADManager>();
            });
        });
        backEnd.onInput = [&](engine::Engine& en) {
            if (en.frame() == askedAt)
                ads::ADManager::_instance->showVideo(
                    ads::Callback<>::make(0, [&] { rewardedAt = en.frame(); }),
                    ads::Callback<>::make(0, [] {}));
        };
        for (int f = 0; f < fps * 12 && (rewardedAt < 0 || toastGoneAt < 0); ++f) {
            driver.frame(1.0 / fps);
            if (rewardedAt >= 0 && toastGoneAt < 0 && !host->showing("Toast"))
                toastGoneAt = e.frame();
        }
        // Asked in frame 10's input; the countdown ends in the frame 5 s later, and its answer
        // is handed over in the next frame's host step.
        EXPECT_EQ(rewardedAt, askedAt + 5 * fps);
        // The reward's toast shows for 2.5 s.
        EXPECT_NEAR(static_cast<double>(toastGoneAt - rewardedAt), 2.5 * fps, 1.0);
        e.setHost(nullptr);
        driver.shutdown();
        ads::ADManager::_instance = nullptr;
    }
}

// A script played one frame per call, as a browser's animation callback plays it: the frame's
// fingers reach the input, its host lines the host step, its stall the frame's length, and a
// quit line ends the play after that frame.
TEST(ScriptPlayer, PlaysAScriptFrameByFrameThroughTheDriver) {
    std::string error;
    auto script = platform::parseScript(
        "1 touch 7 100 200\n2 touch 7 110 210\n2 host onVideoShow\n3 stall 0.25\n3 lift 7\n"
        "5 quit\n9 touch 1 0 0\n",
        "s", error);
    ASSERT_TRUE(script) << error;
    platform::HeadlessHost host;
    platform::ScriptPlayer player(std::move(*script), 20, std::nullopt, &host);
    struct Seen : platform::BackEnd {
        platform::ScriptPlayer* player = nullptr;
        std::vector<std::string> frames;
        void applyInput(platform::FrameDriver& d) override { player->applyInput(d); }
        void draw(engine::Engine& e) override {
            const engine::Input& in = e.input();
            std::string s = std::to_string(e.frame()) + ":" + std::to_string(in.touchCount());
            if (in.touchCount()) s += "@" + std::to_string(int(in.touch(0).position.x));
            frames.push_back(s + " t=" + std::to_string(int(e.time().unscaledTime * 100)));
            player->afterDraw(e, {});
        }
    } backEnd;
    backEnd.player = &player;
    platform::FrameDriver driver(backEnd);
    driver.engine().setHost(&host);
    driver.init({});
    while (!player.finished()) {  // one animation callback each
        driver.frame(player.frameSeconds(driver));
        player.endFrame(driver);
    }
    // 1/20 s a frame, 0.25 s for frame 3; the finger is the engine's finger 0.
    EXPECT_THAT(backEnd.frames, ElementsAre("0:0 t=5", "1:1@100 t=10", "2:1@110 t=15", "3:0 t=40",
                                            "4:0 t=45", "5:0 t=50"));
    EXPECT_EQ(driver.soundFrames(), 24000);  // 0.5 s
    EXPECT_EQ(host.pendingCount(), 0u);      // the host line was handed over
    EXPECT_THAT(driver.engine().log().history(),
                testing::Contains("SendMessage: no active object named \"ADManager\" for "
                                  "onVideoShow"));
    driver.engine().setHost(nullptr);
}

}  // namespace

namespace {

// A component whose teardown writes a preference, as a toy saving its state on the way out.
struct SavesOnDestroy : engine::Behaviour<SavesOnDestroy> {
    static constexpr const char* kTypeName = "SavesOnDestroy";
    void OnDestroy() override { engine().prefs().SetInt("LAST", 7); }
};

TEST(FrameDriver, AFailedPreferenceWriteAtTheEndIsWhatShutdownReturns) {
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / "driver_prefs_at_quit";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const bool diskFull : {false, true}) {
        SCOPED_TRACE(diskFull ? "disk full at the end" : "disk fine");
        const std::string path = (dir / (diskFull ? "full.txt" : "fine.txt")).string();
        std::atomic<bool> failing{false};
        auto writer = [&](const std::string& p,
                          std::string_view bytes) -> std::optional<std::string> {
            if (failing) return "cannot write " + p + ".tmp: No space left on device";
            return engine::durable::replaceFile(p, bytes);
        };
        RecordingBackEnd backEnd;
        platform::FrameDriver driver(backEnd);
        driver.engine().setPrefs(std::make_unique<engine::Prefs>(path, writer));
        driver.init([&](engine::Engine& e) {
            e.LoadScene([&](engine::Engine& en) {
                en.CreateObject("Saver").AddComponent<SavesOnDestroy>();
            });
        });
        driver.frame(1.0 / 60);
        driver.engine().prefs().SetInt("EARLY", 1);
        driver.frame(1.0 / 60);
        failing = diskFull;  // the disk fills up in the last frames
        const std::vector<std::string> unsaved = driver.shutdown();
        if (!diskFull) {
            EXPECT_TRUE(unsaved.empty());
            continue;
        }
        ASSERT_FALSE(unsaved.empty());
        EXPECT_NE(unsaved.back().find("No space left on device"), std::string::npos)
            << unsaved.back();
    }
}

// Starts a routine and a delayed call, both noted frame by frame: the routine steps a value
// down by a tenth a frame, as the mixer's Clear does, until it is 0 (45 steps from 1).
struct Fader : engine::Behaviour<Fader> {
    static constexpr const char* kTypeName = "Fader";
    std::vector<std::string>* steps = nullptr;
    static void describeMethods(engine::MethodTable& t) {
        t.add("Fade", &Fader::Fade);
        t.add("Late", &Fader::Late);
    }
    void Fade() {
        StartCoroutine(fade());
        Invoke("Late", 0.05f);
    }
    void Late() { steps->push_back("late " + std::to_string(engine().frame())); }
    engine::Routine fade() {
        float v = 1.0f;
        while (v > 0.0f) {
            v = v > 0.01f ? v * 0.9f : 0.0f;
            steps->push_back("fade " + std::to_string(engine().frame()) + " " + std::to_string(v));
            co_await engine::NextFrame{};
        }
    }
};

// Whatever reaches the game in a frame (a tap, or the script's click, send or host line)
// starts its routine and its delayed call in that frame: the same steps in the same frames.
TEST(FrameInput, ATapAndEveryScriptedInputStartARoutineInTheSameFrames) {
    struct Case {
        const char* what;
        const char* script;
    } cases[] = {
        {"tap", "4 touch 1 540 960\n5 lift 1\n"},  // the click is the lift's, in frame 5
        {"click", "5 click Canvas/ADManager\n"},
        {"send", "5 send Canvas/ADManager Fade\n"},
        {"host", "5 host Fade\n"},
    };
    std::vector<std::string> first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto script = platform::parseScript(std::string(c.script) + "70 quit\n", "s", error);
        ASSERT_TRUE(script) << error;
        platform::HeadlessHost host;
        platform::ScriptPlayer player(std::move(*script), 60, std::nullopt, &host);
        struct Played : platform::BackEnd {
            platform::ScriptPlayer* player = nullptr;
            void applyInput(platform::FrameDriver& d) override { player->applyInput(d); }
            void draw(engine::Engine& e) override { player->afterDraw(e, {}); }
        } backEnd;
        backEnd.player = &player;
        std::vector<std::string> steps;
        platform::FrameDriver driver(backEnd);
        driver.engine().setHost(&host);
        driver.init([&](engine::Engine& e) {
            e.LoadScene([&](engine::Engine& en) {
                auto& canvas = en.CreateObject("Canvas");
                canvas.AddComponent<engine::Canvas>();
                auto& o = engine::uiRect(en, "ADManager", &canvas, {0.5f, 0.5f}, {0.5f, 0.5f},
                                         {0.5f, 0.5f}, {0, 0}, {400, 400});
                o.AddComponent<engine::Image>();
                auto* fader = o.AddComponent<Fader>();
                fader->steps = &steps;
                o.AddComponent<engine::Button>()->addListener([fader] { fader->Fade(); });
            });
        });
        while (!player.finished()) {
            driver.frame(player.frameSeconds(driver));
            player.endFrame(driver);
        }
        driver.engine().setHost(nullptr);
        const auto fades = std::count_if(steps.begin(), steps.end(), [](const std::string& s) {
            return s.rfind("fade", 0) == 0;
        });
        EXPECT_EQ(fades, 45);
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.front(), "fade 5 0.900000");  // up to its first wait at once
        EXPECT_THAT(steps, testing::Contains("fade 6 0.810000"));
        EXPECT_THAT(steps, testing::Contains("fade 49 0.000000"));
        if (first.empty())
            first = steps;
        else
            EXPECT_EQ(steps, first);
    }
}

}  // namespace
