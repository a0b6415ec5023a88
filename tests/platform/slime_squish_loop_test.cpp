// The squish loop as the player hears it: a finger held still on the slime for a minute, and
// the game's recorded output has no click anywhere in that span, the loop points included.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/audio/wav.h"
#include "game/slime/slime_catalogue.h"
#include "game/sound/slime_sounds.h"
#include "slime/squish_motion.h"
#include "slime_points.h"
#include "support/game_run.h"

namespace {

TEST(SlimeSquishLoop, HeldForAMinuteTheOutputHasNoClickNotEvenAtTheLoopPoints) {
    // The first catalogue slime, shown at start, speaks with the rubbery voice.
    game::sounds::SlimeSounds clips =
        game::sounds::makeSlimeSounds(game::sounds::SlimeVoice::Rubbery);
    ASSERT_EQ(game::makeSlimeCatalogue().front().loop->name, clips.loop->name);
    const engine::AudioClip& loop = *clips.loop;
    ASSERT_EQ(loop.sampleRate, 48000);  // no resampling, so the output steps as the clip does
    ASSERT_GT(loop.frames(), 48000);    // a minute holds many loop points
    // The clip's own largest step between neighbouring frames. Its wrap from the last frame to
    // the first is left out: a seamless loop steps there no further than inside, so a click at
    // the loop point, in the clip or in the mixing, shows as a larger jump in the output.
    double clipStep = 0.0;
    const int ch = loop.channels, frames = loop.frames();
    for (int f = 1; f < frames; ++f)
        for (int c = 0; c < ch; ++c) {
            auto at = [&](int k) { return loop.samples[static_cast<size_t>(k * ch + c)]; };
            clipStep = std::max(clipStep, double(std::fabs(at(f) - at(f - 1))));
        }
    ASSERT_GT(clipStep, 0.0);
    // A still finger hears the loop at the squish's resting level (a drag brings it up).
    const double level = slime::SquishMotion{}.stillLevel;

    // The finger goes down at frame 30 and stays 3600 frames; the volume slider is at 1.
    const int down = 30, held = 3600;
    std::string script = "30 touch 0 " + std::to_string(slimetest::kPressX) + " " +
                         std::to_string(slimetest::kPressY) + "\n" + std::to_string(down + held) +
                         " lift 0\n" + std::to_string(down + held + 10) + " quit\n";
    // The run's folder is made by runGame before the game starts.
    const std::string name = "slime_squish_loop";
    auto r = game_run::runGame(name, "--audio {dir}/out.wav", script);
    ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
    engine::WavData wav;
    std::string error;
    ASSERT_TRUE(engine::readWav(r.file("out.wav"), wav, error)) << error;
    ASSERT_EQ(wav.sampleRate, 48000);
    ASSERT_EQ(wav.channels, 2);
    const int64_t perFrame = 48000 / 60;
    // From the frame before the press (the start of the sound included) to the lift.
    const int64_t first = (down - 1) * perFrame, last = (down + held) * perFrame;
    ASSERT_GE(wav.frames(), last);

    // 16-bit rounding adds up to one step of its own at each end of a difference.
    const double limit = clipStep * level * 32767.0 + 2.0;
    double loudest = 0.0, worst = 0.0;
    int64_t worstAt = -1;
    for (int64_t f = first; f < last; ++f)
        for (int c = 0; c < 2; ++c) {
            double s = wav.samples[static_cast<size_t>(f * 2 + c)];
            double jump = std::fabs(s - wav.samples[static_cast<size_t>((f - 1) * 2 + c)]);
            loudest = std::max(loudest, std::fabs(s));
            if (jump > worst) worst = jump, worstAt = f;
        }
    // The loop really sounded over the span, and never jumped further than the clip does.
    EXPECT_GT(loudest, 0.1 * level * 32767.0);
    EXPECT_LE(worst, limit) << "at output frame " << worstAt << ", "
                            << double(worstAt - first - perFrame) / frames
                            << " loops after the press; clip step " << clipStep * 32767.0;

    // The clip's largest step is that of its loudest click, which would hide a seam in a quiet
    // stretch; so each loop point must also step no further than the output around it. The
    // sound starts in the block of the press or the next: found where the output follows the
    // clip's first frames.
    auto out = [&](int64_t f) { return double(wav.samples[static_cast<size_t>(f * 2)]); };
    int64_t start = -1;
    double bestMismatch = 1e300;
    for (int64_t s0 = first; s0 < first + 3 * perFrame; ++s0) {
        double mismatch = 0.0;
        for (int k = 0; k < 2000; ++k)
            mismatch += std::fabs(out(s0 + k) -
                                  loop.samples[static_cast<size_t>(k * ch)] * level * 32767.0);
        if (mismatch < bestMismatch) bestMismatch = mismatch, start = s0;
    }
    ASSERT_LT(bestMismatch / 2000.0, 2.0) << "the output does not follow the clip from its start";
    const int64_t window = 480;  // 10 ms either side
    int seams = 0;
    for (int64_t at = start + frames; at + window < last; at += frames, ++seams) {
        double around = 0.0;
        for (int64_t f = at - window; f <= at + window; ++f)
            if (f != at) around = std::max(around, std::fabs(out(f) - out(f - 1)));
        EXPECT_LE(std::fabs(out(at) - out(at - 1)), around + 2.0) << "loop point " << seams;
    }
    EXPECT_GE(seams, 25);
}

}  // namespace
