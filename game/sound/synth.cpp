#include "game/sound/synth.h"

#include <algorithm>
#include <cmath>

#include "game/sound/ambient_loops.h"

namespace game::sounds::synth {

int samplesFor(double seconds) {
    return seconds > 0 ? static_cast<int>(std::lround(seconds * kSampleRate)) : 0;
}

long sampleAt(double seconds) {
    return std::lround(seconds * kSampleRate);
}

float dbToGain(float db) {
    return std::pow(10.0f, db / 20.0f);
}

// --- Noise -----------------------------------------------------------------------------------

Noise::Noise(uint64_t seed) {
    // The reference PCG32 seeding: a stream picked from the seed, then the seed stirred in.
    inc_ = ((seed ^ 0xda3e39cb94b95bdbULL) << 1u) | 1u;
    nextU32();
    state_ += seed;
    nextU32();
}

uint32_t Noise::nextU32() {
    const uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float Noise::uniform() {
    return static_cast<float>(nextU32() >> 8) * (1.0f / 16777216.0f);
}
float Noise::uniform(float lo, float hi) {
    return lo + (hi - lo) * uniform();
}
float Noise::logUniform(float lo, float hi) {
    return lo * std::pow(hi / lo, uniform());
}
float Noise::white() {
    return 2.0f * uniform() - 1.0f;
}
bool Noise::chance(float p) {
    return uniform() < p;
}
float Noise::poissonGap(float ratePerSecond) {
    // 1 - u lies in (0, 1], so the log is finite.
    return -std::log(1.0f - uniform()) / ratePerSecond;
}

// --- Biquad ----------------------------------------------------------------------------------

namespace {
struct Angles {
    float cosw, alpha;
};
Angles angles(float hz, float q) {
    // Keep the design inside the band where the bilinear formulas behave.
    hz = std::clamp(hz, 10.0f, 0.45f * kSampleRate);
    q = std::max(q, 0.05f);
    const float w = kTwoPi * hz / kSampleRate;
    return {std::cos(w), std::sin(w) / (2.0f * q)};
}
}  // namespace

void Biquad::set(float b0, float b1, float b2, float a0, float a1, float a2) {
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b2 / a0;
    a1_ = a1 / a0;
    a2_ = a2 / a0;
}

void Biquad::setLowpass(float hz, float q) {
    const auto [c, a] = angles(hz, q);
    set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + a, -2 * c, 1 - a);
}
void Biquad::setHighpass(float hz, float q) {
    const auto [c, a] = angles(hz, q);
    set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + a, -2 * c, 1 - a);
}
void Biquad::setBandpass(float hz, float q) {
    const auto [c, a] = angles(hz, q);
    set(a, 0, -a, 1 + a, -2 * c, 1 - a);
}

Biquad Biquad::lowpass(float hz, float q) {
    Biquad f;
    f.setLowpass(hz, q);
    return f;
}
Biquad Biquad::highpass(float hz, float q) {
    Biquad f;
    f.setHighpass(hz, q);
    return f;
}
Biquad Biquad::bandpass(float hz, float q) {
    Biquad f;
    f.setBandpass(hz, q);
    return f;
}

// --- Resonator -------------------------------------------------------------------------------

Resonator::Resonator(float hz, float decay60) {
    hz = std::clamp(hz, 10.0f, 0.45f * kSampleRate);
    const float r = std::exp(-kLn1000 / (std::max(decay60, 1e-4f) * kSampleRate));
    const float w = kTwoPi * hz / kSampleRate;
    // With the numerator 1 - z^-2 the impulse response is close to 2 r^n cos(n w): halving
    // the input makes its amplitude 1 whatever the pitch.
    gain_ = 0.5f;
    c1_ = 2 * r * std::cos(w);
    c2_ = r * r;
}

// --- Shapes ----------------------------------------------------------------------------------

float hann(float u) {
    if (u <= 0 || u >= 1) return 0;
    return 0.5f - 0.5f * std::cos(kTwoPi * u);
}

float smoothStep(float u) {
    u = std::clamp(u, 0.0f, 1.0f);
    return u * u * (3 - 2 * u);
}

float attackDecay(float t, float attack, float decay60) {
    if (t < 0) return 0;
    if (t < attack) return 0.5f - 0.5f * std::cos(kPi * t / attack);
    return std::exp(-kLn1000 * (t - attack) / decay60);
}

float Glide::at(float t) const {
    if (t >= seconds || seconds <= 0) return to;
    if (t <= 0) return from;
    return from * std::pow(to / from, t / seconds);
}

float softClip(float x, float drive) {
    if (drive <= 0.01f) return x;
    return std::tanh(drive * x) / std::tanh(drive);
}

