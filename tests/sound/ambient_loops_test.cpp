// The ambient loops as sound: long enough, evenly loud, never clipping together, not tiled
// from a short piece, and seamless when the mixer plays them ten times over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/mixer.h"
#include "engine/core/worker.h"
#include "engine/scene/engine.h"
#include "game/sound/ambient_loops.h"
#include "game/sound/ambient_pictures.h"
#include "game/sound/ambient_tasks.h"
#include "game/sound/synth.h"
#include "sound/sound_meter.h"

namespace {

using game::sounds::kAmbientCount;

// Made once for the whole file: several seconds of synthesis.
const std::vector<std::vector<float>>& loops() {
    static const std::vector<std::vector<float>> all = [] {
        std::vector<std::vector<float>> v;
        for (int k = 0; k < kAmbientCount; ++k)
            v.push_back(game::sounds::makeAmbientLoop(k));
        return v;
    }();
    return all;
}

TEST(AmbientLoops, LoudnessMeterReadsTheReferenceTone) {
    // BS.1770: a 997 Hz sine at full scale in one channel reads -3.01 LUFS.
    std::vector<float> s(48000 * 4);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = std::sin(2.0f * 3.14159265f * 997.0f * static_cast<float>(i) / 48000.0f);
    EXPECT_NEAR(game::sounds::loudnessLufs(s), -3.01f, 0.05f);
    for (float& x : s)
        x *= 0.1f;
    EXPECT_NEAR(game::sounds::loudnessLufs(s), -23.01f, 0.05f);
    std::vector<float> silence(48000, 0.0f);
    EXPECT_LT(game::sounds::loudnessLufs(silence), -150.0f);
}

// What the player hears of loop k alone at full volume, `laps` times round: the game's master
// output (its limiter on), as float stereo. The limiter's delay is skipped.
std::vector<float> played(int k, int laps) {
    engine::Engine e;
    e.audio().setLimiter(true);
    const auto& s = loops()[static_cast<size_t>(k)];
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = game::sounds::ambientInfo(k).id;
    clip->channels = 2;
    clip->samples = s;
    auto* src = e.CreateObject("loop").AddComponent<engine::AudioSource>();
    src->clip = clip;
    src->loop = true;
    src->Play();
    const size_t frames = s.size() / 2;
    const int skip = engine::TruePeakLimiter::latencyFrames();
    std::vector<float> out(2 * (frames * static_cast<size_t>(laps) + static_cast<size_t>(skip)));
    e.audio().mix(out.data(), static_cast<int>(out.size() / 2));
    out.erase(out.begin(), out.begin() + 2 * skip);
    return out;
}

TEST(AmbientLoops, EachIsLongStereoAndAsLoudAsTheOthersUnderTheTruePeakCeiling) {
    double lo = 1e9, hi = -1e9;
    for (int k = 0; k < kAmbientCount; ++k) {
        const auto& s = loops()[static_cast<size_t>(k)];
        const game::sounds::AmbientInfo& info = game::sounds::ambientInfo(k);
        SCOPED_TRACE(info.id);
        EXPECT_GE(info.seconds, 20.0);
        ASSERT_EQ(s.size(), 2 * static_cast<size_t>(game::sounds::synth::samplesFor(info.seconds)));
        for (float x : s)
            ASSERT_TRUE(std::isfinite(x));
        const std::vector<float> out = played(k, 1);
        const double l = meter::lufs(out, 2);
        const double tp = meter::truePeakDb(out, 2);
        std::printf("%-8s %6.2f LUFS %6.2f dBTP\n", info.id, l, tp);
        EXPECT_NEAR(l, game::sounds::kAmbientLufs, 1.0);
        // Alone, a loop never reaches the limiter: it is heard exactly as it was made.
        EXPECT_LE(tp, -2.0);
        lo = std::min(lo, l);
        hi = std::max(hi, l);
    }
    EXPECT_LE(hi - lo, 2.0);
}

TEST(AmbientLoops, LeftAndRightDifferYetTheirSumLosesUnderThreeDecibels) {
    for (int k = 0; k < kAmbientCount; ++k) {
        const auto& s = loops()[static_cast<size_t>(k)];
        SCOPED_TRACE(game::sounds::ambientInfo(k).id);
        double ll = 0, rr = 0, lr = 0;
        std::vector<float> mono(s.size());
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            ll += static_cast<double>(s[i]) * s[i];
            rr += static_cast<double>(s[i + 1]) * s[i + 1];
            lr += static_cast<double>(s[i]) * s[i + 1];
            mono[i] = mono[i + 1] = 0.5f * (s[i] + s[i + 1]);  // a single speaker's share
        }
        const double correlation = lr / std::sqrt(ll * rr);
        EXPECT_LT(correlation, 0.8);  // not one sound in both ears
        EXPECT_GT(correlation, 0.0);  // nor two that cancel
        const double loss = meter::lufs(s, 2) - meter::lufs(mono, 2);
        EXPECT_LT(loss, 3.0);
        std::printf("%-8s correlation %.2f, mono loses %.2f dB\n", game::sounds::ambientInfo(k).id,
                    correlation, loss);
    }
}

