// The game's whole output as one loudness plan: the toys as loud as the loops, everything at
// full volume held under -1 dBTP by the master's limiter, and a pure tone through the chain
// coming out pure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/mixer.h"
#include "engine/scene/engine.h"
#include "game/sound/ambient_loops.h"
#include "game/sound/slime_sounds.h"
#include "game/sound/toy_sounds.h"
#include "sound/sound_meter.h"

namespace {

using engine::AudioSource;

// An engine with the game's master (limiter on), and a way to render what it plays.
struct Master {
    engine::Engine e;
    Master() { e.audio().setLimiter(true); }
    AudioSource* source(const engine::AudioClipRef& clip, bool loop, float volume = 1.0f) {
        auto* s = e.CreateObject("s" + std::to_string(count++)).AddComponent<AudioSource>();
        s->clip = clip;
        s->loop = loop;
        s->setVolume(volume);
        return s;
    }
    std::vector<float> render(double seconds) {
        std::vector<float> out(2 * static_cast<size_t>(seconds * 48000));
        e.audio().mix(out.data(), static_cast<int>(out.size() / 2));
        return out;
    }
    // Renders `seconds`, calling `each(frame)` every 60th of a second first, as frames do.
    template <class F>
    std::vector<float> play(double seconds, F&& each) {
        std::vector<float> out;
        const int frames = static_cast<int>(seconds * 60);
        for (int f = 0; f < frames; ++f) {
            each(f);
            std::vector<float> block(2 * 800);
            e.audio().mix(block.data(), 800);
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    }
    int count = 0;
};

engine::AudioClipRef loopClip(int k) {
    auto c = std::make_shared<engine::AudioClip>();
    c->name = game::sounds::ambientInfo(k).id;
    c->channels = 2;
    c->samples = game::sounds::makeAmbientLoop(k);
    return c;
}

// How the toys are played: a finger sweeping the wrap (a pop every 6 frames, ten a second,
// each from a different source), bubbles bursting now and then, the slime squished and
// dragged, the soap cut. Each at its source's full volume with the variety the scenes give.
struct ToyPlay {
    const char* name;
    double lufsExpected;  // near the loops'
    std::function<std::vector<float>(Master&)> play;
};

std::vector<float> wrapSweep(Master& m) {
    std::vector<AudioSource*> pops;
    for (int v = 0; v < game::sounds::kWrapPopVariants; ++v) {
        pops.push_back(m.source(game::sounds::makeWrapPop(v), false));
        pops.back()->randomPitch = 0.07f;
        pops.back()->randomVolume = 0.3f;
    }
    return m.play(6.0, [&](int f) {
        if (f % 6 == 0) pops[static_cast<size_t>(f / 6) % pops.size()]->Play();
    });
}

std::vector<float> bubbleBursts(Master& m) {
    std::vector<AudioSource*> pops;
    for (int v = 0; v < game::sounds::kBubblePopVariants; ++v) {
        pops.push_back(m.source(game::sounds::makeBubblePop(v), false));
        pops.back()->randomVolume = 0.3f;
    }
    return m.play(6.0, [&](int f) {
        if (f % 15 == 0) pops[static_cast<size_t>(f / 15) % pops.size()]->Play();
    });
}

std::vector<float> slimeDrag(Master& m) {
    const game::sounds::SlimeSounds s =
        game::sounds::makeSlimeSounds(game::sounds::SlimeVoice::Jelly);
    AudioSource* loop = m.source(s.loop, true);
    AudioSource* grain = m.source(game::sounds::makeSquishGrain(), true, 0.6f);
    loop->Play();
    grain->Play();
    return m.render(6.0);
}

std::vector<float> soapCut(Master& m) {
    AudioSource* carve = m.source(game::sounds::makeSoapCarve(), true);
    carve->Play();
    return m.render(6.0);
}

TEST(MasterLevel, EachToyPlayedAtFullIsAboutAsLoudAsALoop) {
    const std::pair<const char*, std::vector<float> (*)(Master&)> toys[] = {
        {"wrap sweep", wrapSweep},
        {"bubble bursts", bubbleBursts},
        {"slime drag", slimeDrag},
        {"soap cut", soapCut}};
    for (const auto& [name, play] : toys) {
        Master m;
        const std::vector<float> out = play(m);
        const double l = meter::lufs(out, 2);
        const double tp = meter::truePeakDb(out, 2);
        std::printf("%-14s %6.2f LUFS %6.2f dBTP\n", name, l, tp);
        EXPECT_NEAR(l, game::sounds::kAmbientLufs, 3.0) << name;
        EXPECT_LE(tp, -1.0) << name;
    }
}

TEST(MasterLevel, EveryLoopAndEveryToyAtFullStayUnderMinusOneDecibelTruePeak) {
    Master m;
    for (int k = 0; k < game::sounds::kAmbientCount; ++k)
        m.source(loopClip(k), true)->Play();
    // The loudest moment the game can make: all eight loops, the slime dragged, the soap cut,
    // and a sweep of the wrap with bubbles bursting over it.
    const game::sounds::SlimeSounds s =
        game::sounds::makeSlimeSounds(game::sounds::SlimeVoice::Jelly);
    m.source(s.loop, true)->Play();
    m.source(game::sounds::makeSquishGrain(), true)->Play();
    m.source(game::sounds::makeSoapCarve(), true)->Play();
    std::vector<AudioSource*> pops;
    for (int v = 0; v < game::sounds::kWrapPopVariants; ++v)
        pops.push_back(m.source(game::sounds::makeWrapPop(v), false));
    for (int v = 0; v < game::sounds::kBubblePopVariants; ++v)
        pops.push_back(m.source(game::sounds::makeBubblePop(v), false));
    const std::vector<float> out = m.play(12.0, [&](int f) {
        if (f % 4 == 0) pops[static_cast<size_t>(f / 4) % pops.size()]->Play();
    });
    const double tp = meter::truePeakDb(out, 2);
    std::printf("everything at full: %6.2f LUFS %6.2f dBTP\n", meter::lufs(out, 2), tp);
    EXPECT_LE(tp, -1.0);
    // Held, not silenced: the limiter turns the sum down by a few dB, no more.
    EXPECT_GT(meter::lufs(out, 2), game::sounds::kAmbientLufs);
}

// A pure tone at full scale, the worst a clip can ask of the master: the limiter must turn it
// down without bending it. Measured once the limiter has settled on it.
TEST(MasterLevel, APureToneAtFullComesOutWithItsHarmonicsUnderMinus50Decibels) {
    for (double hz : {110.0, 1000.0, 4800.0}) {
        SCOPED_TRACE(hz);
        auto tone = std::make_shared<engine::AudioClip>();
        tone->name = "tone";
        const int frames = 48000;  // a whole number of cycles of each tone: a seamless loop
        for (int i = 0; i < frames; ++i)
            tone->samples.push_back(
                static_cast<float>(std::sin(2.0 * meter::kPi * hz * i / 48000.0)));
        Master m;
        m.source(tone, true)->Play();
        (void)m.render(0.5);  // settle
        const std::vector<float> out = m.render(1.0);
        const double fundamental = meter::amplitudeAt(out, 2, 0, hz);
        EXPECT_GT(20 * std::log10(fundamental), -2.5);  // turned down, not away
        double worst = -200;
        for (int h = 2; h * hz < 20000; ++h)
            worst = std::max(worst,
                             20 * std::log10(meter::amplitudeAt(out, 2, 0, h * hz) / fundamental));
        std::printf("%6.0f Hz: %6.2f dBTP, worst harmonic %6.1f dB\n", hz,
                    meter::truePeakDb(out, 2), worst);
        EXPECT_LT(worst, -50.0);
        EXPECT_LE(meter::truePeakDb(out, 2), -1.0);
    }
}

}  // namespace
