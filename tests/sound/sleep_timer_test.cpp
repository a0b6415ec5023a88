// The sleep timer and the mixer's content made after start-up, in the game's mixer scene.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/mixer.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "game/sound/ambient_content.h"
#include "game/sound/mixer_scene.h"
#include "sound/ambient_manager.h"
#include "sound/sleep_timer.h"

namespace {

struct MixerScene : ::testing::Test {
    engine::Engine e;
    game::MixerScene m;
    void build(bool inlineWorker, int prefetch = -1) {
        e.worker().setInline(inlineWorker);
        e.LoadScene([&](engine::Engine& en) {
            m = game::buildMixer(en, nullptr);
            m.content->prefetchFrame = prefetch;
        });
        frames(1);
    }
    void frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i)
            e.tick(dt);
    }
    int logged(const std::string& prefix) {
        int n = 0;
        for (const auto& l : e.log().history())
            n += l.rfind(prefix, 0) == 0;
        return n;
    }
};

TEST_F(MixerScene, SleepTimerStepsThroughItsChoicesAndPausesTheLoopsWhenItRunsOut) {
    build(true);
    sound::SleepTimer& t = *m.timer;
    engine::Text& label =
        *e.FindPath("MixerCanvas/Panel/TimerButton/Value")->GetComponent<engine::Text>();
    EXPECT_EQ(label.text, "Off");
    for (int minutes : {15, 30, 60, 0}) {
        t.Cycle();
        EXPECT_EQ(t.minutes(), minutes);
    }
    EXPECT_EQ(label.text, "Off");
    t.Cycle();  // 15 minutes
    frames(1);
    EXPECT_EQ(label.text, "15:00");
    frames(60);  // one second
    EXPECT_EQ(label.text, "14:59");
    // Two loops up; the timer runs out over the next frames.
    m.mixer->sliders()[0]->setValue(1.0f);
    m.mixer->sliders()[3]->setValue(0.5f);
    e.tick(14.0f * 60.0f + 58.5f);  // a long hitch: the count follows the clock, not the frames
    EXPECT_EQ(t.minutes(), 15);
    EXPECT_EQ(label.text, "00:01");
    frames(60);
    EXPECT_EQ(t.minutes(), 0);
    EXPECT_EQ(label.text, "Off");
    EXPECT_EQ(logged("sleep timer: the sounds fade out"), 1);
    EXPECT_EQ(logged("sleep timer: the sounds are paused"), 1);
    frames(50);
    // Paused, with the mix left as it was for the next time.
    EXPECT_EQ(m.mixer->sliders()[0]->value(), 1.0f);
    EXPECT_EQ(m.mixer->sliders()[3]->value(), 0.5f);
    for (engine::AudioSource* s : m.mixer->audioSources())
        EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(m.mixer->paused());
    // A slider moved brings every loop back, at its slider's volume.
    m.mixer->sliders()[3]->setValue(0.6f);
    for (engine::AudioSource* s : m.mixer->audioSources())
        EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(m.mixer->audioSources()[0]->level(), 1.0f);
    EXPECT_EQ(m.mixer->audioSources()[0]->volume(), 1.0f);
}

// The fade follows the time left over the last 30 seconds: the level of every loop is the
// square of the fraction left, whatever the frame rate or a hitch on the way.
TEST_F(MixerScene, SleepTimerFadesTheLoopsOverItsLastThirtySeconds) {
    build(true);
    m.mixer->sliders()[2]->setValue(0.8f);
    m.timer->Cycle();  // 15 minutes
    engine::AudioSource& loop = *m.mixer->audioSources()[2];
    struct Step {
        float tick;   // seconds this frame lasts
        float level;  // the loops' level after it
    };
    const Step steps[] = {{14.0f * 60.0f, 1.0f},  // 60 s left: not yet
                          {29.0f, 1.0f},          // 31 s left
                          {16.0f, 0.25f},         // 15 s left: half way, a quarter of the level
                          {1.0f / 60, 0.2494f},   // one frame on
                          {12.0f, 0.0099f},       // under 3 s left
                          {3.0f, 0.0f}};          // out: paused
    for (const Step& st : steps) {
        e.tick(st.tick);
        EXPECT_NEAR(loop.level(), st.level, 2e-3) << m.timer->secondsLeft();
    }
    EXPECT_FALSE(loop.isPlaying());
    EXPECT_EQ(m.mixer->sliders()[2]->value(), 0.8f);
}