// A sustained sound that stops dead: in some band the level holds steady (within 3 dB) for
// 100 ms and then, within the next 20 ms, falls 12 dB below the steady part's lowest. Rain
// ticks, crackles and the starts of notes are no such thing; a wash whose fizz is cut off
// mid-breath is, and so is a seam where the loop's end does not flow into its start.
TEST(AmbientLoops, NoLoopHasAnAbruptSpectralEdgeOverThreeLaps) {
    struct Band {
        double lo, hi;
    };
    const Band bands[] = {{150, 600}, {600, 2500}, {2500, 7000}, {7000, 14000}};
    constexpr size_t kSteady = 10;  // frames of 10 ms
    for (int k = 0; k < kAmbientCount; ++k) {
        SCOPED_TRACE(game::sounds::ambientInfo(k).id);
        const std::vector<float> out = played(k, 3);
        for (const Band& b : bands)
            for (int ch = 0; ch < 2; ++ch) {
                const std::vector<double> lv = meter::bandLevels(out, 2, ch, b.lo, b.hi);
                int edges = 0;
                for (size_t i = kSteady; i + 1 < lv.size(); ++i) {
                    const auto [mn, mx] =
                        std::minmax_element(lv.begin() + static_cast<long>(i - kSteady),
                                            lv.begin() + static_cast<long>(i));
                    if (*mx - *mn <= 3.0 && lv[i + 1] < *mn - 12.0 && edges++ < 3)
                        ADD_FAILURE() << "drop at " << static_cast<double>(i) / 100.0 << " s, band "
                                      << b.lo << "-" << b.hi << " Hz, channel " << ch << ": " << *mn
                                      << " dB to " << lv[i + 1] << " dB";
                }
            }
    }
}

TEST(AmbientLoops, NoneIsTiledFromAShorterPiece) {
    // A loop built from a repeated piece matches itself when turned by the piece's length.
    // Turned by any whole half second, each loop is as unlike itself as noise is.
    for (int k = 0; k < kAmbientCount; ++k) {
        // The left channel: the right one is made the same way.
        std::vector<float> s;
        for (size_t i = 0; i < loops()[static_cast<size_t>(k)].size(); i += 2)
            s.push_back(loops()[static_cast<size_t>(k)][i]);
        SCOPED_TRACE(game::sounds::ambientInfo(k).id);
        const size_t n = s.size();
        double energy = 0;
        for (float x : s)
            energy += static_cast<double>(x) * x;
        double worst = 0;
        for (size_t lag = 24000; lag + 24000 <= n; lag += 24000) {
            double c = 0;
            for (size_t i = 0; i < n; ++i)
                c += static_cast<double>(s[i]) * s[(i + lag) % n];
            worst = std::max(worst, std::fabs(c) / energy);
        }
        EXPECT_LT(worst, 0.5);
    }
}

