#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "engine/audio/limiter.h"
#include "engine/audio/voice.h"
#include "engine/core/random.h"

namespace engine {

class Engine;
class AudioSource;

// Sums every playing source into the stereo output at 48 kHz. The game has one thread: the
// platform calls mix() on the main thread after each frame for that frame's samples (800
// frames at 60 Hz), and the desktop back end queues those blocks to the device. Clips advance
// only as they are mixed, so a one-shot ends (and its source stops) in the mix that reaches
// its last frame.
//
// The sum goes through a soft knee rather than a plain clip: up to kKnee it passes untouched
// (one clip at a sane level comes out bit-exact), above it bends smoothly towards full scale.
// Layered ambient loops at full volume do exceed full scale, and a plain clip would turn those
// peaks into crackle where the knee gives a mild saturation.
//
// A game that layers many sounds turns on the master limiter (setLimiter) instead: a true-peak
// limiter (limiter.h) that holds the sum under -1.5 dBTP by turning it down rather than bending
// it, at the cost of latencyFrames() of delay. The knee is then left out.
//
// Nothing allocates while mixing: the buffers and the pool of fading tails are made once.
class AudioMixer {
  public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;
    // Length of the fade that replaces a cut on Stop() and restart: 5 ms.
    static constexpr int kFadeFrames = kSampleRate / 200;
    static constexpr float kKnee = 0.9f;
    // Fading tails that may sound at once. When all are busy the quietest is cut.
    static constexpr int kMaxTails = 64;

    explicit AudioMixer(Engine& engine);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    void add(AudioSource* s);
    void remove(AudioSource* s);
    // Mixes `frames` stereo frames (interleaved L R) of float output in [-1, 1].
    void mix(float* out, int frames);
    // Same, as 16-bit PCM (the float output times 32767, rounded half away from zero).
    void mix(int16_t* out, int frames);

    // Takes over a voice that was stopped or replaced, to fade it out from its current gain.
    // A voice that never sounded is dropped: there is nothing to fade.
    void fadeOut(Voice& v, bool loop);

    Engine& engine() { return engine_; }
    // The generator of sources' per-play variety, with a fixed seed so that runs repeat.
    Random& variation() { return variation_; }
    size_t sourceCount() const { return sources_.size(); }
    int tailsSounding() const;
    int64_t framesMixed() const { return framesMixed_; }

    // The master limiter, off by default (tests of exact output want none).
    void setLimiter(bool on);
    bool limiterOn() const { return limiterOn_; }
    const TruePeakLimiter& limiter() const { return limiter_; }

    // The knee applied to the sum; exposed for tests and tools.
    static float shape(float x);

  private:
    void render(float* out, int frames);
    void traceEnds();

    Engine& engine_;
    std::vector<AudioSource*> sources_;  // registration order, never owned
    std::array<Voice, kMaxTails> tails_;
    std::vector<float> scratch_;  // float sum for the 16-bit output, one chunk
    int64_t framesMixed_ = 0;
    bool endsPending_ = false;
    Random variation_{0xa0d10};
    TruePeakLimiter limiter_;
    bool limiterOn_ = false;
};

}  // namespace engine
