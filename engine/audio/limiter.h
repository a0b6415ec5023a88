#pragma once
#include <array>
#include <vector>

namespace engine {

// A true-peak limiter for the master output, stereo at 48 kHz. Layered loops and a burst of
// toy sounds may sum past full scale; this holds the sum under `ceiling` (linear, true peak:
// the peaks between samples that a DAC or a resampler rebuilds count too) by turning the gain
// down a moment ahead of each peak and letting it back up slowly, so a sound is made quieter
// and never bent out of shape.
//
// Per frame: the peak is found on a 4x oversampled copy (a polyphase windowed-sinc
// interpolator, Kaiser-windowed; kTaps input frames per phase), both channels together so the image
// does not shift. The gain each peak needs is held for kHoldFrames (longer than any period of an
// audible tone, so a steady loud tone gets one steady gain and no ripple, hence no
// harmonics), released with a kReleaseSeconds time constant, and smoothed by a moving
// average over the look-ahead, which reaches the needed gain exactly when the peak leaves.
// The output is the input delayed by latencyFrames().
//
// Nothing allocates after construction; process() works in place on any block length.
class TruePeakLimiter {
  public:
    static constexpr int kOversample = 4;
    static constexpr int kTaps = 32;             // input frames per interpolation phase
    static constexpr int kLookAheadFrames = 72;  // 1.5 ms at 48 kHz
    static constexpr int kHoldFrames = 960;      // 20 ms
    static constexpr float kReleaseSeconds = 0.15f;
    // -1.5 dBTP: under the -1 dBTP that streaming and broadcast ask for, with room for the
    // interpolator's own error and the 16-bit rounding.
    static constexpr float kDefaultCeiling = 0.8414f;

    // `quietShortcut`: a block whose samples cannot reach the ceiling even between them (its
    // peak times the interpolator's largest gain stays under it), met with the gain fully
    // released, only passes through the delay line. Off only to test that it changes nothing.
    explicit TruePeakLimiter(int sampleRate = 48000, float ceiling = kDefaultCeiling,
                             bool quietShortcut = true);

    // `frames` stereo frames, interleaved L R, replaced by the limited and delayed output.
    void process(float* samples, int frames);
    void reset();

    static constexpr int latencyFrames() { return kTaps / 2 + kLookAheadFrames - 1; }
    float ceiling() const { return ceiling_; }
    // The gain applied to the last frame put out, 0 to 1.
    float gain() const { return lastGain_; }

  private:
    float truePeakAtCentre() const;
    bool passThrough(float* samples, int frames);

    float ceiling_;
    float release_;  // per-frame step toward 1 of the released gain
    bool quietShortcut_;
    float quietBelow_ = 0.0f;  // a sample peak under this cannot make a true peak over ceiling_
    // Interpolator: phase p (1..3) of kOversample, coefficient k applies to history[k].
    std::array<std::array<float, kTaps>, kOversample> phase_{};
    // Input history for the interpolator, both channels, a ring of kTaps frames.
    std::array<float, 2 * kTaps> hist_{};
    int histAt_ = 0;  // where the next frame goes
    // Sliding minimum of the needed gain over kHoldFrames: a monotonic queue in a ring.
    struct Entry {
        long long index;
        float gain;
    };
    std::vector<Entry> queue_;
    int qHead_ = 0, qSize_ = 0;
    long long frameIndex_ = 0;
    float released_ = 1.0f;
    float left_ = 0.0f;  // 1 - released_, kept apart: near 1 the gain's own steps would round away
    // Moving average of the released gain over the look-ahead.
    std::array<float, kLookAheadFrames> box_{};
    int boxAt_ = 0;
    double boxSum_ = kLookAheadFrames;
    int sinceResum_ = 0;
    // The audio's delay line, stereo, latencyFrames() + 1 frames.
    std::vector<float> delay_;
    int delayAt_ = 0;
    float lastGain_ = 1.0f;
};

}  // namespace engine
