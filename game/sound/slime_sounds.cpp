#include "game/sound/slime_sounds.h"

#include "game/prepared.h"

#include <stdexcept>
#include <string>

#include "game/sound/synth.h"

namespace game::sounds {

using namespace synth;

namespace {

// Every voice is a recipe of a few layers mixed into one track, then finished (DC, top end,
// seam, level). Loops are built on periodic tracks, so each layer wraps around the seam;
// their slow modulations use whole cycles per loop. Layer levels below are relative: the
// finished clip is scaled to its peak.

// --- Rubbery: stiff and elastic. Stick-slip creaks that tighten into squeaks, over a thin
// squelch and small tight wet clicks.

std::vector<Partial> rubberFormants(Noise& rng, float scale) {
    const float s = scale * rng.uniform(0.9f, 1.1f);
    return {{950 * s, 0.025f, 1.0f}, {2100 * s, 0.015f, 0.55f}, {3300 * s, 0.010f, 0.25f}};
}

Track rubberyLoop() {
    constexpr double kLoop = 2.0;
    Noise rng(0x5b1e0001);
    Track t(kLoop, true);
    for (double at : spreadEvenly(rng, 7, kLoop, 0.6f)) {
        StickSlip creak;
        creak.length = rng.uniform(0.14f, 0.3f);
        // Most creaks tighten as the finger drags (rate rising); some ease off.
        const float slow = rng.uniform(45, 90), fast = rng.uniform(220, 420);
        const bool tighten = rng.chance(0.7f);
        creak.rate = {tighten ? slow : fast, tighten ? fast : slow, creak.length};
        creak.jitter = rng.uniform(0.06f, 0.14f);
        creak.formants = rubberFormants(rng, 1.0f);
        creak.amp = rng.uniform(0.05f, 0.09f);
        addStickSlip(t, rng, at, creak);
    }
    for (double at : spreadEvenly(rng, 4, kLoop, 0.5f)) {
        addSquelch(t, rng, at, {rng.uniform(0.18f, 0.3f), 500, 1100, 2.0f, 0.03f, 0.4f});
    }
    // A faint drag of skin on rubber between the creaks, so the loop never drops to nothing.
    Track drag(kLoop, true);
    fillNoise(drag, rng, 1.0f);
    applyFilter(drag, Biquad::bandpass(1200, 1.2f));
    applyFilter(drag, Biquad::lowpass(3000, 0.7f));
    shape(drag, LoopLfo{static_cast<float>(kLoop), {7, 3}, {0.2f, 0.0f}});
    t.mixIn(drag, 0.02f);
    BubbleCloud clicks;
    clicks.rate = 14;
    clicks.loHz = 1200;
    clicks.hiHz = 2800;
    clicks.decayMin = 0.005f;
    clicks.decayMax = 0.012f;
    clicks.riseMin = 0.3f;
    clicks.riseMax = 0.6f;
    clicks.ampMin = 0.05f;
    clicks.ampMax = 0.12f;
    addBubbleCloud(t, rng, 0, kLoop, clicks);
    return t;
}

// Letting go of rubber: a quick rising squeak as it stretches, a snap, and an elastic thwop
// that falls in pitch as it springs back.
Track rubberyRelease() {
    Noise rng(0x5b1e0002);
    Track t(0.42, false);
    StickSlip squeak;
    squeak.length = 0.09f;
    squeak.rate = {260, 720, 0.09f};
    squeak.jitter = 0.05f;
    squeak.formants = rubberFormants(rng, 1.2f);
    squeak.amp = 0.07f;
    addStickSlip(t, rng, 0.0, squeak);
    addCrackle(t, rng, 0.085, {2600, 0.004f, 0.35f, 0.0002f});
    Boing thwop;
    thwop.pitch = {340, 170, 0.12f};
    thwop.decay60 = 0.3f;
    thwop.swayHz = 14;
    thwop.pitchSway = 0.03f;
    thwop.levelSway = 0.15f;
    thwop.harmonic2 = 0.35f;
    thwop.amp = 0.5f;
    thwop.attack = 0.002f;
    addBoing(t, 0.087, thwop);
    return t;
}

// --- Runny: soft and liquid. Clusters of gurgling bubbles, sloshing squelches on a low wet
// bed, and now and then a bright drip.

BubbleCloud gurgle() {
    BubbleCloud c;
    c.rate = 90;
    c.loHz = 250;
    c.hiHz = 1100;
    c.decayMin = 0.015f;
    c.decayMax = 0.045f;
    c.riseMin = 0.3f;
    c.riseMax = 1.2f;
    c.ampMin = 0.08f;
    c.ampMax = 0.25f;
    return c;
}

void addDrip(Track& t, Noise& rng, double at, float amp) {
    addBubble(t, at,
              {rng.uniform(1400, 2200), rng.uniform(0.05f, 0.08f), rng.uniform(0.8f, 1.2f), amp,
               0.0005f});
}

Track runnyLoop() {
    constexpr double kLoop = 2.4;
    Noise rng(0x5b1e0003);
    Track t(kLoop, true);

    Track bed(kLoop, true);
    fillNoise(bed, rng, 1.0f);
    applyFilter(bed, Biquad::lowpass(700, 0.7f));
    applyFilter(bed, Biquad::bandpass(320, 0.8f));
    applyFilter(bed, Biquad::highpass(120, 0.7f));  // no rumble below the slosh
    shape(bed, LoopLfo{static_cast<float>(kLoop), {2, 5}, {0.1f, 0.6f}});
    t.mixIn(bed, 0.12f);

    for (double at : spreadEvenly(rng, 6, kLoop, 0.6f)) {
        const double len = rng.uniform(0.25f, 0.45f);
        addBubbleCloud(t, rng, at, len, gurgle(), [](float u) { return hann(u); });
    }
    BubbleCloud sparse = gurgle();
    sparse.rate = 15;
    sparse.loHz = 300;
    sparse.hiHz = 900;
    sparse.ampMax = 0.12f;
    addBubbleCloud(t, rng, 0, kLoop, sparse);
    for (double at : spreadEvenly(rng, 4, kLoop, 0.5f)) {
        addSquelch(t, rng, at, {rng.uniform(0.2f, 0.35f), 300, 700, 1.5f, 0.05f, 0.35f});
    }
    for (double at : spreadEvenly(rng, 3, kLoop, 0.5f))
        addDrip(t, rng, at, 0.22f);
    return t;
}

// Letting go of runny slime: a wet slap with a low thump, a gurgle that settles, two drips.
Track runnyRelease() {
    Noise rng(0x5b1e0004);
    Track t(0.7, false);
    addSquelch(t, rng, 0.0, {0.07f, 1800, 900, 0.8f, 0.3f, 0.08f});
    const Partial thump[] = {{110, 0.12f, 1.0f}, {220, 0.06f, 0.5f}};
    addModes(t, 0.0, thump, 0.45f, 0.0f, 0.002f);
    addBubbleCloud(t, rng, 0.03, 0.32, gurgle(), [](float u) { return (1 - u) * (1 - u); });
    addDrip(t, rng, 0.34, 0.3f);
    addDrip(t, rng, 0.5, 0.2f);
    return t;
}

// --- Jelly: bouncy. Low boings that wobble as the jelly shakes, a gelatinous squelch, and
// round mid-pitched blorps.

Track jellyLoop() {
    constexpr double kLoop = 2.0;
    Noise rng(0x5b1e0005);
    Track t(kLoop, true);

    Track low(kLoop, true);
    for (double at : spreadEvenly(rng, 5, kLoop, 0.6f)) {
        Boing wobble;
        // Low enough to feel bouncy, high enough (with its strong second harmonic) to carry
        // on a phone's small speaker, which gives little below 300 Hz.
        const float hz = rng.uniform(170, 230);
        wobble.pitch = {hz, hz * 0.9f, 0.3f};
        wobble.decay60 = rng.uniform(0.45f, 0.6f);
        wobble.swayHz = rng.uniform(6, 8);
        wobble.pitchSway = 0.04f;
        wobble.levelSway = 0.5f;
        wobble.harmonic2 = 0.5f;
        wobble.amp = rng.uniform(0.14f, 0.24f);
        wobble.attack = 0.01f;
        addBoing(low, at, wobble);
    }
    // Only the low layer is warmed: its harmonics stay far below the top of the band.
    softClip(low, 1.5f);
    t.mixIn(low, 1.0f);

    for (double at : spreadEvenly(rng, 6, kLoop, 0.6f)) {
        addSquelch(t, rng, at, {rng.uniform(0.12f, 0.2f), 500, 900, 2.5f, 0.1f, 0.3f});
    }
    Track gel(kLoop, true);
    fillNoise(gel, rng, 1.0f);
    applyFilter(gel, Biquad::lowpass(800, 0.7f));
    applyFilter(gel, Biquad::highpass(200, 0.7f));
    shape(gel, LoopLfo{static_cast<float>(kLoop), {5, 3}, {0.0f, 0.25f}});
    t.mixIn(gel, 0.04f);
    BubbleCloud blorps;
    blorps.rate = 24;
    blorps.loHz = 350;
    blorps.hiHz = 900;
    blorps.decayMin = 0.02f;
    blorps.decayMax = 0.04f;
    blorps.riseMin = 0.3f;
    blorps.riseMax = 0.7f;
    blorps.ampMin = 0.06f;
    blorps.ampMax = 0.16f;
    addBubbleCloud(t, rng, 0, kLoop, blorps);
    return t;
}

// Letting go of jelly: a big boing that drops in pitch and wobbles out, on a wet bloop.
Track jellyRelease() {
    Noise rng(0x5b1e0006);
    Track t(0.8, false);
    Boing boing;
    boing.pitch = {330, 190, 0.35f};
    boing.decay60 = 0.7f;
    boing.swayHz = 9;
    boing.pitchSway = 0.06f;
    boing.levelSway = 0.3f;
    boing.harmonic2 = 0.45f;
    boing.amp = 0.7f;
    boing.attack = 0.003f;
    addBoing(t, 0.0, boing);
    softClip(t, 1.2f);
    addBubble(t, 0.0, {420, 0.06f, 0.8f, 0.3f, 0.001f});
    addSquelch(t, rng, 0.0, {0.08f, 700, 400, 2.0f, 0.08f, 0.2f});
    return t;
}

// --- Putty: thick and dense. A muffled field of sticky crackles that swells with each
// stretch, low tacky thocks and a heavy squelch, all behind a low-pass.

Crackle stickyCrackle(Noise& rng) {
    const float u = rng.uniform();
    return {rng.logUniform(500, 1600), rng.uniform(0.003f, 0.008f), 0.04f + 0.2f * u * u * u,
            0.0005f};
}

Track puttyLoop() {
    constexpr double kLoop = 2.6;
    Noise rng(0x5b1e0007);
    Track t(kLoop, true);

    const LoopLfo stretch{static_cast<float>(kLoop), {3, 7}, {0.0f, 0.3f}};
    constexpr float kRate = 260;
    for (double at = rng.poissonGap(kRate); at < kLoop; at += rng.poissonGap(kRate)) {
        if (rng.uniform() < 0.15f + 0.85f * stretch(static_cast<float>(at)))
            addCrackle(t, rng, at, stickyCrackle(rng));
    }
    BubbleCloud tacks;
    tacks.rate = 10;
    tacks.loHz = 160;
    tacks.hiHz = 380;
    tacks.decayMin = 0.015f;
    tacks.decayMax = 0.03f;
    tacks.riseMin = 0.1f;
    tacks.riseMax = 0.3f;
    tacks.ampMin = 0.1f;
    tacks.ampMax = 0.2f;
    addBubbleCloud(t, rng, 0, kLoop, tacks);

    Track bed(kLoop, true);
    fillNoise(bed, rng, 1.0f);
    applyFilter(bed, Biquad::lowpass(350, 0.7f));
    applyFilter(bed, Biquad::lowpass(350, 0.7f));
    applyFilter(bed, Biquad::highpass(140, 0.7f));  // thick, not rumbling
    shape(bed, stretch);
    t.mixIn(bed, 0.25f);
    for (double at : spreadEvenly(rng, 5, kLoop, 0.5f)) {
        addSquelch(t, rng, at, {rng.uniform(0.25f, 0.4f), 250, 500, 1.5f, 0.06f, 0.5f});
    }
    applyFilter(t, Biquad::lowpass(2000, 0.7f));
    applyFilter(t, Biquad::lowpass(2000, 0.7f));
    return t;
}

// Pulling off putty: it unsticks from the fingers with a soft tack, strands tear faster and
// faster as it stretches, then a dull tock as it lets go, and a few last strands.
Track puttyRelease() {
    Noise rng(0x5b1e0008);
    Track t(0.6, false);
    addBubble(t, 0.0, {210, 0.04f, 0.3f, 0.3f, 0.002f});
    addCrackle(t, rng, 0.004, {900, 0.006f, 0.25f, 0.0005f});
    constexpr float kRate = 400;
    constexpr double kPull = 0.34;
    for (double at = rng.poissonGap(kRate); at < kPull; at += rng.poissonGap(kRate)) {
        const float u = static_cast<float>(at / kPull);
        if (rng.uniform() >= 0.2f + 0.8f * std::pow(u, 1.5f)) continue;
        Crackle c = stickyCrackle(rng);
        c.hz = rng.logUniform(600, 2000);
        c.amp *= 0.5f + u;
        addCrackle(t, rng, at, c);
    }
    addSquelch(t, rng, 0.0, {0.33f, 300, 900, 2.0f, 0.06f, 0.85f});
    const Partial tock[] = {{230, 0.08f, 1.0f}, {560, 0.04f, 0.4f}};
    addModes(t, kPull, tock, 0.5f, 0.0f, 0.001f);
    addBubble(t, kPull, {300, 0.05f, 0.6f, 0.3f, 0.001f});
    for (double at : spreadEvenly(rng, 4, 0.1, 0.8f)) {
        Crackle c = stickyCrackle(rng);
        c.amp *= 0.5f;
        addCrackle(t, rng, kPull + 0.02 + at, c);
    }
    applyFilter(t, Biquad::lowpass(2500, 0.7f));
    return t;
}

// --- Crunchy: glitter and foam beads. Bursts of crisp little crackles, a fine fizz between
// them, on a wet bed of small bubbles and squelches.

Crackle crispCrackle(Noise& rng, float loud) {
    const float u = rng.uniform();
    return {rng.logUniform(2500, 7000), rng.uniform(0.0015f, 0.004f),
            loud * (0.06f + 0.12f * u * u), 0.0002f};
}

Track crunchyLoop() {
    constexpr double kLoop = 2.0;
    Noise rng(0x5b1e0009);
    Track t(kLoop, true);

    Track crackles(kLoop, true);
    for (double at : spreadEvenly(rng, 8, kLoop, 0.6f)) {
        const double len = rng.uniform(0.08f, 0.2f);
        constexpr float kRate = 700;
        for (double d = rng.poissonGap(kRate); d < len; d += rng.poissonGap(kRate)) {
            if (rng.uniform() < hann(static_cast<float>(d / len)))
                addCrackle(crackles, rng, at + d, crispCrackle(rng, 1.0f));
        }
    }
    constexpr float kFizz = 60;
    for (double at = rng.poissonGap(kFizz); at < kLoop; at += rng.poissonGap(kFizz)) {
        addCrackle(crackles, rng, at, crispCrackle(rng, 0.25f));
    }
    // Soften the very top so the crunch stays crisp rather than sharp.
    applyFilter(crackles, Biquad::lowpass(9000, 0.7f));
    t.mixIn(crackles, 1.0f);

    BubbleCloud wet;
    wet.rate = 35;
    wet.loHz = 700;
    wet.hiHz = 1800;
    wet.decayMin = 0.008f;
    wet.decayMax = 0.02f;
    wet.ampMin = 0.04f;
    wet.ampMax = 0.1f;
    addBubbleCloud(t, rng, 0, kLoop, wet);
    for (double at : spreadEvenly(rng, 4, kLoop, 0.5f)) {
        addSquelch(t, rng, at, {rng.uniform(0.15f, 0.25f), 600, 1200, 2.0f, 0.04f, 0.4f});
    }
    Track bed(kLoop, true);
    fillNoise(bed, rng, 1.0f);
    applyFilter(bed, Biquad::lowpass(900, 0.7f));
    applyFilter(bed, Biquad::highpass(200, 0.7f));
    shape(bed, LoopLfo{static_cast<float>(kLoop), {4, 9}, {0.0f, 0.5f}});
    t.mixIn(bed, 0.06f);
    return t;
}

// Letting go of a crunchy slime: a last crunch that thins out, a wet pop, a few bubbles.
Track crunchyRelease() {
    Noise rng(0x5b1e000a);
    Track t(0.5, false);
    constexpr float kRate = 900;
    constexpr double kCrunch = 0.18;
    for (double at = rng.poissonGap(kRate); at < kCrunch; at += rng.poissonGap(kRate)) {
        if (rng.uniform() < std::pow(1.0f - static_cast<float>(at / kCrunch), 1.5f))
            addCrackle(t, rng, at, crispCrackle(rng, 1.0f));
    }
    applyFilter(t, Biquad::lowpass(9000, 0.7f));
    addBubble(t, 0.02, {900, 0.05f, 0.7f, 0.35f, 0.0005f});
    addSquelch(t, rng, 0.0, {0.1f, 1000, 600, 2.0f, 0.08f, 0.2f});
    BubbleCloud tail;
    tail.rate = 30;
    tail.loHz = 700;
    tail.hiHz = 1600;
    tail.ampMin = 0.03f;
    tail.ampMax = 0.08f;
    addBubbleCloud(t, rng, 0.1, 0.25, tail, [](float u) { return 1 - u; });
    return t;
}

// --- Fluffy: cloud and butter. A soft airy hush that swells with each press, breathy
// squishes, the faintest foam fizz and a few muffled bubbles.

Track fluffyLoop() {
    constexpr double kLoop = 2.4;
    Noise rng(0x5b1e000b);
    Track t(kLoop, true);

    Track air(kLoop, true);
    fillNoise(air, rng, 1.0f);
    applyFilter(air, Biquad::lowpass(2600, 0.7f));
    applyFilter(air, Biquad::highpass(250, 0.7f));
    const LoopLfo presses{static_cast<float>(kLoop), {3, 5}, {0.0f, 0.4f}};
    shape(air, [&](float s) {
        const float p = presses(s);
        return 0.25f + 0.75f * p * p;
    });
    t.mixIn(air, 0.1f);

    for (double at : spreadEvenly(rng, 6, kLoop, 0.5f)) {
        addSquelch(t, rng, at, {rng.uniform(0.25f, 0.4f), 800, 1600, 0.9f, 0.1f, 0.4f});
    }
    Track fizz(kLoop, true);
    constexpr float kFizz = 80;
    for (double at = rng.poissonGap(kFizz); at < kLoop; at += rng.poissonGap(kFizz)) {
        addCrackle(fizz, rng, at,
                   {rng.logUniform(2000, 5000), rng.uniform(0.002f, 0.004f),
                    rng.uniform(0.01f, 0.03f), 0.0003f});
    }
    applyFilter(fizz, Biquad::lowpass(6000, 0.7f));
    t.mixIn(fizz, 1.0f);
    BubbleCloud soft;
    soft.rate = 8;
    soft.loHz = 500;
    soft.hiHz = 900;
    soft.decayMin = 0.015f;
    soft.decayMax = 0.03f;
    soft.ampMin = 0.03f;
    soft.ampMax = 0.06f;
    addBubbleCloud(t, rng, 0, kLoop, soft);
    return t;
}

// Letting go of a fluffy slime: a soft puff of air that darkens as it fades, a gentle thup.
Track fluffyRelease() {
    Noise rng(0x5b1e000c);
    Track t(0.45, false);
    addSquelch(t, rng, 0.0, {0.3f, 2500, 600, 0.6f, 0.3f, 0.12f});
    const Partial thup[] = {{110, 0.12f, 1.0f}};
    addModes(t, 0.0, thup, 0.25f, 0.0f, 0.008f);
    for (double at = rng.poissonGap(60); at < 0.2; at += rng.poissonGap(60)) {
        addCrackle(t, rng, at,
                   {rng.logUniform(2000, 5000), 0.003f, 0.02f * (1 - static_cast<float>(at / 0.2)),
                    0.0003f});
    }
    applyFilter(t, Biquad::lowpass(6000, 0.7f));
    return t;
}

struct Recipe {
    Track (*loop)();
    Track (*release)();
    double releaseFade;  // seconds of fade at the end of the release
};

Recipe recipeFor(SlimeVoice voice) {
    switch (voice) {
        case SlimeVoice::Rubbery:
            return {rubberyLoop, rubberyRelease, 0.04};
        case SlimeVoice::Runny:
            return {runnyLoop, runnyRelease, 0.05};
        case SlimeVoice::Jelly:
            return {jellyLoop, jellyRelease, 0.08};
        case SlimeVoice::Putty:
            return {puttyLoop, puttyRelease, 0.05};
        case SlimeVoice::Crunchy:
            return {crunchyLoop, crunchyRelease, 0.05};
        case SlimeVoice::Fluffy:
            return {fluffyLoop, fluffyRelease, 0.06};
    }
    throw std::invalid_argument("unknown slime voice " + std::to_string(static_cast<int>(voice)));
}

}  // namespace

const char* slimeVoiceName(SlimeVoice voice) {
    switch (voice) {
        case SlimeVoice::Rubbery:
            return "rubbery";
        case SlimeVoice::Runny:
            return "runny";
        case SlimeVoice::Jelly:
            return "jelly";
        case SlimeVoice::Putty:
            return "putty";
        case SlimeVoice::Crunchy:
            return "crunchy";
        case SlimeVoice::Fluffy:
            return "fluffy";
    }
    throw std::invalid_argument("unknown slime voice " + std::to_string(static_cast<int>(voice)));
}

namespace {

game::Prepared<SlimeSounds> gSlime[kSlimeVoices.size()];
game::Prepared<engine::AudioClipRef> gGrain, gLanding;

SlimeSounds synthSlimeSounds(SlimeVoice voice) {
    const Recipe recipe = recipeFor(voice);
    const std::string name = std::string("slime_") + slimeVoiceName(voice);

    Track loop = recipe.loop();
    finishLoop(loop);
    Track release = recipe.release();
    finishOneShot(release, recipe.releaseFade);
    return {toClip(name + "_loop", std::move(loop)), toClip(name + "_release", std::move(release))};
}

engine::AudioClipRef synthSquishGrain();
engine::AudioClipRef synthMarbleLanding();

}  // namespace

void startSlimeSynthesis(SlimeVoice first) {
    for (size_t k = 0; k < kSlimeVoices.size(); ++k)
        if (kSlimeVoices[k] == first)
            gSlime[k].start([voice = first] { return synthSlimeSounds(voice); });
    gGrain.start(synthSquishGrain);
    gLanding.start(synthMarbleLanding);
}

void startSlimeVoices() {
    for (size_t k = 0; k < kSlimeVoices.size(); ++k)
        if (!gSlime[k].started())
            gSlime[k].start([voice = kSlimeVoices[k]] { return synthSlimeSounds(voice); },
                            game::Needed::Later);
}

SlimeSounds makeSlimeSounds(SlimeVoice voice) {
    for (size_t k = 0; k < kSlimeVoices.size(); ++k)
        if (kSlimeVoices[k] == voice)
            return gSlime[k].take([voice] { return synthSlimeSounds(voice); });
    return synthSlimeSounds(voice);  // not a voice: throws as the recipe does
}

engine::AudioClipRef makeSquishGrain() {
    return gGrain.take(synthSquishGrain);
}

engine::AudioClipRef makeMarbleLanding() {
    return gLanding.take(synthMarbleLanding);
}

namespace {

engine::AudioClipRef synthSquishGrain() {
    constexpr double kLoop = 2.0;
    Noise rng(0x6a1a0001);
    Track t(kLoop, true);
    // Many small bubbles squeezed out of the slime, thinning and thickening a few times a loop.
    const LoopLfo swell{static_cast<float>(kLoop), {3, 5}, {0.1f, 0.6f}};
    BubbleCloud cloud;
    cloud.rate = 260;
    cloud.loHz = 350;
    cloud.hiHz = 2400;
    cloud.decayMin = 0.006f;
    cloud.decayMax = 0.025f;
    cloud.riseMin = 0.3f;
    cloud.riseMax = 1.2f;
    cloud.ampMin = 0.04f;
    cloud.ampMax = 0.16f;
    addBubbleCloud(t, rng, 0.0, kLoop, cloud,
                   [&](float u) { return 0.45f + 0.55f * swell(u * static_cast<float>(kLoop)); });
    // Squelches of trapped air pushed through, spread so none bunch up.
    for (double at : spreadEvenly(rng, 9, kLoop, 0.6f)) {
        Squelch q;
        q.length = rng.uniform(0.08f, 0.18f);
        q.fromHz = rng.uniform(500, 900);
        q.toHz = rng.uniform(1100, 1900);
        q.q = rng.uniform(2.5f, 4.0f);
        q.amp = rng.uniform(0.08f, 0.14f);
        addSquelch(t, rng, at, q);
    }
    // Sticky crackle where the surface tears from the finger.
    constexpr float kTicks = 90;
    for (double at = rng.poissonGap(kTicks); at < kLoop; at += rng.poissonGap(kTicks))
        addCrackle(t, rng, at,
                   {rng.logUniform(1200, 4200), rng.uniform(0.002f, 0.005f),
                    rng.uniform(0.03f, 0.09f), 0.0003f});
    finishLoop(t);
    return toClip("slime_grain", std::move(t));
}

engine::AudioClipRef synthMarbleLanding() {
    Noise rng(0x3a4b0001);
    Track t(0.35, false);
    const Partial thud[] = {{120, 0.09f, 1.0f}, {230, 0.05f, 0.4f}};
    addModes(t, 0.0, thud, 0.45f, 0.0f, 0.004f);
    const Partial glass[] = {{2900, 0.03f, 1.0f}, {4700, 0.02f, 0.5f}, {7100, 0.012f, 0.25f}};
    addModes(t, 0.0008, glass, 0.12f, kPi / 2);
    addSquelch(t, rng, 0.01, {0.14f, 700, 350, 2.5f, 0.12f, 0.2f});
    addBubble(t, 0.05, {620, 0.05f, 0.6f, 0.15f, 0.001f});
    finishOneShot(t, 0.06);
    return toClip("marble_landing", std::move(t));
}

}  // namespace

}  // namespace game::sounds
