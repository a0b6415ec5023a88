#include "game/sound/ambient_loops.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "game/sound/synth.h"

namespace game::sounds {

using namespace synth;

namespace {

constexpr AmbientInfo kLoops[kAmbientCount] = {
    {"rain", "Rain", 24.0, 0.0f},      {"waves", "Ocean waves", 40.0, -0.6f},
    {"fire", "Campfire", 30.0, -0.5f}, {"wind", "Wind", 32.0, 0.0f},
    {"stream", "Stream", 24.0, 0.0f},  {"insects", "Night insects", 24.0, 0.0f},
    {"birds", "Birdsong", 32.0, 0.0f}, {"brown", "Brown noise", 20.0, 0.0f},
};

// Runs `step(i, x)` over every sample of a periodic track, first unheard over the loop's last
// quarter second, so that a filter whose settings follow the loop's time (and repeat with it)
// enters sample 0 in the state it leaves the last one.
template <class Step>
void around(Track& t, Step&& step) {
    auto& s = t.samples();
    const int n = t.size();
    const int runIn = std::min(n, samplesFor(kFilterRunIn));
    for (int i = n - runIn; i < n; ++i)
        (void)step(i, s[static_cast<size_t>(i)]);
    for (int i = 0; i < n; ++i)
        s[static_cast<size_t>(i)] = step(i, s[static_cast<size_t>(i)]);
}

// One-pole low-pass: the gentlest tilt, and (at a few Hz) the leaky integrator of brown noise.
struct OnePole {
    float a = 0, y = 0;
    explicit OnePole(float hz) : a(1.0f - std::exp(-kTwoPi * hz / kSampleRate)) {}
    float process(float x) { return y += a * (x - y); }
};

// A short noise burst through a resonator, written straight into the track: the tick of a
// drop, a twig snapping in a fire.
void tick(Track& t, Noise& rng, double at, float hz, float decay60, float amp,
          float burst = 0.0004f) {
    addCrackle(t, rng, at, {hz, decay60, amp, burst});
}

// A tone whose pitch follows `hz(u)` and level `env(u)` over `seconds` (u from 0 to 1), mixed
// in at `at`: the voice of a bird or an insect.
template <class Pitch, class Env>
void tone(Track& t, double at, double seconds, float amp, Pitch&& hz, Env&& env, float h2 = 0.0f) {
    const int n = samplesFor(seconds);
    if (n <= 0) return;
    std::vector<float> out(static_cast<size_t>(n));
    float phase = 0;
    for (int i = 0; i < n; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(n);
        out[static_cast<size_t>(i)] = env(u) * (std::sin(phase) + h2 * std::sin(2.0f * phase));
        phase += kTwoPi * std::min(hz(u), 0.45f * kSampleRate) / kSampleRate;
        if (phase > kTwoPi) phase -= kTwoPi;
    }
    t.mixIn(sampleAt(at), out, amp);
}

// A smooth bump for a note: quick rise, slower fall.
float noteEnv(float u, float rise = 0.15f) {
    return u < rise ? smoothStep(u / rise) : std::pow(1.0f - (u - rise) / (1.0f - rise), 1.5f);
}

// ------------------------------------------------------------------------------------ rain
// A steady shower: a bed of fine hiss, thousands of tiny ticks of drops on leaves and stone,
// fewer fat drops that plink into puddles, and the low wash of water on the ground. The
// density breathes a little, a few cycles per loop.
std::vector<float> rain(Noise& rng, double len) {
    Track t(len, true);
    Track bed(len, true);
    fillNoise(bed, rng, 1.0f);
    applyFilter(bed, Biquad::highpass(500.0f));
    applyFilter(bed, Biquad::lowpass(6500.0f));
    LoopLfo breathe{static_cast<float>(len), {2, 3, 7}, {0.1f, 0.6f, 0.3f}};
    shape(bed, [&](float s) { return 0.75f + 0.25f * breathe(s); });
    t.mixIn(bed, 0.07f);

    Track wash(len, true);
    fillNoise(wash, rng, 1.0f);
    applyFilter(wash, Biquad::lowpass(350.0f));
    applyFilter(wash, Biquad::lowpass(350.0f));
    t.mixIn(wash, 0.5f);

    for (double s = rng.poissonGap(700); s < len; s += rng.poissonGap(700)) {
        const float level =
            rng.logUniform(0.01f, 0.12f) * (0.6f + 0.4f * breathe(static_cast<float>(s)));
        tick(t, rng, s, rng.logUniform(1800, 8000), rng.uniform(0.002f, 0.006f), level);
    }
    // Nearer, heavier drops on broad leaves: lower, fewer, louder.
    for (double s = rng.poissonGap(60); s < len; s += rng.poissonGap(60))
        tick(t, rng, s, rng.logUniform(700, 2000), rng.uniform(0.004f, 0.012f),
             rng.logUniform(0.04f, 0.2f));
    for (double s = rng.poissonGap(5); s < len; s += rng.poissonGap(5))
        addBubble(t, s,
                  {rng.logUniform(700, 2200), rng.uniform(0.015f, 0.04f), rng.uniform(0.3f, 1.0f),
                   rng.logUniform(0.01f, 0.05f), 0.0005f});
    return std::move(t.samples());
}

// ----------------------------------------------------------------------------- ocean waves
// Waves of uneven size and spacing: each swells as a dark rumble, breaks with a bright roar, and
// draws back as a fizzing wash of small bubbles; under them the sea never quite falls silent.
std::vector<float> waves(Noise& rng, double len) {
    Track t(len, true);
    Track sea(len, true);
    fillNoise(sea, rng, 1.0f);
    applyFilter(sea, Biquad::lowpass(420.0f));
    t.mixIn(sea, 0.35f);

    // Three a take; the other take's three break on the other side, at their own times.
    const std::vector<double> breaks = spreadEvenly(rng, 3, len, 0.3f);
    for (double at : breaks) {
        const float size = rng.uniform(0.55f, 1.0f);
        const float rise = rng.uniform(2.5f, 4.0f), fall = rng.uniform(4.0f, 6.5f);
        // The wave sounds on until its wash has died away: past `fall` the fizz would still be
        // at a quarter of its peak, so the buffer runs a further `fall` and its last part
        // fades on a raised cosine to an exact zero, however loud the wash still is.
        const float length = rise + 2.0f * fall;
        const float fadeFrom = rise + 1.2f * fall;
        const int n = samplesFor(length);
        std::vector<float> out(static_cast<size_t>(n));
        Biquad body = Biquad::lowpass(300.0f);
        Biquad fizzHp = Biquad::highpass(2500.0f);
        for (int i = 0; i < n; ++i) {
            const float s = static_cast<float>(i) / kSampleRate;
            // Swell, break, draw back: level and brightness rise together.
            const float e =
                s < rise ? std::pow(s / rise, 2.0f) : std::exp(-2.2f * (s - rise) / fall);
            if (i % kControlStep == 0) body.setLowpass(250.0f + 2600.0f * e * e * size, 0.6f);
            const float x = rng.white();
            const float fizzEnv = s < rise ? 0.0f
                                           : std::exp(-1.3f * (s - rise) / fall) *
                                                 (1.0f - std::exp(-(s - rise) * 6.0f));
            const float tail =
                s < fadeFrom
                    ? 1.0f
                    : 0.5f + 0.5f * std::cos(kPi *
                                             std::min(1.0f, (s - fadeFrom) / (length - fadeFrom)));
            out[static_cast<size_t>(i)] =
                tail * (0.9f * e * body.process(x) + 0.12f * fizzEnv * fizzHp.process(rng.white()));
        }
        t.mixIn(sampleAt(at - rise), out, size);
        // The wash: a spray of tiny bubbles as the water runs back.
        const double from = at + 0.2;
        const double washLen = fall * 0.8;
        addBubbleCloud(t, rng, from, washLen,
                       {260, 2000, 6000, 0.004f, 0.012f, 0.3f, 1.0f, 0.002f, 0.012f, 0.4f},
                       [](float u) { return std::exp(-2.5f * u); });
    }
    return std::move(t.samples());
}

// -------------------------------------------------------------------------------- campfire
// Logs burning: a low breathing roar of the flames, a steady scatter of crackles that comes in
// little clusters, now and then a sharp pop of a knot, and the thin hiss of sap.
std::vector<float> fire(Noise& rng, double len) {
    Track t(len, true);
    Track roar(len, true);
    fillNoise(roar, rng, 1.0f);
    applyFilter(roar, Biquad::lowpass(260.0f));
    applyFilter(roar, Biquad::lowpass(600.0f));
    LoopLfo breathe{static_cast<float>(len), {5, 8, 13}, {0.0f, 0.35f, 0.7f}};
    shape(roar, [&](float s) { return 0.55f + 0.45f * breathe(s); });
    t.mixIn(roar, 1.2f);
    Track flame(len, true);
    fillNoise(flame, rng, 1.0f);
    applyFilter(flame, Biquad::bandpass(900.0f, 0.8f));
    shape(flame, [&](float s) { return 0.3f + 0.7f * breathe(s); });
    t.mixIn(flame, 0.05f);

    // Clusters of crackles: a cluster every so often, each a few quick cracks.
    for (double s = rng.poissonGap(3.5f); s < len; s += rng.poissonGap(3.5f)) {
        const int count = 1 + static_cast<int>(rng.uniform(0, 6));
        double at = s;
        for (int k = 0; k < count; ++k) {
            at += rng.uniform(0.004f, 0.06f);
            tick(t, rng, at, rng.logUniform(900, 5000), rng.uniform(0.002f, 0.012f),
                 rng.logUniform(0.04f, 0.3f), rng.uniform(0.0002f, 0.001f));
        }
    }
    // The background fizz of small embers.
    for (double s = rng.poissonGap(40); s < len; s += rng.poissonGap(40))
        tick(t, rng, s, rng.logUniform(2500, 9000), 0.002f, rng.logUniform(0.005f, 0.03f));
    // Pops of a knot giving way: low, woody.
    for (double s = rng.poissonGap(0.35f); s < len; s += rng.poissonGap(0.35f)) {
        const float hz = rng.logUniform(260, 700);
        const Partial wood[] = {
            {hz, 0.05f, 1.0f}, {hz * 2.3f, 0.03f, 0.5f}, {hz * 4.1f, 0.015f, 0.3f}};
        addModes(t, s, wood, rng.uniform(0.1f, 0.22f), kPi / 2);
        tick(t, rng, s, rng.logUniform(2000, 4000), 0.006f, 0.25f, 0.0008f);
    }
    // Sap hissing out of a log.
    for (double s = rng.poissonGap(0.12f); s < len; s += rng.poissonGap(0.12f)) {
        const double l = rng.uniform(0.4f, 1.2f);
        const int n = samplesFor(l);
        std::vector<float> out(static_cast<size_t>(n));
        Biquad bp = Biquad::bandpass(rng.uniform(3000, 5000), 4.0f);
        for (int i = 0; i < n; ++i)
            out[static_cast<size_t>(i)] = hann(static_cast<float>(i) / n) * bp.process(rng.white());
        t.mixIn(sampleAt(s), out, 0.05f);
    }
    return std::move(t.samples());
}

// ------------------------------------------------------------------------------------ wind
// Wind over open ground: a broad rush whose colour drifts, gusts that swell and die away at
// uneven times, and a faint whistle that rises and falls with the strongest of them.
std::vector<float> wind(Noise& rng, double len) {
    Track t(len, true);
    fillNoise(t, rng, 1.0f);
    const float L = static_cast<float>(len);
    LoopLfo gusts{L, {2, 3, 5, 9}, {0.1f, 0.45f, 0.8f, 0.25f}};
    LoopLfo colour{L, {1, 4}, {0.3f, 0.65f}};
    Noise whistleRng(rng.nextU32());
    Biquad body = Biquad::bandpass(400.0f, 0.9f);
    Biquad low = Biquad::lowpass(900.0f);
    Biquad whistle = Biquad::bandpass(800.0f, 18.0f);
    const int n = t.size();
    float g = 0, c = 0;
    around(t, [&](int i, float x) {
        if (i % kControlStep == 0) {
            const float s = static_cast<float>(i) / kSampleRate;
            g = gusts(s);
            g = g * g;
            c = colour(s);
            body.setBandpass(250.0f + 500.0f * c + 500.0f * g, 0.8f);
            whistle.setBandpass(650.0f + 500.0f * g + 150.0f * c, 18.0f);
        }
        (void)n;
        const float rush =
            body.process(x) * (0.25f + 0.9f * g) + 0.5f * low.process(x) * (0.4f + 0.6f * g);
        return rush + 0.35f * g * g * whistle.process(x);
    });
    return std::move(t.samples());
}

// ---------------------------------------------------------------------------------- stream
// A shallow brook over stones: a busy babble of small bubbles, deeper gurgles where the water
// drops, and the soft rush of the current under them.
std::vector<float> stream(Noise& rng, double len) {
    Track t(len, true);
    Track rush(len, true);
    fillNoise(rush, rng, 1.0f);
    applyFilter(rush, Biquad::bandpass(900.0f, 0.6f));
    applyFilter(rush, Biquad::lowpass(3000.0f));
    t.mixIn(rush, 0.18f);
    LoopLfo flow{static_cast<float>(len), {3, 5, 11}, {0.2f, 0.5f, 0.9f}};
    addBubbleCloud(t, rng, 0.0, len, {260, 450, 1800, 0.008f, 0.03f, 0.2f, 1.2f, 0.02f, 0.1f, 0.5f},
                   [&](float u) { return 0.6f + 0.4f * flow(u * static_cast<float>(len)); });
    addBubbleCloud(t, rng, 0.0, len, {14, 160, 420, 0.03f, 0.08f, 0.3f, 0.9f, 0.05f, 0.18f, 0.0f});
    return std::move(t.samples());
}

// ---------------------------------------------------------------------------- night insects
// A summer night: a few crickets each keeping its own pitch and beat, one nearer than the
// others, a raspy katydid farther off, over the faint hush of the night air.
std::vector<float> insects(Noise& rng, double len) {
    Track t(len, true);
    Track air(len, true);
    fillNoise(air, rng, 1.0f);
    applyFilter(air, Biquad::lowpass(500.0f));
    t.mixIn(air, 0.12f);

    for (int cricket = 0; cricket < 4; ++cricket) {
        const float hz = rng.uniform(3900, 5100);
        const float level = cricket == 0 ? 0.25f : rng.uniform(0.06f, 0.14f);
        const float pulseRate = rng.uniform(24, 34);    // pulses a second inside a chirp
        const float period = rng.uniform(0.45f, 0.9f);  // chirp to chirp
        for (double s = rng.uniform(0, period); s < len; s += period * rng.uniform(0.9f, 1.12f)) {
            if (rng.chance(0.06f)) continue;  // a pause now and then
            const int pulses = 3 + static_cast<int>(rng.uniform(0, 3));
            const float drift = rng.uniform(0.99f, 1.01f);
            for (int p = 0; p < pulses; ++p) {
                const double at = s + p / pulseRate;
                tone(
                    t, at, 0.6 / pulseRate, level * rng.uniform(0.8f, 1.0f),
                    [&](float u) { return hz * drift * (1.0f - 0.03f * u); },
                    [](float u) { return std::sin(kPi * u); }, 0.05f);
            }
        }
    }
    // The katydid: bursts of raspy ticks, farther away and softer.
    const float kHz = rng.uniform(6500, 8000);
    for (double s = rng.uniform(0.0f, 1.0f); s < len; s += rng.uniform(1.2f, 2.4f)) {
        // Each burst swells and fades over its ticks rather than stopping at full.
        const int ticks = 8 + static_cast<int>(rng.uniform(0, 10));
        for (int k = 0; k < ticks; ++k)
            tick(
                t, rng, s + k * 0.011, kHz * rng.uniform(0.95f, 1.05f), 0.004f,
                0.035f * std::sin(kPi * (static_cast<float>(k) + 0.5f) / static_cast<float>(ticks)),
                0.0006f);
    }
    return std::move(t.samples());
}

// -------------------------------------------------------------------------------- birdsong
// Morning in a wood: several birds, each with its own range and habits (quick chirps, trills,
// slow whistled slides, warbling phrases), near and far, over a soft rustle of leaves. Every
// phrase is drawn afresh, so no phrase comes twice in the loop.
std::vector<float> birds(Noise& rng, double len) {
    Track t(len, true);
    Track leaves(len, true);
    fillNoise(leaves, rng, 1.0f);
    applyFilter(leaves, Biquad::bandpass(2500.0f, 0.5f));
    LoopLfo rustle{static_cast<float>(len), {3, 7, 12}, {0.0f, 0.4f, 0.8f}};
    shape(leaves, [&](float s) { return 0.3f + 0.7f * rustle(s) * rustle(s); });
    t.mixIn(leaves, 0.035f);

    struct Bird {
        float lo, hi;  // pitch range
        int habit;     // 0 chirps, 1 trill, 2 whistle, 3 warble
        float level;
    };
    std::vector<Bird> flock;
    for (int b = 0; b < 6; ++b) {
        const float base = rng.logUniform(1800, 4200);
        flock.push_back({base, base * rng.uniform(1.3f, 1.8f), b % 4,
                         b < 2 ? rng.uniform(0.25f, 0.35f) : rng.uniform(0.08f, 0.18f)});
    }
    for (double s = rng.poissonGap(1.1f); s < len; s += rng.poissonGap(1.1f)) {
        const Bird& b =
            flock[static_cast<size_t>(rng.uniform(0, static_cast<float>(flock.size())))];
        double at = s;
        switch (b.habit) {
            case 0: {  // quick upward chirps
                const int n = 2 + static_cast<int>(rng.uniform(0, 5));
                for (int k = 0; k < n; ++k) {
                    const float f0 = rng.uniform(b.lo, b.hi * 0.8f),
                                f1 = f0 * rng.uniform(1.2f, 1.6f);
                    const double d = rng.uniform(0.04f, 0.08f);
                    tone(
                        t, at, d, b.level, [=](float u) { return f0 + (f1 - f0) * u; },
                        [](float u) { return noteEnv(u, 0.2f); }, 0.1f);
                    at += d + rng.uniform(0.05f, 0.14f);
                }
                break;
            }
            case 1: {  // a trill: quick repeated notes
                const int n = 8 + static_cast<int>(rng.uniform(0, 12));
                const float f = rng.uniform(b.lo, b.hi);
                const float rate = rng.uniform(16, 26);
                for (int k = 0; k < n; ++k) {
                    const float fk = f * (1.0f - 0.004f * k);
                    tone(
                        t, at + k / rate, 0.6 / rate,
                        b.level * (0.7f + 0.3f * std::sin(kPi * k / n)),
                        [=](float u) { return fk * (1.0f + 0.15f * (1.0f - u)); },
                        [](float u) { return noteEnv(u, 0.3f); });
                }
                break;
            }
            case 2: {  // whistled two-note slides
                const int n = 2 + static_cast<int>(rng.uniform(0, 3));
                const float hi = rng.uniform(b.lo, b.hi), lo = hi * rng.uniform(0.75f, 0.9f);
                for (int k = 0; k < n; ++k) {
                    const double d1 = rng.uniform(0.18f, 0.3f), d2 = rng.uniform(0.15f, 0.25f);
                    tone(
                        t, at, d1, b.level,
                        [=](float u) { return hi * (1.0f + 0.01f * std::sin(30.0f * u)); },
                        [](float u) { return noteEnv(u); });
                    tone(
                        t, at + d1 + 0.03, d2, b.level * 0.8f,
                        [=](float u) { return lo + (hi - lo) * 0.1f * (1.0f - u); },
                        [](float u) { return noteEnv(u); });
                    at += d1 + d2 + rng.uniform(0.12f, 0.3f);
                }
                break;
            }
            default: {  // a warbling phrase: a wandering melody of short gliding notes
                const int n = 5 + static_cast<int>(rng.uniform(0, 8));
                float f = rng.uniform(b.lo, b.hi);
                for (int k = 0; k < n; ++k) {
                    const float g = std::clamp(f * rng.uniform(0.8f, 1.25f), b.lo, b.hi * 1.2f);
                    const double d = rng.uniform(0.05f, 0.12f);
                    const float vib = rng.uniform(20, 45);
                    tone(
                        t, at, d, b.level,
                        [=](float u) {
                            return (f + (g - f) * u) * (1.0f + 0.04f * std::sin(vib * u));
                        },
                        [](float u) { return noteEnv(u, 0.25f); }, 0.08f);
                    f = g;
                    at += d + rng.uniform(0.01f, 0.05f);
                }
                break;
            }
        }
    }
    return std::move(t.samples());
}

// ----------------------------------------------------------------------------- brown noise
// Deep, soft brown noise: white noise through a leaky integrator (falling 6 dB an octave from
// 12 Hz on), a last gentle roll-off of the top.
std::vector<float> brown(Noise& rng, double len) {
    Track t(len, true);
    fillNoise(t, rng, 1.0f);
    applyFilter(t, OnePole(12.0f));
    applyFilter(t, OnePole(5000.0f));
    return std::move(t.samples());
}

// ----------------------------------------------------------------------------- mastering

// Stereo from two takes of the same scene, each with its own noise and its own events: the
// left channel is mostly take A, the right mostly take B, and each hears a little of the other.
// Independent noise then correlates by 2ab / (a^2 + b^2) = 0.5 between the channels (wide, yet
// a phone's single speaker, which plays their sum, loses only 1.25 dB of it), and every event
// of a take sits to its side of the field, never hard to one ear.
constexpr float kNear = 0.9659f, kFar = 0.2588f;  // cos and sin of 15 degrees

void finishTake(Track& t) {
    smoothTop(t);
    removeDc(t);
}

}  // namespace

const AmbientInfo& ambientInfo(int index) {
    if (index < 0 || index >= kAmbientCount)
        throw std::out_of_range("ambientInfo: index " + std::to_string(index) + " is outside 0.." +
                                std::to_string(kAmbientCount - 1));
    return kLoops[index];
}

std::vector<float> makeAmbientLoop(int index) {
    const AmbientInfo& info = ambientInfo(index);
    std::vector<float> (*const makers[kAmbientCount])(Noise&, double) = {
        rain, waves, fire, wind, stream, insects, birds, brown};
    Track a(info.seconds, true), b(info.seconds, true);
    Noise rngA(0xa3b1e700u + static_cast<uint64_t>(index));
    Noise rngB(0x5eb1e700u + static_cast<uint64_t>(index));
    a.samples() = makers[index](rngA, info.seconds);
    b.samples() = makers[index](rngB, info.seconds);
    finishTake(a);
    finishTake(b);
    const size_t n = a.samples().size();
    std::vector<float> out(2 * n);
    for (size_t i = 0; i < n; ++i) {
        const float x = a.samples()[i], y = b.samples()[i];
        out[2 * i] = kNear * x + kFar * y;
        out[2 * i + 1] = kFar * x + kNear * y;
    }
    // One gain for the pair, to the common loudness; no ceiling of its own: the master's
    // limiter is the one place where peaks are held.
    const float l = loudnessLufs(out, 2);
    if (l > -150.0f) {
        const float g = dbToGain(kAmbientLufs + info.trimDb - l);
        for (float& x : out)
            x *= g;
    }
    return out;
}

float loudnessLufs(std::span<const float> x, int channels) {
    if (channels < 1) return -200.0f;
    const size_t n = x.size() / static_cast<size_t>(channels);
    if (n == 0) return -200.0f;
    // Each channel's mean square adds (left and right weigh 1 each).
    std::vector<double> sq(n, 0.0);
    for (int ch = 0; ch < channels; ++ch) {
        // K-weighting at 48 kHz: the head's high shelf, then the revised low-frequency B curve.
        struct Section {
            double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
            double process(double v) {
                const double y = b0 * v + z1;
                z1 = b1 * v - a1 * y + z2;
                z2 = b2 * v - a2 * y;
                return y;
            }
        };
        Section shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
                      0.73248077421585};
        Section rlb{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
        const auto c = static_cast<size_t>(channels), off = static_cast<size_t>(ch);
        // The loop is played around once unheard so the filters enter it settled.
        const size_t runIn = std::min(n, static_cast<size_t>(kSampleRate));
        for (size_t i = n - runIn; i < n; ++i)
            (void)rlb.process(shelf.process(x[i * c + off]));
        for (size_t i = 0; i < n; ++i) {
            const double y = rlb.process(shelf.process(x[i * c + off]));
            sq[i] += y * y;
        }
    }
    // Blocks of 400 ms every 100 ms, around the loop.
    const size_t block = static_cast<size_t>(0.4 * kSampleRate), hop = block / 4;
    std::vector<double> prefix(n + 1, 0.0);
    for (size_t i = 0; i < n; ++i)
        prefix[i + 1] = prefix[i] + sq[i];
    auto sumAt = [&](size_t from) {  // `block` samples from `from`, wrapping
        double total = 0;
        size_t left = block;
        size_t i = from % n;
        while (left > 0) {
            const size_t k = std::min(left, n - i);
            total += prefix[i + k] - prefix[i];
            left -= k;
            i = 0;
        }
        return total / static_cast<double>(block);
    };
    std::vector<double> blocks;
    for (size_t s = 0; s < n; s += hop)
        blocks.push_back(sumAt(s));
    auto lufs = [](double z) { return -0.691 + 10.0 * std::log10(std::max(z, 1e-30)); };
    auto gatedMean = [&](double gate) {
        double sum = 0;
        size_t count = 0;
        for (double z : blocks)
            if (lufs(z) > gate) {
                sum += z;
                ++count;
            }
        return count ? sum / static_cast<double>(count) : 0.0;
    };
    const double absolute = gatedMean(-70.0);
    if (absolute <= 0.0) return -200.0f;
    const double relative = gatedMean(lufs(absolute) - 10.0);
    return static_cast<float>(lufs(relative > 0.0 ? relative : absolute));
}

}  // namespace game::sounds
