// The ambient loops as sound: long enough, evenly loud, never clipping together, not tiled
// from a short piece, and seamless when the mixer plays them ten times over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/mixer.h"
#include "engine/core/worker.h"
#include "engine/scene/engine.h"
#include "game/named_tasks.h"
#include "game/sound/ambient_pictures.h"
#include "game/sounds/ambient_loops.h"
#include "game/sounds/synth.h"

namespace {

using sounds::kAmbientCount;

// Made once for the whole file: several seconds of synthesis.
const std::vector<std::vector<float>>& loops() {
    static const std::vector<std::vector<float>> all = [] {
        std::vector<std::vector<float>> v;
        for (int k = 0; k < kAmbientCount; ++k)
            v.push_back(sounds::makeAmbientLoop(k));
        return v;
    }();
    return all;
}

TEST(AmbientLoops, LoudnessMeterReadsTheReferenceTone) {
    // BS.1770: a 997 Hz sine at full scale in one channel reads -3.01 LUFS.
    std::vector<float> s(48000 * 4);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = std::sin(2.0f * 3.14159265f * 997.0f * static_cast<float>(i) / 48000.0f);
    EXPECT_NEAR(sounds::loudnessLufs(s), -3.01f, 0.05f);
    for (float& x : s)
        x *= 0.1f;
    EXPECT_NEAR(sounds::loudnessLufs(s), -23.01f, 0.05f);
    std::vector<float> silence(48000, 0.0f);
    EXPECT_LT(sounds::loudnessLufs(silence), -150.0f);
}

TEST(AmbientLoops, EachIsLongEvenlyLoudAndTheirPeaksSumUnderTheKnee) {
    float lo = 1e9f, hi = -1e9f, peaks = 0.0f;
    for (int k = 0; k < kAmbientCount; ++k) {
        const auto& s = loops()[static_cast<size_t>(k)];
        const sounds::AmbientInfo& info = sounds::ambientInfo(k);
        SCOPED_TRACE(info.id);
        EXPECT_GE(info.seconds, 20.0);
        ASSERT_EQ(s.size(), static_cast<size_t>(sounds::synth::samplesFor(info.seconds)));
        float peak = 0.0f;
        for (float x : s) {
            ASSERT_TRUE(std::isfinite(x));
            peak = std::max(peak, std::fabs(x));
        }
        EXPECT_LE(peak, info.peak);
        peaks += info.peak;
        const float l = sounds::loudnessLufs(s);
        EXPECT_NEAR(l, sounds::kAmbientLufs, 0.5f);
        lo = std::min(lo, l);
        hi = std::max(hi, l);
    }
    EXPECT_LE(hi - lo, 3.0f);
    // All eight at full volume, in any alignment, stay under the mixer's knee: untouched.
    EXPECT_LE(peaks, engine::AudioMixer::kKnee);
}

TEST(AmbientLoops, NoneIsTiledFromAShorterPiece) {
    // A loop built from a repeated piece matches itself when turned by the piece's length.
    // Turned by any whole half second, each loop is as unlike itself as noise is.
    for (int k = 0; k < kAmbientCount; ++k) {
        const auto& s = loops()[static_cast<size_t>(k)];
        SCOPED_TRACE(sounds::ambientInfo(k).id);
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
        SCOPED_TRACE(sounds::ambientInfo(k).id);
        auto clip = std::make_shared<engine::AudioClip>();
        clip->name = sounds::ambientInfo(k).id;
        clip->samples = s;
        auto& o = e.CreateObject(std::string("loop_") + clip->name);
        auto* src = o.AddComponent<engine::AudioSource>();
        src->clip = clip;
        src->loop = true;
        src->Play();
        const size_t n = s.size();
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
