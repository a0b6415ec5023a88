#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/mixer.h"
#include "engine/scene/engine.h"

namespace engine {

AudioSource::AudioSource(const AudioSource& other)
    : Behaviour<AudioSource>(other),
      clip(other.clip),
      loop(other.loop),
      playOnAwake(other.playOnAwake),
      volume_(other.volume_) {}

AudioSource::~AudioSource() {
    // Normally OnDestroy has already left the mixer; this covers a source destroyed before it
    // ever woke (an object dropped while its scene was still being built).
    if (mixer_) {
        releaseVoice();
        leaveMixer();
    }
}

void AudioSource::describeMethods(MethodTable& m) {
    m.add("Play", &AudioSource::Play);
    m.add("Stop", &AudioSource::Stop);
}

void AudioSource::registerWithMixer() {
    if (!mixer_) engine().audio().add(this);
}

void AudioSource::leaveMixer() {
    if (mixer_) mixer_->remove(this);
}

void AudioSource::releaseVoice() {
    if (mixer_)
        mixer_->fadeOut(voice_, loop);
    else
        voice_.clear();
}

void AudioSource::Play() {
    // id() is 0 until the source is attached to an object.
    if (id() == 0) return;
    if (!isActiveAndEnabled()) {
        engine().log("AudioSource " + object().path() +
                     ": Play() on an inactive source is ignored");
        return;
    }
    if (!clip || !playableClip(*clip)) {
        if (clip && clip->frames() > 0)
            engine().log("AudioSource " + object().path() + ": clip \"" + clip->name +
                         "\" cannot play (" + std::to_string(clip->channels) + " channels at " +
                         std::to_string(clip->sampleRate) + " Hz; mono or stereo only)");
        Stop();
        return;
    }
    registerWithMixer();
    // A restart: the old sound fades out under the new one.
    if (playing_) releaseVoice();
    voice_.start(clip);
    playing_ = true;
    if (engine().tracing()) engine().trace().audio(object().path(), true, clip->name);
}

void AudioSource::Stop() {
    if (!playing_) return;
    AudioClipRef was = voice_.hold;
    releaseVoice();
    playing_ = false;
    if (engine().tracing())
        engine().trace().audio(object().path(), false, was ? was->name : std::string());
}

void AudioSource::setVolume(float v) {
    if (std::isnan(v)) {
        if (id() != 0)
            engine().log("AudioSource " + object().path() + ": volume NaN refused, keeps " +
                         formatFloat(volume_));
        return;
    }
    v = std::clamp(v, 0.0f, 1.0f);
    if (v == volume_) return;
    volume_ = v;
    if (awake_ && engine().tracing()) engine().trace().volume(object().path(), v);
}

void AudioSource::Awake() {
    awake_ = true;
    registerWithMixer();
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Stop();
    leaveMixer();
}

void AudioSource::mixInto(float* out, int frames, int outputRate) {
    if (!playing_) return;
    if (!renderVoice(voice_, out, frames, outputRate, loop, volume_, frames)) {
        endedClip_ = std::move(voice_.hold);
        voice_.clear();
        playing_ = false;
    }
}

void AudioSource::traceEnd() {
    if (!endedClip_) return;
    AudioClipRef c = std::move(endedClip_);
    endedClip_.reset();
    if (engine().tracing()) engine().trace().audio(object().path(), false, c->name);
}

}  // namespace engine