void softClip(Track& track, float drive) {
    if (drive <= 0.01f) return;
    const float norm = 1.0f / std::tanh(drive);
    for (float& x : track.samples())
        x = norm * std::tanh(drive * x);
}

float LoopLfo::operator()(float t) const {
    if (cycles.empty()) return 1;
    float sum = 0;
    for (size_t i = 0; i < cycles.size(); ++i) {
        const float phase = i < phases.size() ? phases[i] : 0.0f;
        sum += std::sin(kTwoPi * (static_cast<float>(cycles[i]) * t / loopSeconds + phase));
    }
    return 0.5f + 0.5f * sum / static_cast<float>(cycles.size());
}

// --- Track -----------------------------------------------------------------------------------

Track::Track(double seconds, bool periodic)
    : data_(static_cast<size_t>(std::max(1, samplesFor(seconds))), 0.0f), periodic_(periodic) {}

void Track::add(long index, float v) {
    const long n = size();
    if (periodic_) {
        index %= n;
        if (index < 0) index += n;
    } else if (index < 0 || index >= n) {
        return;
    }
    data_[static_cast<size_t>(index)] += v;
}

void Track::mixIn(long start, std::span<const float> signal, float gain) {
    const long n = size();
    if (!periodic_) {
        for (size_t k = 0; k < signal.size(); ++k)
            add(start + static_cast<long>(k), gain * signal[k]);
        return;
    }
    long i = start % n;
    if (i < 0) i += n;
    for (float v : signal) {
        data_[static_cast<size_t>(i)] += gain * v;
        if (++i == n) i = 0;
    }
}

void Track::mixIn(const Track& other, float gain) {
    mixIn(0, other.samples(), gain);
}

void fillNoise(Track& track, Noise& rng, float gain) {
    for (float& x : track.samples())
        x = gain * rng.white();
}

std::vector<double> spreadEvenly(Noise& rng, int count, double span, float jitter) {
    std::vector<double> times;
    const double slot = span / std::max(count, 1);
    for (int k = 0; k < count; ++k)
        times.push_back(slot * (k + 0.5 + 0.5 * jitter * rng.white()));
    return times;
}

// --- Events ----------------------------------------------------------------------------------

void addModes(Track& track, double at, std::span<const Partial> partials, float amp, float phase,
              float attack) {
    float longest = 0;
    for (const auto& p : partials)
        longest = std::max(longest, p.decay60);
    std::vector<float> out(static_cast<size_t>(samplesFor(longest)), 0.0f);
    for (const auto& p : partials) {
        // A decaying phasor: one complex multiply a sample, exact for the clip's short span.
        const float r = std::exp(-kLn1000 / (p.decay60 * kSampleRate));
        const float w = kTwoPi * std::min(p.hz, 0.45f * kSampleRate) / kSampleRate;
        const float rc = r * std::cos(w), rs = r * std::sin(w);
        float c = std::cos(phase), s = std::sin(phase);
        const size_t n = static_cast<size_t>(samplesFor(p.decay60));
        for (size_t i = 0; i < n; ++i) {
            out[i] += p.gain * s;
            const float c2 = c * rc - s * rs;
            s = c * rs + s * rc;
            c = c2;
        }
    }
    const int na = samplesFor(attack);
    for (int i = 0; i < na && i < static_cast<int>(out.size()); ++i) {
        out[static_cast<size_t>(i)] *= 0.5f - 0.5f * std::cos(kPi * static_cast<float>(i) / na);
    }
    track.mixIn(sampleAt(at), out, amp);
}

void addBubble(Track& track, double at, const Bubble& b) {
    const int n = samplesFor(b.decay60);
    std::vector<float> out(static_cast<size_t>(n));
    const float fall = std::exp(-kLn1000 / (b.decay60 * kSampleRate));  // per sample
    float decay = 1;
    float phase = 0;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kSampleRate;
        const float hz = b.hz * (1.0f + b.rise * t / b.decay60);
        const float env = (t < b.attack ? t / b.attack : 1.0f) * decay;
        out[static_cast<size_t>(i)] = env * std::sin(phase);
        decay *= fall;
        phase += kTwoPi * std::min(hz, 0.45f * kSampleRate) / kSampleRate;
        if (phase > kTwoPi) phase -= kTwoPi;
    }
    track.mixIn(sampleAt(at), out, b.amp);
}

void addBubbleCloud(Track& track, Noise& rng, double start, double length, const BubbleCloud& c) {
    addBubbleCloud(track, rng, start, length, c, [](float) { return 1.0f; });
}

