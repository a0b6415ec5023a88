#pragma once
#include <cstdint>
#include <utility>

#include "engine/audio/audio_clip.h"

namespace engine {

// One clip being read out at the mixer's rate: the playing sound of a source, or the fading
// tail of a sound that was stopped or restarted. Plain data, so the mixer can keep a fixed pool
// of tails that outlive their source.
struct Voice {
    AudioClipRef hold;                // keeps the clip alive while it sounds
    const AudioClip* clip = nullptr;  // hold.get(); null: the voice is silent
    int64_t frame = 0;                // next clip frame to read
    double frac = 0.0;                // position between `frame` and the next, in [0, 1)
    float gain = 0.0f;                // gain of the last frame written
    double rate = 1.0;                // playback speed: 2 is an octave up and twice as fast
    bool fresh = true;                // nothing written yet: starts at its target gain
    // Tails only: frames left until the fade reaches silence, and whether the clip wraps.
    int fadeLeft = 0;
    bool loop = false;

    bool active() const { return clip != nullptr; }
    void start(AudioClipRef c) {
        hold = std::move(c);
        clip = hold.get();
        frame = 0;
        frac = 0.0;
        gain = 0.0f;
        fresh = true;
        fadeLeft = 0;
        loop = false;
        rate = 1.0;
    }
    void clear() {
        clip = nullptr;
        hold.reset();
    }
};

// Adds `frames` stereo frames of `v` into `out` (interleaved L R), reading the clip at
// `outputRate` times `v.rate` with linear interpolation when the two differ. The gain moves in a
// straight line from v.gain to `targetGain`, reaching it on frame `rampFrames` of the block (0:
// at once) and holding it after; a fresh voice starts at the target. A looping voice wraps from
// its last frame to its first with no gap. Returns false when a non-looping clip ended inside
// the block; the frames after its end are left untouched.
bool renderVoice(Voice& v, float* out, int frames, int outputRate, bool loop, float targetGain,
                 int rampFrames);

// Whether a clip can be played: mono or stereo, a positive rate, at least one frame.
bool playableClip(const AudioClip& clip);

}  // namespace engine
