#pragma once
// A small sound-synthesis toolkit for the game's own clips. Everything runs once at start-up,
// offline, at 48 kHz mono; clarity wins over cleverness. Times are in seconds, frequencies in
// Hz, levels as linear gains unless a name says dB.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace game::sounds::synth {

class Track;

inline constexpr int kSampleRate = 48000;
inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kTwoPi = 2.0f * kPi;
// ln(1000): an exponential decay that falls by 60 dB over T has the time constant T / kLn1000.
inline constexpr float kLn1000 = 6.907755f;

int samplesFor(double seconds);
float dbToGain(float db);

// ---------------------------------------------------------------------------------------------
// Random numbers: a PCG32 of our own, never the engine's generator, so that nothing the game
// draws at run time can change a sound, and every start-up makes the same bytes.
class Noise {
  public:
    explicit Noise(uint64_t seed);

    uint32_t nextU32();
    float uniform();                       // [0, 1)
    float uniform(float lo, float hi);     // [lo, hi)
    float logUniform(float lo, float hi);  // even spread per octave: right for pitches
    float white();                         // [-1, 1)
    bool chance(float p);
    // Gap to the next event of a Poisson process with `ratePerSecond` events a second.
    float poissonGap(float ratePerSecond);

  private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Filters.

// Second-order IIR section (the usual audio cookbook designs), transposed direct form II.
// The set* functions change the response but keep the state, so a filter can sweep.
class Biquad {
  public:
    static Biquad lowpass(float hz, float q = 0.7071f);
    static Biquad highpass(float hz, float q = 0.7071f);
    static Biquad bandpass(float hz, float q);  // 0 dB at the centre

    void setLowpass(float hz, float q = 0.7071f);
    void setHighpass(float hz, float q = 0.7071f);
    void setBandpass(float hz, float q);

    float process(float x) {
        const float y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return y;
    }