void addBoing(Track& track, double at, const Boing& b) {
    const int n = samplesFor(b.decay60);
    std::vector<float> out(static_cast<size_t>(n));
    const float k = kLn1000 / b.decay60;
    float phase = 0;
    float hz = b.pitch.from, level = 1;
    for (int i = 0; i < n; ++i) {
        if (i % kControlStep == 0) {
            // Pitch, level and wobble move slowly: update them at control rate.
            const float t = static_cast<float>(i) / kSampleRate;
            const float sway = std::sin(kTwoPi * b.swayHz * t);
            // The wobble settles as the ring dies: the pitch sway fades with the level.
            hz = b.pitch.at(t) * (1.0f + b.pitchSway * sway * std::exp(-0.5f * k * t));
            level = 1.0f - b.levelSway * (0.5f - 0.5f * std::cos(kTwoPi * b.swayHz * t));
        }
        // The envelope is per sample: its attack is only a few milliseconds.
        const float env = attackDecay(static_cast<float>(i) / kSampleRate, b.attack, b.decay60);
        out[static_cast<size_t>(i)] =
            env * level * (std::sin(phase) + b.harmonic2 * std::sin(2 * phase));
        phase += kTwoPi * hz / kSampleRate;
        if (phase > kTwoPi) phase -= kTwoPi;
    }
    track.mixIn(sampleAt(at), out, b.amp);
}

void addSquelch(Track& track, Noise& rng, double at, const Squelch& s) {
    const int n = samplesFor(s.length);
    if (n < 2) return;
    std::vector<float> out(static_cast<size_t>(n));
    const Glide centre{s.fromHz, s.toHz, s.length};
    Biquad band, band2;
    float norm = 1;
    constexpr int kRetune = 32;  // samples between coefficient updates of the sweep
    for (int i = 0; i < n; ++i) {
        if (i % kRetune == 0) {
            const float hz = centre.at(static_cast<float>(i) / kSampleRate);
            band.setBandpass(hz, s.q);
            band2.setBandpass(hz, s.q);
            // Two 0 dB band-passes in series have a noise bandwidth of pi/4 * hz/q, so white
            // noise of variance 1/3 leaves with an RMS of sqrt(pi * hz / (6 * q * fs)); undo
            // that so `amp` is the RMS at the peak of the swell.
            norm = std::sqrt(6.0f * s.q * kSampleRate / (kPi * hz));
        }
        const float u = static_cast<float>(i) / static_cast<float>(n - 1);
        const float p = std::clamp(s.peakAt, 0.05f, 0.95f);
        const float fall = smoothStep((1 - u) / (1 - p));
        const float env = u < p ? smoothStep(u / p) : fall * fall;
        out[static_cast<size_t>(i)] = env * norm * band2.process(band.process(rng.white()));
    }
    track.mixIn(sampleAt(at), out, s.amp);
}

void addCrackle(Track& track, Noise& rng, double at, const Crackle& c) {
    const int burst = std::max(1, samplesFor(c.burst));
    const int n = burst + samplesFor(c.decay60);
    std::vector<float> out(static_cast<size_t>(n));
    Resonator ring(c.hz, c.decay60);
    const float norm = 1.0f / std::sqrt(static_cast<float>(burst));
    for (int i = 0; i < n; ++i) {
        float x = 0;
        if (i < burst) x = norm * rng.white() * hann((static_cast<float>(i) + 0.5f) / burst) * 2.0f;
        out[static_cast<size_t>(i)] = ring.process(x);
    }
    track.mixIn(sampleAt(at), out, c.amp);
}

void addStickSlip(Track& track, Noise& rng, double at, const StickSlip& s) {
    float ring = 0;
    for (const auto& f : s.formants)
        ring = std::max(ring, f.decay60);
    const int n = samplesFor(s.length + ring);
    std::vector<float> slips(static_cast<size_t>(n), 0.0f);
    // Each slip is an impulse placed between two samples by linear weighting, so the rate
    // glides smoothly instead of snapping to whole samples.
    for (float t = 0; t < s.length;) {
        const float env = hann(t / s.length);
        const float a = env * (0.75f + 0.25f * rng.uniform());
        const float pos = t * kSampleRate;
        const auto i = static_cast<size_t>(pos);
        const float frac = pos - static_cast<float>(i);
        if (i + 1 < slips.size()) {
            slips[i] += a * (1 - frac);
            slips[i + 1] += a * frac;
        }
        t += (1.0f + s.jitter * rng.white()) / s.rate.at(t);
    }
    Biquad edge = Biquad::lowpass(s.edgeHz);
    for (float& x : slips)
        x = edge.process(x);
    std::vector<float> out(static_cast<size_t>(n), 0.0f);
    for (const auto& f : s.formants) {
        Resonator r(f.hz, f.decay60);
        for (int i = 0; i < n; ++i)
            out[static_cast<size_t>(i)] += f.gain * r.process(slips[static_cast<size_t>(i)]);
    }
    track.mixIn(sampleAt(at), out, s.amp);
}

