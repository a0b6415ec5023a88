#include "game/sound/toy_sounds.h"

#include <stdexcept>
#include <string>

#include "game/prepared.h"
#include "game/sound/synth.h"

namespace game::sounds {

using namespace synth;

namespace {

void checkVariant(const char* what, int variant, int count) {
    if (variant < 0 || variant >= count) {
        throw std::out_of_range(std::string(what) + ": variant " + std::to_string(variant) +
                                " is outside 0.." + std::to_string(count - 1));
    }
}

// What makes one pop differ from its siblings.
struct PopFlavour {
    float pitch;   // scales every resonance
    float length;  // seconds
    float snap;    // level of the sharp edge against the body
};

}  // namespace

// A cell of bubble wrap: the film tears with a sharp broadband edge, the trapped air leaves
// as a low pressure kick and a short hiss, and the stiff film rings for a few milliseconds.
engine::AudioClipRef synthWrapPop(int variant) {
    checkVariant("makeWrapPop", variant, kWrapPopVariants);
    static constexpr PopFlavour kFlavours[kWrapPopVariants] = {{1.00f, 0.10f, 1.00f},
                                                               {0.86f, 0.12f, 0.85f},
                                                               {1.14f, 0.085f, 1.15f},
                                                               {0.94f, 0.11f, 0.95f}};
    const PopFlavour f = kFlavours[variant];
    Noise rng(0x7a0f0000u + static_cast<uint64_t>(variant));
    Track t(f.length, false);
    // Rings and hiss scale with the variant's length; the edge stays sharp.
    const float ring = f.length / 0.1f;

    addCrackle(t, rng, 0.0, {3200 * f.pitch, 0.003f, 0.9f * f.snap, 0.00015f});
    addCrackle(t, rng, 0.0, {5600 * f.pitch, 0.002f, 0.5f * f.snap, 0.00015f});
    const Partial film[] = {{1350 * f.pitch, 0.035f * ring, 1.0f},
                            {2750 * f.pitch, 0.02f * ring, 0.5f},
                            {4300 * f.pitch, 0.012f * ring, 0.3f}};
    addModes(t, 0.0002, film, 0.35f, kPi / 2);
    const Partial kick[] = {{210 * f.pitch, 0.03f * ring, 1.0f}};
    addModes(t, 0.0, kick, 0.3f);
    addSquelch(t, rng, 0.0, {0.05f * ring, 2500 * f.pitch, 1500 * f.pitch, 0.8f, 0.12f, 0.05f});

    finishOneShot(t, 0.015);
    return toClip("wrap_pop_" + std::to_string(variant), std::move(t));
}

// A soap bubble: almost nothing there, so almost no body: a tiny tick as the film breaks, a
// faint high pip of the film snapping back, and a breath of air. Kept above 500 Hz.
engine::AudioClipRef synthBubblePop(int variant) {
    checkVariant("makeBubblePop", variant, kBubblePopVariants);
    static constexpr PopFlavour kFlavours[kBubblePopVariants] = {
        {1.0f, 0.1f, 1.0f}, {1.2f, 0.085f, 0.8f}, {0.85f, 0.12f, 1.2f}};
    const PopFlavour f = kFlavours[variant];
    Noise rng(0xb0bb0000u + static_cast<uint64_t>(variant));
    Track t(f.length, false);

    addCrackle(t, rng, 0.0, {6000 * f.pitch, 0.0015f, 0.25f * f.snap, 0.0001f});
    addBubble(t, 0.0005, {2600 * f.pitch, 0.03f, 0.6f, 0.35f, 0.0003f});
    addSquelch(t, rng, 0.0, {0.05f * f.length / 0.14f, 5000, 2500, 0.7f, 0.05f, 0.08f});
    applyFilter(t, Biquad::highpass(500, 0.7f));

    finishOneShot(t, 0.02);
    return toClip("bubble_pop_" + std::to_string(variant), std::move(t));
}

// Cutting soap: the blade's friction hiss wavers as it catches, crumbs break off in crisp
// crackles, the blade chatters now and then, and the firm block gives a few low crunches.
engine::AudioClipRef synthSoapScrape() {
    constexpr double kLoop = 0.9;
    Noise rng(0x50a90001);
    Track t(kLoop, true);

    Track hiss(kLoop, true);
    fillNoise(hiss, rng, 1.0f);
    applyFilter(hiss, Biquad::bandpass(3200, 0.9f));
    applyFilter(hiss, Biquad::lowpass(7000, 0.7f));
    // The blade catches and frees itself 10 to 25 times a second; squaring deepens the dips.
    const LoopLfo catches{static_cast<float>(kLoop), {9, 14, 23}, {0.0f, 0.3f, 0.7f}};
    shape(hiss, [&](float s) {
        const float c = catches(s);
        return c * c;
    });
    t.mixIn(hiss, 0.3f);

    constexpr float kCrumbs = 350;
    for (double at = rng.poissonGap(kCrumbs); at < kLoop; at += rng.poissonGap(kCrumbs)) {
        const float u = rng.uniform();
        addCrackle(t, rng, at,
                   {rng.logUniform(1800, 6500), rng.uniform(0.0015f, 0.004f),
                    0.03f + 0.15f * u * u * u, 0.0002f});
    }
    for (double at : spreadEvenly(rng, 3, kLoop, 0.5f)) {
        StickSlip chatter;
        chatter.length = rng.uniform(0.06f, 0.12f);
        chatter.rate = {rng.uniform(40, 55), rng.uniform(55, 70), chatter.length};
        chatter.jitter = 0.15f;
        chatter.formants = {{1800, 0.006f, 1.0f}, {3600, 0.004f, 0.6f}};
        chatter.amp = 0.15f;
        addStickSlip(t, rng, at, chatter);
    }
    constexpr float kCrunch = 30;
    for (double at = rng.poissonGap(kCrunch); at < kLoop; at += rng.poissonGap(kCrunch)) {
        addCrackle(t, rng, at,
                   {rng.logUniform(500, 1000), 0.005f, rng.uniform(0.05f, 0.1f), 0.0005f});
    }

    finishLoop(t);
    return toClip("soap_scrape", std::move(t));
}

engine::AudioClipRef synthSoapCarve() {
    constexpr double kLoop = 1.6;
    Noise rng(0x50a90002);
    Track t(kLoop, true);
    // The rasp: noise in two bands, the wax's body low and the edge's hiss high, breathing
    // gently as the blade's pressure wavers (whole cycles per loop, so the seam holds).
    Track body(kLoop, true);
    fillNoise(body, rng, 1.0f);
    applyFilter(body, Biquad::bandpass(1400, 0.8f));
    const LoopLfo waver{static_cast<float>(kLoop), {3, 7, 11}, {0.0f, 0.4f, 0.75f}};
    shape(body, [&](float s) { return 0.65f + 0.35f * waver(s); });
    t.mixIn(body, 0.35f);
    Track edge(kLoop, true);
    fillNoise(edge, rng, 1.0f);
    applyFilter(edge, Biquad::bandpass(4200, 1.1f));
    applyFilter(edge, Biquad::lowpass(8000, 0.7f));
    shape(edge, [&](float s) { return 0.6f + 0.4f * waver(s + 0.2f); });
    t.mixIn(edge, 0.18f);
    // The crumble: many tiny breaks of soap under the blade.
    constexpr float kCrumbs = 220;
    for (double at = rng.poissonGap(kCrumbs); at < kLoop; at += rng.poissonGap(kCrumbs)) {
        const float u = rng.uniform();
        addCrackle(t, rng, at,
                   {rng.logUniform(1500, 5000), rng.uniform(0.002f, 0.005f), 0.02f + 0.08f * u * u,
                    0.0002f});
    }
    finishLoop(t);
    return toClip("soap_carve", std::move(t));
}

namespace {

game::Prepared<engine::AudioClipRef> gWrap[kWrapPopVariants], gBubble[kBubblePopVariants], gScrape,
    gCarve;

}  // namespace

void startToySynthesis() {
    for (int v = 0; v < kWrapPopVariants; ++v)
        gWrap[v].start([v] { return synthWrapPop(v); });
    for (int v = 0; v < kBubblePopVariants; ++v)
        gBubble[v].start([v] { return synthBubblePop(v); });
    gScrape.start(synthSoapScrape);
    gCarve.start(synthSoapCarve);
}

engine::AudioClipRef makeWrapPop(int variant) {
    if (variant < 0 || variant >= kWrapPopVariants) return synthWrapPop(variant);  // throws
    return gWrap[variant].take([variant] { return synthWrapPop(variant); });
}

engine::AudioClipRef makeBubblePop(int variant) {
    if (variant < 0 || variant >= kBubblePopVariants) return synthBubblePop(variant);  // throws
    return gBubble[variant].take([variant] { return synthBubblePop(variant); });
}

engine::AudioClipRef makeSoapScrape() {
    return gScrape.take(synthSoapScrape);
}

engine::AudioClipRef makeSoapCarve() {
    return gCarve.take(synthSoapCarve);
}

}  // namespace game::sounds
