#include "engine/audio/voice.h"

namespace engine {

namespace {

// One loop per channel layout and rate case, so the common case (a clip at the mixer's rate)
// is a plain copy with a gain and no interpolation.
template <int C, bool SameRate>
bool renderSpan(Voice& v, float* out, int frames, double step, bool loop, float g0, float dg,
                int ramp, float target) {
    const float* data = v.clip->samples.data();
    const auto n = static_cast<uint64_t>(v.clip->frames());
    // Position in 32.32 fixed point: exact stepping for the common rates, and a rounding
    // drift of under a frame per day of sound for the others.
    constexpr double kOne = 4294967296.0;
    constexpr uint64_t kFracMask = 0xFFFFFFFFu;
    uint64_t pos = static_cast<uint64_t>(v.frame) << 32 | static_cast<uint64_t>(v.frac * kOne);
    const auto inc = SameRate ? uint64_t{1} << 32 : static_cast<uint64_t>(step * kOne + 0.5);
    float g = v.gain;
    for (int k = 0; k < frames; ++k) {
        // The ramp lands exactly on the target, so a steady volume is applied bit-exactly.
        g = k + 1 >= ramp ? target : g0 + dg * static_cast<float>(k + 1);
        const uint64_t f = pos >> 32;
        const float* a = data + f * C;
        float l;
        float r;
        if constexpr (SameRate) {
            l = a[0];
            r = a[C - 1];
        } else {
            // The next frame of a loop is its first; past the end of a one-shot, silence.
            const float* b = f + 1 < n ? a + C : (loop ? data : nullptr);
            const float t = static_cast<float>(pos & kFracMask) * (1.0f / 4294967296.0f);
            const float bl = b ? b[0] : 0.0f;
            const float br = b ? b[C - 1] : 0.0f;
            l = a[0] + (bl - a[0]) * t;
            r = a[C - 1] + (br - a[C - 1]) * t;
        }
        out[2 * k] += l * g;
        out[2 * k + 1] += r * g;
        pos += inc;
        if ((pos >> 32) >= n) {
            if (!loop) {
                v.frame = static_cast<int64_t>(n);
                v.frac = 0.0;
                v.gain = g;
                return false;
            }
            pos = ((pos >> 32) % n) << 32 | (pos & kFracMask);
        }
    }
    v.frame = static_cast<int64_t>(pos >> 32);
    v.frac = static_cast<double>(pos & kFracMask) / kOne;
    v.gain = g;
    return true;
}

}  // namespace

bool playableClip(const AudioClip& clip) {
    return (clip.channels == 1 || clip.channels == 2) && clip.sampleRate > 0 && clip.frames() > 0;
}

bool renderVoice(Voice& v, float* out, int frames, int outputRate, bool loop, float targetGain,
                 int rampFrames) {
    if (!v.clip || frames <= 0) return v.clip != nullptr;
    // Hazard: a clip edited while it sounds could leave the position past its end.
    if (!playableClip(*v.clip) || v.frame >= v.clip->frames()) return false;
    float g0 = v.fresh ? targetGain : v.gain;
    int ramp = v.fresh || g0 == targetGain ? 0 : rampFrames;
    float dg = ramp > 0 ? (targetGain - g0) / static_cast<float>(ramp) : 0.0f;
    v.gain = g0;
    v.fresh = false;
    const bool same = v.clip->sampleRate == outputRate && v.rate == 1.0;
    const double step =
        static_cast<double>(v.clip->sampleRate) * v.rate / static_cast<double>(outputRate);
    if (v.clip->channels == 1)
        return same ? renderSpan<1, true>(v, out, frames, step, loop, g0, dg, ramp, targetGain)
                    : renderSpan<1, false>(v, out, frames, step, loop, g0, dg, ramp, targetGain);
    return same ? renderSpan<2, true>(v, out, frames, step, loop, g0, dg, ramp, targetGain)
                : renderSpan<2, false>(v, out, frames, step, loop, g0, dg, ramp, targetGain);
}

}  // namespace engine