// --- Finishing -------------------------------------------------------------------------------

void removeDc(Track& track) {
    auto& s = track.samples();
    if (track.periodic()) {
        double sum = 0;
        for (float x : s)
            sum += x;
        const auto mean = static_cast<float>(sum / static_cast<double>(s.size()));
        for (float& x : s)
            x -= mean;
    }
    // Every low bubble or thump that starts from rest leaves a small net push of air: many of
    // them add up to rumble that no speaker here plays and that eats headroom.
    applyFilter(track, Biquad::highpass(40.0f));
}

void smoothTop(Track& track) {
    // Butterworth pole pairs of a 4th-order low-pass.
    applyFilter(track, Biquad::lowpass(15000.0f, 0.5412f));
    applyFilter(track, Biquad::lowpass(15000.0f, 1.3066f));
}

void normalizePeak(Track& track, float peakDb) {
    float peak = 0;
    for (float x : track.samples())
        peak = std::max(peak, std::abs(x));
    if (peak <= 0) return;
    const float g = dbToGain(peakDb) / peak;
    for (float& x : track.samples())
        x *= g;
}

void fadeOut(Track& track, double seconds) {
    const int n = std::min(samplesFor(seconds), track.size());
    if (n < 2) {
        track[track.size() - 1] = 0;
        return;
    }
    const int first = track.size() - n;
    for (int k = 0; k < n; ++k) {
        track[first + k] *=
            0.5f + 0.5f * std::cos(kPi * static_cast<float>(k) / static_cast<float>(n - 1));
    }
    track[track.size() - 1] = 0;
}

void rotateToSteadySeam(Track& track) {
    auto& s = track.samples();
    const int n = track.size();
    const int w = samplesFor(0.02);
    if (!track.periodic() || n < 4 * w) return;

    // Energy of any span of the loop, wrapping, from prefix sums over two laps.
    std::vector<double> prefix(2 * static_cast<size_t>(n) + 1, 0.0);
    for (size_t i = 0; i < 2 * static_cast<size_t>(n); ++i) {
        const double x = s[i % static_cast<size_t>(n)];
        prefix[i + 1] = prefix[i] + x * x;
    }
    const double meanEnergy = prefix[static_cast<size_t>(n)] / n * w + 1e-12;
    auto energy = [&](int from) {  // `w` samples from `from` (0 <= from < 2n - w)
        return prefix[static_cast<size_t>(from + w)] - prefix[static_cast<size_t>(from)];
    };

    // Coarse search on a quarter-millisecond grid: equal energy either side, slightly
    // preferring calm spots.
    const int grid = samplesFor(0.00025);
    int best = 0;
    double bestScore = 1e300;
    for (int p = w; p < n + w; p += grid) {
        const double before = energy(p - w) + 1e-12 * meanEnergy;
        const double after = energy(p) + 1e-12 * meanEnergy;
        const double score =
            std::abs(std::log(after / before)) + 0.05 * (before + after) / meanEnergy;
        if (score < bestScore) {
            bestScore = score;
            best = p % n;
        }
    }

    // Fine placement within that grid step (too little to move the balance): the smallest
    // step, near zero.
    int seam = best;
    float seamScore = 1e30f;
    for (int d = -grid; d <= grid; ++d) {
        const int p = (best + d + n) % n;
        const float x = s[static_cast<size_t>(p)];
        const float step = std::abs(x - s[static_cast<size_t>((p + n - 1) % n)]);
        const float score = step + 0.25f * std::abs(x);
        if (score < seamScore) {
            seamScore = score;
            seam = p;
        }
    }
    std::rotate(s.begin(), s.begin() + seam, s.end());
}

void finishLoop(Track& track) {
    smoothTop(track);
    removeDc(track);
    rotateToSteadySeam(track);
    normalizePeak(track, kPeakDb);
    // A toy's loop sounds for as long as a finger works it, beside the ambient loops: no louder
    // than they are. The clip plays in both ears, which counts twice in the loudness.
    const float l = loudnessLufs(track.samples()) + 3.01f;
    if (l > kAmbientLufs) {
        const float g = dbToGain(kAmbientLufs - l);
        for (float& x : track.samples())
            x *= g;
    }
}

void finishOneShot(Track& track, double fadeSeconds) {
    removeDc(track);
    smoothTop(track);
    fadeOut(track, fadeSeconds);
    normalizePeak(track, kPeakDb);
}

engine::AudioClipRef toClip(std::string name, Track&& track) {
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = kSampleRate;
    clip->channels = 1;
    clip->samples = std::move(track.samples());
    return clip;
}

}  // namespace game::sounds::synth