  private:
    void set(float b0, float b1, float b2, float a0, float a1, float a2);
    float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    float z1_ = 0, z2_ = 0;
};

// Two-pole resonator with zeros at DC and Nyquist: an impulse of 1 rings at `hz` with an
// amplitude of about 1, falling by 60 dB over `decay60` seconds. The building block of struck
// and rubbed objects. (Without the zero at DC a low, damped resonator passes as much rumble
// as it rings.)
class Resonator {
  public:
    Resonator(float hz, float decay60);
    float process(float x) {
        const float y = gain_ * (x - x2_) + c1_ * y1_ - c2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

  private:
    float gain_ = 0, c1_ = 0, c2_ = 0;
    float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Envelopes and shapes. hann and smoothStep take normalised time `u` in [0, 1].
float hann(float u);        // raised-cosine bump, 0 outside
float smoothStep(float u);  // 0 -> 1 with flat ends, clamped
// Rises along a half-sine over `attack`, then falls exponentially, 60 dB per `decay60`.
float attackDecay(float t, float attack, float decay60);

// An exponential pitch glide from `from` to `to` Hz over `seconds`, holding `to` after.
struct Glide {
    float from = 440, to = 440, seconds = 1;
    float at(float t) const;
};

// ---------------------------------------------------------------------------------------------
// Saturation: a smooth limit that warms low sounds. Keep it on band-limited (low) material:
// its harmonics of anything above about 8 kHz would fold back as fizz.
float softClip(float x, float drive);
void softClip(Track& track, float drive);

// ---------------------------------------------------------------------------------------------
// Track: a mono buffer that events are mixed into.
// A periodic track wraps writes past its end back to its start, so the tail of an event near
// the end rings on at the beginning: the track then loops without a seam. A one-shot track
// drops what falls outside.
class Track {
  public:
    Track(double seconds, bool periodic);

    int size() const { return static_cast<int>(data_.size()); }
    bool periodic() const { return periodic_; }
    double seconds() const { return static_cast<double>(data_.size()) / kSampleRate; }

    float& operator[](int i) { return data_[static_cast<size_t>(i)]; }
    float operator[](int i) const { return data_[static_cast<size_t>(i)]; }
    std::vector<float>& samples() { return data_; }
    const std::vector<float>& samples() const { return data_; }

    void add(long index, float v);
    // Mixes a locally rendered event in, its first sample at `start`.
    void mixIn(long start, std::span<const float> signal, float gain = 1.0f);
    void mixIn(const Track& other, float gain);

  private:
    std::vector<float> data_;
    bool periodic_ = false;
};

long sampleAt(double seconds);

// Runs `f` (anything with float process(float)) along the track. On a periodic track it first
// runs, unheard, over the loop's last quarter second (or all of a shorter loop), so that the
// state entering sample 0 is the state leaving the last one: a filtered loop stays a loop.
// That holds for filters whose ring dies within a quarter second: every filter at or above
// 40 Hz here. A sharper or lower one would need a longer run-in.
inline constexpr double kFilterRunIn = 0.25;
template <class Filter>
void applyFilter(Track& track, Filter& f) {
    // Work on a local copy: written samples could alias the filter's float state, which would
    // keep it out of registers for the whole loop.
    Filter local = f;
    auto& s = track.samples();
    if (track.periodic()) {
        const size_t runIn = std::min(s.size(), static_cast<size_t>(kFilterRunIn * kSampleRate));
        for (size_t i = s.size() - runIn; i < s.size(); ++i)
            (void)local.process(s[i]);
    }
    for (float& x : s)
        x = local.process(x);
    f = local;
}
template <class Filter>
void applyFilter(Track& track, Filter&& f) {
    Filter copy = f;
    applyFilter(track, copy);
}

// Fills a track with white noise. On a periodic track the noise simply repeats with the loop.
void fillNoise(Track& track, Noise& rng, float gain);

// Multiplies the track by a slow `shape(t)` (t in seconds). The shape is evaluated every
// kControlStep samples (0.67 ms) and joined by straight lines: plenty for swells and
// wobbles, not for anything at audio rate. For loops use shapes whose period divides the loop
// length (see LoopLfo) so the seam stays invisible.
inline constexpr int kControlStep = 32;
template <class Shape>
void shape(Track& track, Shape&& shape) {
    const int n = track.size();
    float from = shape(0.0f);
    for (int i = 0; i < n; i += kControlStep) {
        const float to = shape(static_cast<float>(i + kControlStep) / kSampleRate);
        const int end = std::min(n, i + kControlStep);
        for (int k = i; k < end; ++k) {
            track[k] *= from + (to - from) * static_cast<float>(k - i) / kControlStep;
        }
        from = to;
    }
}

// A slow modulation in [0, 1] for a loop of `loopSeconds`: a sum of sines of whole cycles per
// loop (cycles[i], with phases[i] in turns), so its value and slope match at the seam.
struct LoopLfo {
    float loopSeconds = 1;
    std::vector<int> cycles;
    std::vector<float> phases;
    float operator()(float t) const;
};

// `count` moments spread evenly over `span` seconds, each moved at random by up to `jitter`
// of its slot either way: gestures that neither bunch up nor tick like a clock.
std::vector<double> spreadEvenly(Noise& rng, int count, double span, float jitter);

// ---------------------------------------------------------------------------------------------
// Sound events. Each renders into a short local buffer and mixes it into the track.

// One ringing mode of a struck or plucked object.
struct Partial {
    float hz = 440;
    float decay60 = 0.1f;
    float gain = 1;
};
// A struck object: its partials all start together at `at` seconds, at `phase` (radians:
// 0 starts softly from silence, pi/2 with a crisp edge).
void addModes(Track& track, double at, std::span<const Partial> partials, float amp,
              float phase = 0.0f, float attack = 0.0f);

// An air bubble in liquid: a sine whose pitch rises as the bubble closes, falling fast.
// The "wet" sound of everything here. `rise` is the fractional rise of pitch per decay60.
struct Bubble {
    float hz = 800;
    float decay60 = 0.03f;
    float rise = 0.5f;
    float amp = 0.3f;
    float attack = 0.0005f;
};
void addBubble(Track& track, double at, const Bubble& b);

// A cloud of bubbles scattered as a Poisson process over [start, start + length]. `density`
// (0..1 over that span) thins the cloud so it can swell and fade. Sizes spread per octave.
struct BubbleCloud {
    float rate = 40;  // bubbles a second at full density
    float loHz = 400, hiHz = 1600;
    float decayMin = 0.01f, decayMax = 0.04f;
    float riseMin = 0.2f, riseMax = 0.8f;
    float ampMin = 0.05f, ampMax = 0.2f;
    // Smaller bubbles ring higher and quieter; with `sizeTilt` > 0 high bubbles lose level
    // as (loHz / hz)^sizeTilt, so a cloud does not turn shrill.
    float sizeTilt = 0.5f;
};
template <class Density>
void addBubbleCloud(Track& track, Noise& rng, double start, double length, const BubbleCloud& c,
                    Density&& density);
void addBubbleCloud(Track& track, Noise& rng, double start, double length, const BubbleCloud& c);

// A boing: one low mode whose pitch glides and sways while it rings, with a little second
// harmonic for body. The wobble of a jelly: `swayHz` is the wobble rate, `pitchSway` its
// depth as a fraction of the pitch, `levelSway` how deep the level dips each wobble (0..1).
struct Boing {
    Glide pitch{220, 140, 0.3f};
    float decay60 = 0.6f;
    float swayHz = 7;
    float pitchSway = 0.05f;
    float levelSway = 0.3f;
    float harmonic2 = 0.2f;
    float amp = 0.5f;
    float attack = 0.003f;
};
void addBoing(Track& track, double at, const Boing& b);

// A squelch: noise through a band-pass whose centre slides from `fromHz` to `toHz`, like
// soft matter being pushed past trapped air. Shaped by a smooth swell over `length`.
struct Squelch {
    float length = 0.15f;
    float fromHz = 600, toHz = 1200;
    float q = 3;
    float amp = 0.3f;     // RMS at the loudest point of the swell
    float peakAt = 0.3f;  // where in the swell (0..1) it is loudest
};
void addSquelch(Track& track, Noise& rng, double at, const Squelch& s);

// A crackle: a tiny burst of noise (`burst` seconds) ringing in a resonator at `hz`.
struct Crackle {
    float hz = 3000;
    float decay60 = 0.004f;
    float amp = 0.2f;
    float burst = 0.0003f;
};
void addCrackle(Track& track, Noise& rng, double at, const Crackle& c);

// Stick-slip friction: a train of tiny slips whose rate glides (a creak at tens of slips a
// second turning into a squeak at hundreds), each slip ringing the `formants` of the body.
// `jitter` randomises every interval by that fraction, the roughness of real friction.
struct StickSlip {
    float length = 0.2f;
    Glide rate{80, 300, 0.2f};
    float jitter = 0.1f;
    std::vector<Partial> formants;  // gain per formant; decay60 sets its ring
    float amp = 0.2f;
    // Real slips take a fraction of a millisecond: the slip train is low-passed here, so the
    // squeak is bright without fizzing.
    float edgeHz = 5000;
};
void addStickSlip(Track& track, Noise& rng, double at, const StickSlip& s);

// ---------------------------------------------------------------------------------------------
// Finishing a clip.

// Removes DC and sub-bass: a periodic track first loses its mean, then every track goes
// through a 40 Hz high-pass (around the loop, for a periodic one).
void removeDc(Track& track);
// Gentle 4th-order low-pass at 15 kHz against any fizz near the Nyquist frequency.
void smoothTop(Track& track);
// Scales so the largest sample is at `peakDb` dBFS. A silent track is left silent.
void normalizePeak(Track& track, float peakDb);
// Raised-cosine fade over the last `seconds`, ending on an exact 0.
void fadeOut(Track& track, double seconds);
// Turns a periodic track so its seam sits where the texture is steadiest: the 20 ms either
// side of it carry the same energy and the step across it is an ordinary one. Loops that are
// also played once then start and end at a calm point.
void rotateToSteadySeam(Track& track);

// The whole finishing chain, and the level every clip is mastered to: peaks at kPeakDb, and a
// loop no louder than the ambient loops (kAmbientLufs, heard in both ears), which may leave
// its peaks lower.
inline constexpr float kPeakDb = -3.0f;
void finishLoop(Track& track);                         // periodic tracks
void finishOneShot(Track& track, double fadeSeconds);  // ends on silence

// Wraps the finished samples as the engine's clip (48 kHz, mono).
engine::AudioClipRef toClip(std::string name, Track&& track);

// ---------------------------------------------------------------------------------------------

template <class Density>
void addBubbleCloud(Track& track, Noise& rng, double start, double length, const BubbleCloud& c,
                    Density&& density) {
    if (c.rate <= 0 || length <= 0) return;
    for (double t = rng.poissonGap(c.rate); t < length; t += rng.poissonGap(c.rate)) {
        if (rng.uniform() >= density(static_cast<float>(t / length))) continue;
        Bubble b;
        b.hz = rng.logUniform(c.loHz, c.hiHz);
        b.decay60 = rng.uniform(c.decayMin, c.decayMax);
        b.rise = rng.uniform(c.riseMin, c.riseMax);
        b.amp = rng.uniform(c.ampMin, c.ampMax);
        if (c.sizeTilt > 0) b.amp *= std::pow(c.loHz / b.hz, c.sizeTilt);
        addBubble(track, start + t, b);
    }
}

}  // namespace game::sounds::synth
