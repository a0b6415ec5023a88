// The master's true-peak limiter: what is under its ceiling passes as a delayed copy, bit for
// bit; what is over is held under it, between samples too; a bad sample cannot poison it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/limiter.h"
#include "engine/audio/mixer.h"
#include "engine/scene/engine.h"
#include "sound/sound_meter.h"

namespace {

using engine::TruePeakLimiter;

std::vector<float> noise(int frames, float amp, unsigned seed) {
    std::vector<float> v(2 * static_cast<size_t>(frames));
    for (float& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = amp * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return v;
}

TEST(Limiter, UnderTheCeilingTheOutputIsTheInputDelayedBitForBit) {
    TruePeakLimiter lim;
    const std::vector<float> in = noise(5000, 0.3f, 7);  // peaks at -10 dBFS, far under
    std::vector<float> out = in;
    // In blocks of odd sizes: the state carries across them.
    for (size_t at = 0, k = 1; at < out.size() / 2; at += k, k = k * 3 % 997 + 1)
        lim.process(out.data() + 2 * at, static_cast<int>(std::min(k, out.size() / 2 - at)));
    const int d = TruePeakLimiter::latencyFrames();
    for (int i = 0; i < d; ++i)
        ASSERT_EQ(out[2 * static_cast<size_t>(i)], 0.0f);
    for (size_t i = static_cast<size_t>(d); i < out.size() / 2; ++i) {
        ASSERT_EQ(out[2 * i], in[2 * (i - static_cast<size_t>(d))]) << i;
        ASSERT_EQ(out[2 * i + 1], in[2 * (i - static_cast<size_t>(d)) + 1]) << i;
    }
}

// Signals that push past full scale in different ways; each comes out under -1 dBTP as an
// outside meter (8x oversampled) reads it.
struct LoudCase {
    const char* name;
    std::vector<float> (*make)();
    double limitDb;
};
std::vector<float> loudNoise() {
    return noise(48000, 3.0f, 11);
}
// The game's clips end at 15 kHz: loud noise with that top, through two 2nd-order low-passes.
std::vector<float> loudNoiseLikeTheClips() {
    std::vector<float> v = noise(48000, 6.0f, 12);
    for (int ch = 0; ch < 2; ++ch) {
        meter::Biquad a = meter::Biquad::pass(15000, false), b = a;
        for (size_t i = 0; i < v.size() / 2; ++i)
            v[2 * i + static_cast<size_t>(ch)] =
                static_cast<float>(b.run(a.run(v[2 * i + static_cast<size_t>(ch)])));
    }
    return v;
}
std::vector<float> clicksOnSilence() {
    std::vector<float> v(2 * 48000, 0.0f);
    for (size_t i = 1000; i < 48000; i += 3001)
        v[2 * i] = v[2 * i + 1] = (i % 2 ? 4.0f : -4.0f);
    return v;
}
std::vector<float> interSamplePeaks() {
    // A quarter-rate tone sampled at 45 degrees: every sample at 0.95, the wave between them
    // at 0.95 * sqrt 2, i.e. +2.6 dBTP with no sample over full scale.
    std::vector<float> v(2 * 48000);
    for (size_t i = 0; i < 48000; ++i)
        v[2 * i] = v[2 * i + 1] =
            static_cast<float>(0.95 * std::sqrt(2.0) *
                               std::sin(meter::kPi / 2 * static_cast<double>(i) + meter::kPi / 4));
    return v;
}
std::vector<float> suddenBurst() {
    std::vector<float> v = noise(48000, 0.05f, 5);
    const std::vector<float> b = noise(4800, 2.0f, 6);
    std::copy(b.begin(), b.end(), v.begin() + 2 * 20000);
    return v;
}

TEST(Limiter, LoudInputComesOutUnderItsTruePeakCeiling) {
    // White noise right up to 24 kHz is the one case the 4x detector reads short: what lies
    // above 20 kHz is past its pass band. It still stays under full scale.
    const LoudCase cases[] = {{"white noise to 24 kHz", loudNoise, -0.5},
                              {"loud noise as the clips hold it", loudNoiseLikeTheClips, -1.0},
                              {"clicks on silence", clicksOnSilence, -1.0},
                              {"peaks between samples", interSamplePeaks, -1.0},
                              {"sudden burst", suddenBurst, -1.0}};
    for (const LoudCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> v = c.make();
        const double before = meter::truePeakDb(v, 2);
        TruePeakLimiter lim;
        for (size_t at = 0; at < v.size() / 2; at += 800)
            lim.process(v.data() + 2 * at,
                        static_cast<int>(std::min<size_t>(800, v.size() / 2 - at)));
        EXPECT_GT(before, 0.0);
        EXPECT_LE(meter::truePeakDb(v, 2), c.limitDb);
    }
}

// The shortcut for quiet blocks changes nothing: quiet, loud, quiet again, in blocks of every
// size, the output is the full path's bit for bit, and the gain comes back to rest after.
TEST(Limiter, TheQuietShortcutGivesTheFullPathsOutputBitForBit) {
    std::vector<float> v = noise(48000 * 3, 0.2f, 21);
    const std::vector<float> burst = noise(9600, 2.5f, 22);
    std::copy(burst.begin(), burst.end(), v.begin() + 2 * 30000);
    v[2 * 100000] = std::nanf("");  // in a quiet stretch
    TruePeakLimiter quick, full(48000, TruePeakLimiter::kDefaultCeiling, false);
    std::vector<float> a = v, b = v;
    for (size_t at = 0, k = 7; at < v.size() / 2; at += k, k = k * 5 % 1601 + 1) {
        const int n = static_cast<int>(std::min(k, v.size() / 2 - at));
        quick.process(a.data() + 2 * at, n);
        full.process(b.data() + 2 * at, n);
    }
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << i / 2;
    EXPECT_EQ(quick.gain(), 1.0f);
}

TEST(Limiter, ANanOrInfinityComesOutAsSilenceAndLeavesTheGainAlone) {
    TruePeakLimiter lim;
    std::vector<float> v = noise(2000, 0.2f, 3);
    v[2 * 500] = std::nanf("");
    v[2 * 600 + 1] = INFINITY;
    const std::vector<float> in = v;
    lim.process(v.data(), 2000);
    const auto d = static_cast<size_t>(TruePeakLimiter::latencyFrames());
    EXPECT_EQ(v[2 * (500 + d)], 0.0f);
    EXPECT_EQ(v[2 * (600 + d) + 1], 0.0f);
    EXPECT_EQ(v[2 * (700 + d)], in[2 * 700]);  // the gain is still 1
    EXPECT_EQ(lim.gain(), 1.0f);
}

TEST(Limiter, TheMixerUsesItOnlyWhenAsked) {
    engine::Engine e;
    EXPECT_FALSE(e.audio().limiterOn());
    e.audio().setLimiter(true);
    EXPECT_TRUE(e.audio().limiterOn());
}

}  // namespace