TEST(AmbientLoops, TenTimesOverTheMixerShowsNoSeam) {
    engine::Engine e;
    for (int k = 0; k < kAmbientCount; ++k) {
        const auto& s = loops()[static_cast<size_t>(k)];
        SCOPED_TRACE(game::sounds::ambientInfo(k).id);
        auto clip = std::make_shared<engine::AudioClip>();
        clip->name = game::sounds::ambientInfo(k).id;
        clip->channels = 2;
        clip->samples = s;
        auto& o = e.CreateObject(std::string("loop_") + clip->name);
        auto* src = o.AddComponent<engine::AudioSource>();
        src->clip = clip;
        src->loop = true;
        src->Play();
        const size_t n = s.size() / 2;
        // What an --audio file holds: the 16-bit stereo mix, here ten laps of the loop.
        std::vector<int16_t> out(10 * n * 2);
        e.audio().mix(out.data(), static_cast<int>(10 * n));
        src->Stop();
        e.Destroy(o);
        int largest = 0;  // the clip's own largest step, as the mix plays it
        for (size_t i = 1; i < n; ++i)
            largest = std::max(largest, std::abs(out[2 * i] - out[2 * (i - 1)]));
        for (int lap = 1; lap < 10; ++lap) {
            const size_t at = static_cast<size_t>(lap) * n;
            EXPECT_LE(std::abs(out[2 * at] - out[2 * (at - 1)]), largest) << "lap " << lap;
            // And the sound within 10 ms of the seam moves no more than it does anywhere.
            int near = 0;
            for (size_t i = at - 480; i < at + 480; ++i)
                near = std::max(near, std::abs(out[2 * i] - out[2 * (i - 1)]));
            EXPECT_LE(near, largest);
        }
        // Every lap is the same sound: the loop is played whole, with nothing lost or added.
        EXPECT_TRUE(std::equal(out.begin() + static_cast<long>(2 * n),
                               out.begin() + static_cast<long>(4 * n),
                               out.begin() + static_cast<long>(16 * n)));
    }
}

// The mixer asks for them by name, as bytes (the page's worker program answers the same way):
// what comes back is what the direct call makes, bit for bit.
TEST(AmbientLoops, TheNamedTasksGiveTheDirectResultsBitForBit) {
    engine::Worker w;
    w.setInline(true);
    game::addNamedTasks(w.tasks());
    for (int k = 0; k < kAmbientCount; ++k) {
        auto out = std::make_shared<std::vector<uint8_t>>();
        auto job = w.runNamed(game::kAmbientLoopTask, game::indexBytes(k), out);
        ASSERT_TRUE(job->done());
        EXPECT_EQ(job->error(), "");
        const std::vector<float>& direct = loops()[static_cast<size_t>(k)];
        ASSERT_EQ(out->size(), direct.size() * sizeof(float)) << k;
        EXPECT_EQ(std::memcmp(out->data(), direct.data(), out->size()), 0) << k;
        const std::vector<float> back = game::floatsFromBytes(*out);
        EXPECT_EQ(std::memcmp(back.data(), direct.data(), out->size()), 0) << k;
    }
    auto rgba = std::make_shared<std::vector<uint8_t>>();
    ASSERT_TRUE(w.runNamed(game::kAmbientPictureTask, game::indexBytes(3), rgba)->done());
    std::vector<uint8_t> painted;
    game::paintAmbientPicture(3, painted);
    EXPECT_EQ(*rgba, painted);
    // An index out of range or input of the wrong size: an error for the job, no crash.
    for (const std::vector<uint8_t>& bad :
         {game::indexBytes(kAmbientCount), std::vector<uint8_t>{1}}) {
        auto none = std::make_shared<std::vector<uint8_t>>();
        auto job = w.runNamed(game::kAmbientLoopTask, bad, none);
        ASSERT_TRUE(job->done());
        EXPECT_FALSE(job->error().empty());
        EXPECT_TRUE(none->empty());
    }
}

}  // namespace
