// The mixer's output: loops tile exactly, stops and restarts fade, volume ramps, the sum is
// bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "audio_fixture.h"

namespace {

using audiotest::Speaker;
using engine::AudioMixer;

// Expected output frame k of a looped clip started at output frame 0: the clip read at
// k * rate / 48000, linearly interpolated, wrapping from the last frame to the first.
float expectedLooped(const engine::AudioClip& c, int64_t k, int channel) {
    const int64_t n = c.frames();
    const int64_t num = k * c.sampleRate;
    const int64_t i = (num / AudioMixer::kSampleRate) % n;
    const double t = static_cast<double>(num % AudioMixer::kSampleRate) / AudioMixer::kSampleRate;
    const int ch = std::min(channel, c.channels - 1);  // mono feeds both sides
    const double a = c.samples[static_cast<size_t>(i * c.channels + ch)];
    const double b = c.samples[static_cast<size_t>(((i + 1) % n) * c.channels + ch)];
    return static_cast<float>(a + (b - a) * t);
}

struct TileCase {
    const char* name;
    int rate;
    int channels;
    int clipFrames;
};

class LoopTiling : public ::testing::TestWithParam<TileCase> {};

TEST_P(LoopTiling, OutputIsTheClipRepeatedAcrossLoopPointsAndBlocks) {
    const TileCase& p = GetParam();
    Speaker s;
    s.source->clip = audiotest::noiseClip("loop", p.clipFrames, p.rate, p.channels);
    s.source->loop = true;
    s.source->Play();
    // Block sizes that fall before, on and after loop points.
    const int blocks[] = {1, 7, 800, 13, 37, 36, 38, 64, 2, 511};
    std::vector<float> all;
    for (int round = 0; round < 4; ++round)
        for (int b : blocks) {
            auto out = s.mix(b);
            all.insert(all.end(), out.begin(), out.end());
        }
    const int64_t frames = static_cast<int64_t>(all.size()) / 2;
    ASSERT_GT(frames * p.rate / AudioMixer::kSampleRate, 20 * p.clipFrames);  // many loops
    const bool exact = p.rate == AudioMixer::kSampleRate;
    for (int64_t k = 0; k < frames; ++k)
        for (int ch = 0; ch < 2; ++ch) {
            const float want = expectedLooped(*s.source->clip, k, ch);
            const float got = all[static_cast<size_t>(2 * k + ch)];
            if (exact)
                ASSERT_EQ(got, want) << "frame " << k << " channel " << ch;
            else
                ASSERT_NEAR(got, want, 1e-5f) << "frame " << k << " channel " << ch;
        }
    EXPECT_TRUE(s.source->isPlaying());
}

INSTANTIATE_TEST_SUITE_P(Clips, LoopTiling,
                         ::testing::Values(TileCase{"mono", 48000, 1, 37},
                                           TileCase{"stereo", 48000, 2, 37},
                                           TileCase{"oneFrame", 48000, 1, 1},
                                           TileCase{"half_rate", 24000, 1, 37},
                                           TileCase{"cd_rate_stereo", 44100, 2, 101},
                                           TileCase{"double_rate", 96000, 1, 37}),
                         [](const auto& param) { return std::string(param.param.name); });

// Largest sample-to-sample change of one channel, across block boundaries.
float largestStep(const std::vector<float>& lr, int channel) {
    float m = 0.0f;
    for (size_t i = static_cast<size_t>(channel) + 2; i < lr.size(); i += 2)
        m = std::max(m, std::fabs(lr[i] - lr[i - 2]));
    return m;
}

struct CutCase {
    const char* name;
    std::function<void(Speaker&)> cut;
    bool restarts;  // the clip plays again from its start afterwards
};

class NoClick : public ::testing::TestWithParam<CutCase> {};

TEST_P(NoClick, EndingOrRestartingAtFullSwingFadesInsteadOfJumping) {
    const CutCase& p = GetParam();
    constexpr float kAmp = 0.8f;
    constexpr int kClip = 480;  // one 100 Hz period
    auto clip = audiotest::sineClip("sine", kClip, 1, kAmp);
    float clipStep = 0.0f;
    for (int i = 0; i < kClip; ++i)
        clipStep =
            std::max(clipStep, std::fabs(clip->samples[static_cast<size_t>((i + 1) % kClip)] -
                                         clip->samples[static_cast<size_t>(i)]));
    Speaker s;
    s.source->clip = clip;
    s.source->loop = true;
    s.source->Play();
    std::vector<float> all = s.mix(kClip / 4);  // stops on the crest, where a cut jumps by kAmp
    p.cut(s);
    clip.reset();  // a fading tail must keep its clip alive by itself
    for (int i = 0; i < 6; ++i) {
        auto out = s.mix(160);
        all.insert(all.end(), out.begin(), out.end());
    }
    // A fade of at least 2 ms moves at most kAmp / 96 per frame on top of the signal(s).
    const float bound = (p.restarts ? 2.0f : 1.0f) * clipStep + kAmp / 96.0f;
    EXPECT_LE(largestStep(all, 0), bound);
    EXPECT_LE(largestStep(all, 1), bound);

    // Within 20 ms the old sound is gone: silence, or the clip again from its start.
    EXPECT_EQ(s.e.audio().tailsSounding(), 0);
    auto after = s.mix(kClip);
    const engine::AudioClip& c = *s.source->clip;
    const int64_t since = static_cast<int64_t>(all.size()) / 2 - kClip / 4;  // frames since cut
    for (int k = 0; k < kClip; ++k) {
        const float want = p.restarts ? expectedLooped(c, since + k, 0) : 0.0f;
        ASSERT_EQ(after[static_cast<size_t>(2 * k)], want) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, NoClick,
    ::testing::Values(CutCase{"stop", [](Speaker& s) { s.source->Stop(); }, false},
                      CutCase{"restart", [](Speaker& s) { s.source->Play(); }, true},
                      CutCase{"deactivate", [](Speaker& s) { s.object->SetActive(false); }, false},
                      CutCase{"disable", [](Speaker& s) { s.source->setEnabled(false); }, false},
                      CutCase{"destroy",
                              [](Speaker& s) {
                                  s.e.Destroy(*s.object);  // outside a frame: at once
                                  EXPECT_EQ(s.e.audio().sourceCount(), 0u);
                                  // Keep a clip for the expectation below; the tail holds its own.
                                  s.source =
                                      s.e.CreateObject("Other").AddComponent<engine::AudioSource>();
                                  s.source->clip = audiotest::constantClip("c", 1, 0.0f);
                              },
                              false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Mixer, RestartsWithinOneBlockLeaveNoTailOfSoundsNeverHeard) {
    Speaker s;
    s.source->clip = audiotest::constantClip("c", 1000, 0.5f);
    // Several callers in one frame: only the last start is heard, from its first frame.
    for (int i = 0; i < 5; ++i)
        s.source->Play();
    auto out = s.mix(100);
    EXPECT_EQ(s.e.audio().tailsSounding(), 0);
    for (float v : out)
        ASSERT_EQ(v, 0.5f);
}

TEST(Mixer, VolumeRampsOverTheBlockThenHolds) {
    Speaker s;
    s.source->clip = audiotest::constantClip("dc", 64, 0.5f);
    s.source->loop = true;
    s.source->Play();
    s.source->setVolume(0.25f);  // before the first block: starts there, no ramp
    auto first = s.mix(100);
    for (float v : first)
        ASSERT_EQ(v, 0.125f);

    s.source->setVolume(1.0f);
    auto ramp = s.mix(100);
    for (int k = 1; k < 100; ++k) {
        const float d = ramp[static_cast<size_t>(2 * k)] - ramp[static_cast<size_t>(2 * k - 2)];
        ASSERT_NEAR(d, 0.375f / 100.0f, 1e-6f) << k;  // equal steps: a straight ramp
    }
    EXPECT_NEAR(ramp[0], 0.125f + 0.375f / 100.0f, 1e-6f);
    EXPECT_EQ(ramp[199], 0.5f);  // lands on the new volume exactly
    auto held = s.mix(50);
    for (float v : held)
        ASSERT_EQ(v, 0.5f);
}

TEST(Mixer, SumIsBoundedAndQuietSoundsPassUntouched) {
    struct Case {
        float in;
        float lo, hi;
    };
    const Case cases[] = {{0.5f, 0.5f, 0.5f},     {-0.9f, -0.9f, -0.9f}, {0.95f, 0.9f, 0.95f},
                          {1.6f, 0.9f, 1.0f},     {-1.6f, -1.0f, -0.9f}, {1e9f, 0.99f, 1.0f},
                          {INFINITY, 1.0f, 1.0f}, {NAN, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        const float y = AudioMixer::shape(c.in);
        EXPECT_GE(y, c.lo) << c.in;
        EXPECT_LE(y, c.hi) << c.in;
    }
    // Smooth through the knee: no step, no fold-back.
    float prev = AudioMixer::shape(0.0f);
    for (int i = 1; i <= 4000; ++i) {
        const float y = AudioMixer::shape(static_cast<float>(i) / 1000.0f);
        ASSERT_GE(y, prev);
        ASSERT_LE(y - prev, 0.0011f);
        prev = y;
    }

    // Three full-scale sources into 16 bits: held at the rail, never wrapped round.
    Speaker s;
    for (int i = 0; i < 3; ++i) {
        auto* src = i == 0 ? s.source : s.e.CreateObject("x").AddComponent<engine::AudioSource>();
        src->clip = audiotest::constantClip("dc", 10, i == 0 ? 1.0f : 0.9f);
        src->Play();
    }
    std::vector<int16_t> pcm(20);
    s.e.audio().mix(pcm.data(), 10);
    for (int16_t v : pcm) {
        EXPECT_GT(v, 32000);
        EXPECT_LE(v, 32767);
    }
    std::vector<int16_t> silent(20, 7);
    s.e.audio().mix(silent.data(), 10);  // the one-shots ended
    for (int16_t v : silent)
        EXPECT_EQ(v, 0);
}

}  // namespace

namespace {

TEST(Mixer, SixteenBitOutputIsTheFloatOutputRoundedAcrossLongRequests) {
    Speaker a;
    Speaker b;
    for (Speaker* s : {&a, &b}) {
        s->source->clip = audiotest::noiseClip("n", 333, 48000, 2);
        s->source->loop = true;
        s->source->Play();
    }
    const int frames = 5000;  // longer than any internal chunk
    auto f = a.mix(frames);
    std::vector<int16_t> pcm(2 * frames);
    b.e.audio().mix(pcm.data(), frames);
    for (size_t i = 0; i < pcm.size(); ++i)
        ASSERT_EQ(pcm[i], static_cast<int16_t>(std::lround(f[i] * 32767.0f))) << i;
}

TEST(Mixer, MoreFadingTailsThanThePoolHoldsStayBoundedAndFinish) {
    Speaker s;
    auto clip = audiotest::constantClip("dc", 100, 0.5f);
    for (int i = 0; i < AudioMixer::kMaxTails + 20; ++i) {
        auto* src = s.e.CreateObject("s").AddComponent<engine::AudioSource>();
        src->clip = clip;
        src->loop = true;
        src->Play();
        s.mix(1);
        src->Stop();
    }
    EXPECT_EQ(s.e.audio().tailsSounding(), AudioMixer::kMaxTails);
    auto out = s.mix(AudioMixer::kFadeFrames);
    for (float v : out) {
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
    EXPECT_EQ(s.e.audio().tailsSounding(), 0);
    EXPECT_EQ(s.mix(1), (std::vector<float>{0.0f, 0.0f}));
}

}  // namespace
