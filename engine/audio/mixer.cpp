#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"

namespace engine {

namespace {
// The 16-bit output is mixed through a float chunk of this many frames (a 60 Hz frame is 800),
// so a long request never needs a bigger buffer.
constexpr int kChunkFrames = 2048;
}  // namespace

AudioMixer::AudioMixer(Engine& engine)
    : engine_(engine), scratch_(static_cast<size_t>(kChunkFrames) * kChannels) {
    sources_.reserve(64);
}

AudioMixer::~AudioMixer() {
    for (AudioSource* s : sources_)
        s->mixer_ = nullptr;
}

void AudioMixer::add(AudioSource* s) {
    if (!s || std::find(sources_.begin(), sources_.end(), s) != sources_.end()) return;
    sources_.push_back(s);
    s->mixer_ = this;
}

void AudioMixer::remove(AudioSource* s) {
    if (!s) return;
    std::erase(sources_, s);
    if (s->mixer_ == this) s->mixer_ = nullptr;
}

void AudioMixer::fadeOut(Voice& v, bool loop) {
    if (!v.active()) return;
    if (v.fresh) {
        v.clear();
        return;
    }
    Voice* slot = nullptr;
    for (Voice& t : tails_)
        if (!t.active()) {
            slot = &t;
            break;
        }
    if (!slot) {
        // All busy: cut the one with the least left to fade; it is the nearest to silence.
        slot = &tails_[0];
        for (Voice& t : tails_)
            if (t.gain * static_cast<float>(t.fadeLeft) <
                slot->gain * static_cast<float>(slot->fadeLeft))
                slot = &t;
    }
    *slot = std::move(v);
    v.clear();
    slot->fadeLeft = kFadeFrames;
    slot->loop = loop;
}

int AudioMixer::tailsSounding() const {
    return static_cast<int>(
        std::count_if(tails_.begin(), tails_.end(), [](const Voice& t) { return t.active(); }));
}

void AudioMixer::setLimiter(bool on) {
    if (on && !limiterOn_) limiter_.reset();
    limiterOn_ = on;
}

float AudioMixer::shape(float x) {
    const float a = std::fabs(x);
    if (a <= kKnee) return x;
    if (std::isnan(x)) return 0.0f;
    // tanh has slope 1 at 0, so the curve leaves the straight line without a kink.
    constexpr float room = 1.0f - kKnee;
    const float y = std::min(1.0f, kKnee + room * std::tanh((a - kKnee) / room));
    return std::copysign(y, x);
}

void AudioMixer::render(float* out, int frames) {
    const size_t n = static_cast<size_t>(frames) * kChannels;
    std::fill(out, out + n, 0.0f);
    // Index loop: nothing below calls game code, but keep the pattern that survives a change.
    for (size_t i = 0; i < sources_.size(); ++i) {
        AudioSource* s = sources_[i];
        s->mixInto(out, frames, kSampleRate);
        if (s->endedClip_) endsPending_ = true;
    }
    for (Voice& t : tails_) {
        if (!t.active()) continue;
        const int k = std::min(frames, t.fadeLeft);
        const bool more = renderVoice(t, out, k, kSampleRate, t.loop, 0.0f, t.fadeLeft);
        t.fadeLeft -= k;
        if (!more || t.fadeLeft <= 0) t.clear();
    }
    if (limiterOn_) {
        limiter_.process(out, frames);
        framesMixed_ += frames;
        return;
    }
    // Most blocks stay under the knee: find out with a loop that vectorises, shape only then.
    bool over = false;
    for (size_t i = 0; i < n; ++i)
        over |= !(std::fabs(out[i]) <= kKnee);  // NaN counts
    if (over)
        for (size_t i = 0; i < n; ++i)
            out[i] = shape(out[i]);
    framesMixed_ += frames;
}

void AudioMixer::traceEnds() {
    if (!endsPending_) return;
    endsPending_ = false;
    for (size_t i = 0; i < sources_.size(); ++i)
        sources_[i]->traceEnd();
}

void AudioMixer::mix(float* out, int frames) {
    if (frames <= 0) return;
    render(out, frames);
    traceEnds();
}

void AudioMixer::mix(int16_t* out, int frames) {
    for (int done = 0; done < frames;) {
        const int k = std::min(frames - done, kChunkFrames);
        render(scratch_.data(), k);
        int16_t* o = out + static_cast<size_t>(done) * kChannels;
        // Round half away from zero; the shaped sum is within [-1, 1], so no overflow.
        for (size_t i = 0; i < static_cast<size_t>(k) * kChannels; ++i) {
            const float x = scratch_[i] * 32767.0f;
            o[i] = static_cast<int16_t>(x + (x < 0.0f ? -0.5f : 0.5f));
        }
        done += k;
    }
    traceEnds();
}

}  // namespace engine
