// The synthesis toolkit under the game's clips: filters, resonators, loops and finishing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/sound/synth.h"

namespace {

using namespace game::sounds::synth;

// Steady-state gain in dB of `f` for a sine at `hz` (the first 100 ms settle it).
template <class Filter>
double sineGainDb(Filter f, float hz) {
    const int settle = kSampleRate / 10, measure = kSampleRate / 10;
    double in = 0, out = 0;
    for (int i = 0; i < settle + measure; ++i) {
        const float x = std::sin(kTwoPi * hz * float(i) / kSampleRate);
        const float y = f.process(x);
        if (i >= settle) {
            in += double(x) * x;
            out += double(y) * y;
        }
    }
    return 10 * std::log10(out / in);
}

TEST(SoundSynth, FiltersHaveTheirShapes) {
    struct Case {
        const char* what;
        Biquad filter;
        float hz;
        double lo, hi;  // expected gain, dB
    };
    const Case cases[] = {
        {"low-pass passes below", Biquad::lowpass(1000), 100, -0.1, 0.1},
        {"low-pass at cutoff", Biquad::lowpass(1000), 1000, -3.3, -2.7},
        {"low-pass 12 dB/oct above", Biquad::lowpass(1000), 8000, -38, -33},
        {"high-pass passes above", Biquad::highpass(1000), 10000, -0.2, 0.2},
        {"high-pass stops below", Biquad::highpass(1000), 125, -38, -33},
        {"band-pass 0 dB at centre", Biquad::bandpass(2000, 4), 2000, -0.1, 0.1},
        {"band-pass narrow", Biquad::bandpass(2000, 4), 4000, -18, -12},
        {"rumble high-pass two octaves down", Biquad::highpass(40), 10, -27, -21},
    };
    for (const auto& c : cases) {
        const double g = sineGainDb(c.filter, c.hz);
        EXPECT_GE(g, c.lo) << c.what;
        EXPECT_LE(g, c.hi) << c.what;
    }
}

TEST(SoundSynth, ResonatorRingsAtItsPitchAndDecaysOnTime) {
    struct Case {
        float hz, decay60;
    };
    for (const Case c : {Case{300, 0.2f}, Case{2500, 0.02f}, Case{7000, 0.004f}}) {
        SCOPED_TRACE(c.hz);
        Resonator r(c.hz, c.decay60);
        const int n = samplesFor(c.decay60);
        std::vector<float> y(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            y[size_t(i)] = r.process(i == 0 ? 1.0f : 0.0f);
        // Peaks over a window of a few cycles at the start and at the end of decay60.
        const int w = n / 20 + 8;
        float first = 0;
        for (int i = 0; i < w; ++i)
            first = std::max(first, std::abs(y[size_t(i)]));
        float last = 0;
        for (int i = n - w; i < n; ++i)
            last = std::max(last, std::abs(y[size_t(i)]));
        EXPECT_NEAR(first, 1.0f, 0.3f) << "rings at amplitude about 1";
        EXPECT_NEAR(20 * std::log10(last / first), -60.0 * (n - w) / n, 3.0)
            << "60 dB down after decay60";
        int crossings = 0;
        for (int i = 1; i < n; ++i)
            crossings += (y[size_t(i - 1)] < 0) != (y[size_t(i)] < 0);
        EXPECT_NEAR(crossings / 2.0 / c.decay60, c.hz, c.hz * 0.03);
        // The zero at DC: a constant input dies away instead of building up a rumble.
        Resonator dc(c.hz, c.decay60);
        float out = 0;
        for (int i = 0; i < 4 * n; ++i)
            out = dc.process(1.0f);
        EXPECT_LT(std::abs(out), 1e-2f);
    }
}

TEST(SoundSynth, NoiseIsSeededAndOwnsItsSequence) {
    Noise a(7), b(7), c(8);
    int differ = 0;
    for (int i = 0; i < 100; ++i) {
        const uint32_t x = a.nextU32();
        EXPECT_EQ(x, b.nextU32());
        differ += x != c.nextU32();
    }
    EXPECT_GT(differ, 95);
    Noise r(1);
    double sum = 0, gaps = 0;
    float lo = 1, hi = 0;
    constexpr int n = 20000;
    for (int i = 0; i < n; ++i) {
        const float u = r.uniform();
        lo = std::min(lo, u);
        hi = std::max(hi, u);
        sum += r.white();
        gaps += r.poissonGap(50);
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LT(hi, 1.0f);
    EXPECT_NEAR(sum / n, 0.0, 0.02) << "white noise has no DC";
    EXPECT_NEAR(gaps / n, 1.0 / 50, 0.001) << "Poisson gaps average 1 / rate";
}

TEST(SoundSynth, TracksWrapOnlyWhenPeriodic) {
    Track loop(0.001, true), once(0.001, false);  // 48 samples each
    ASSERT_EQ(loop.size(), 48);
    const float burst[4] = {1, 2, 3, 4};
    loop.mixIn(46, burst);
    once.mixIn(46, burst);
    loop.add(-1, 10);
    once.add(-1, 10);
    EXPECT_EQ(loop[46], 1);
    EXPECT_EQ(loop[47], 2 + 10);
    EXPECT_EQ(loop[0], 3);
    EXPECT_EQ(loop[1], 4);
    EXPECT_EQ(once[46], 1);
    EXPECT_EQ(once[47], 2);
    EXPECT_EQ(once[0], 0);
    EXPECT_EQ(once[1], 0);
}

// A filtered loop must still be a loop: the same as the middle lap of three laps filtered
// straight through. Without the unheard first lap the start would differ.
TEST(SoundSynth, FilteringAPeriodicTrackKeepsItPeriodic) {
    Noise rng(3);
    Track loop(0.05, true);
    fillNoise(loop, rng, 1.0f);
    std::vector<float> laps;
    for (int k = 0; k < 3; ++k)
        laps.insert(laps.end(), loop.samples().begin(), loop.samples().end());
    auto f = Biquad::lowpass(300, 2.0f);
    applyFilter(loop, f);
    auto g = Biquad::lowpass(300, 2.0f);
    for (float& x : laps)
        x = g.process(x);
    const int n = loop.size();
    float worst = 0;
    for (int i = 0; i < n; ++i)
        worst = std::max(worst, std::abs(loop[i] - laps[size_t(n + i)]));
    EXPECT_LT(worst, 1e-4f);
}

TEST(SoundSynth, EventsNearTheEndOfALoopRingOnAtItsStart) {
    Track loop(0.5, true);
    addBubble(loop, 0.49, {800, 0.05f, 0.5f, 0.5f});
    float head = 0;
    for (int i = 0; i < samplesFor(0.02); ++i)
        head = std::max(head, std::abs(loop[i]));
    EXPECT_GT(head, 0.05f);
}

TEST(SoundSynth, SeamIsTurnedToASteadyCalmPoint) {
    // A loop that is quiet except for a loud burst sitting across its original seam.
    Noise rng(11);
    Track loop(0.5, true);
    fillNoise(loop, rng, 0.01f);
    addSquelch(loop, rng, 0.45, {0.1f, 1000, 1000, 1.0f, 0.5f, 0.5f});
    std::vector<float> before = loop.samples();
    rotateToSteadySeam(loop);
    const auto& s = loop.samples();
    // It is a rotation of the same samples.
    auto it = std::search(before.begin(), before.end(), s.begin(), s.begin() + 64);
    ASSERT_NE(it, before.end());
    const auto offset = static_cast<size_t>(it - before.begin());
    for (size_t i = 0; i < s.size(); i += 97)
        EXPECT_EQ(s[i], before[(i + offset) % s.size()]);
    // And its ends are calm and alike.
    auto rmsOf = [&](size_t from) {
        double e = 0;
        for (size_t i = from; i < from + 960; ++i)
            e += double(s[i]) * s[i];
        return std::sqrt(e / 960);
    };
    const double head = rmsOf(0), tail = rmsOf(s.size() - 960);
    EXPECT_LT(std::abs(20 * std::log10(head / tail)), 3.0);
    EXPECT_LT(head, 0.03);
}

TEST(SoundSynth, FinishingMastersLevelAndEnds) {
    Noise rng(5);
    Track once(0.2, false);
    fillNoise(once, rng, 0.1f);
    for (float& x : once.samples())
        x += 0.3f;  // a DC offset to lose
    finishOneShot(once, 0.05);
    float peak = 0;
    double mean = 0;
    for (float x : once.samples()) {
        peak = std::max(peak, std::abs(x));
        mean += x;
    }
    EXPECT_NEAR(20 * std::log10(peak), kPeakDb, 0.01);
    EXPECT_EQ(once.samples().back(), 0.0f);
    // The high-pass cannot remove a step at the very start, but the body must be centred.
    mean = 0;
    for (int i = once.size() / 2; i < once.size(); ++i)
        mean += once[i];
    EXPECT_LT(std::abs(mean / (once.size() / 2)), 0.01);

    Track silent(0.1, true);
    finishLoop(silent);  // must not divide by a zero peak
    EXPECT_TRUE(std::all_of(silent.samples().begin(), silent.samples().end(),
                            [](float x) { return x == 0.0f; }));
}

TEST(SoundSynth, GlideAndShapesHoldTheirEnds) {
    const Glide g{400, 100, 0.5f};
    EXPECT_FLOAT_EQ(g.at(0), 400);
    EXPECT_NEAR(g.at(0.25f), 200, 0.5);  // exponential: half way in time is an octave down
    EXPECT_FLOAT_EQ(g.at(2.0f), 100);
    EXPECT_EQ(hann(0), 0);
    EXPECT_EQ(hann(1), 0);
    EXPECT_FLOAT_EQ(hann(0.5f), 1);
    const LoopLfo lfo{2.0f, {3, 5}, {0.1f, 0.7f}};
    EXPECT_NEAR(lfo(0), lfo(2.0f), 1e-5);
    EXPECT_NEAR(softClip(1.0f, 3.0f), 1.0f, 1e-6);
    EXPECT_LT(softClip(0.5f, 3.0f), 1.0f);
    EXPECT_GT(softClip(0.5f, 3.0f), 0.5f);
}

}  // namespace