// What the player hears: the master output over the fade, one second at a time, falls all
// the way down without a step, a quarter of the way (-12 dB) half way through, to silence.
TEST_F(MixerScene, TheFadeIsHeardFallingEvenlyToSilence) {
    build(true);
    m.mixer->sliders()[0]->setValue(1.0f);  // rain, at full
    m.timer->Cycle();                       // 15 minutes
    e.tick(15.0f * 60.0f - 35.0f);          // a hitch to 35 s before the end, nothing mixed
    std::vector<double> seconds;            // mean square of each second, left channel
    std::vector<float> block(2 * 800);
    for (int s = 0; s < 37; ++s) {
        double sum = 0;
        for (int f = 0; f < 60; ++f) {
            e.tick(1.0f / 60);
            e.audio().mix(block.data(), 800);
            for (size_t i = 0; i < block.size(); i += 2)
                sum += static_cast<double>(block[i]) * block[i];
        }
        seconds.push_back(10.0 * std::log10(sum / 48000.0 + 1e-20));
    }
    // Second s covers 35 - s to 34 - s seconds before the end: the fade is seconds 5 to 34.
    const double full = seconds[2];
    EXPECT_NEAR(seconds[4], full, 0.5);  // before the fade
    for (int s = 6; s < 34; ++s)
        EXPECT_LT(seconds[static_cast<size_t>(s)], seconds[static_cast<size_t>(s) - 1]) << s;
    EXPECT_NEAR(seconds[20], full - 12.0, 1.5);  // half way: a quarter of the level
    EXPECT_LT(seconds[32], full - 30.0);
    EXPECT_LT(seconds[36], -150.0);  // paused: nothing at all
}

TEST_F(MixerScene, MovingASliderWhileTheTimerFadesWakesTheSoundAndTurnsTheTimerOff) {
    build(true);
    m.mixer->sliders()[1]->setValue(0.5f);
    m.timer->Cycle();
    e.tick(15.0f * 60.0f - 10.0f);  // ten seconds left: deep in the fade
    EXPECT_LT(m.mixer->audioSources()[1]->level(), 0.2f);
    m.mixer->sliders()[1]->setValue(0.7f);
    frames(1);
    EXPECT_EQ(m.timer->minutes(), 0);
    EXPECT_EQ(m.mixer->audioSources()[1]->level(), 1.0f);
    frames(60 * 20);
    EXPECT_TRUE(m.mixer->audioSources()[1]->isPlaying());
    EXPECT_EQ(logged("sleep timer: the sounds are paused"), 0);
}

// The label's caption for off is the scene's, in the language the interface shows: a timer
// that goes off again (stepped round, or run out) puts that caption back, not its own word.
TEST_F(MixerScene, SleepTimerGoingOffAgainShowsTheCaptionTheLabelHadForOff) {
    struct Case {
        const char* name;
        bool runOut;
    };
    for (Case c : {Case{"stepped round to off", false}, Case{"run out", true}}) {
        SCOPED_TRACE(c.name);
        engine::Engine en;
        en.worker().setInline(true);
        game::MixerScene ms;
        en.LoadScene([&](engine::Engine& x) { ms = game::buildMixer(x, nullptr); });
        en.tick(1.0f / 60);
        engine::Text& label =
            *en.FindPath("MixerCanvas/Panel/TimerButton/Value")->GetComponent<engine::Text>();
        label.text = "关";  // as the interface's translation leaves it
        ms.timer->Cycle();  // 15 minutes
        en.tick(1.0f / 60);
        EXPECT_EQ(label.text, "15:00");
        if (c.runOut) {
            en.tick(15.0f * 60.0f);
        } else {
            for (int i = 0; i < 3; ++i)
                ms.timer->Cycle();  // 30, 60, off
        }
        en.tick(1.0f / 60);
        EXPECT_EQ(ms.timer->minutes(), 0);
        EXPECT_EQ(label.text, "关");
    }
}

TEST_F(MixerScene, ContentIsMadeOnlyWhenWantedAndPutInPlaceBetweenFrames) {
    build(true);
    frames(5);
    // Nobody asked: every loop still silent and pending, no picture painted.
    EXPECT_FALSE(m.content->ready());
    for (const auto& c : m.content->clips)
        EXPECT_TRUE(c->pending());
    const uint64_t version = m.content->pictures[0]->version;
    // A loop's volume raised (by a slider) asks for everything.
    m.mixer->sliders()[1]->setValue(0.3f);
    frames(1);
    EXPECT_TRUE(m.content->ready());
    for (const auto& c : m.content->clips)
        EXPECT_FALSE(c->pending());
    EXPECT_GT(m.content->pictures[0]->version, version);
    EXPECT_EQ(logged("ambient ready: "), 9);  // the pictures and eight loops
}

TEST_F(MixerScene, OnAWorkerThreadTheWindowPrefetchesAfterStartAndInstallsInUpdate) {
    build(false, 4);  // the start-up frame is the first
    frames(3);
    EXPECT_EQ(e.worker().pending(), 0);  // not before its frame
    EXPECT_FALSE(m.content->ready());
    frames(1);
    // The work runs off the main thread; the clips change only inside a frame.
    // A generous wait: under the sanitizers the eight loops take tens of seconds.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!m.content->ready() && std::chrono::steady_clock::now() < giveUp) {
        const bool before = m.content->clips[0]->pending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(m.content->clips[0]->pending(), before);  // nothing moved between frames
        frames(1);
    }
    ASSERT_TRUE(m.content->ready());
    EXPECT_FALSE(m.content->clips[7]->pending());
}

}  // namespace
