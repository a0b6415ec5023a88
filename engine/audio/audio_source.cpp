/*
 * Plays one clip at a time as a voice that the mixer renders through mixInto. Play joins the mixer
 * before it touches the voice, and a voice cut short by Stop or a restart is handed to the mixer
 * to fade out. A clip that runs out is noticed inside mixInto, which just sets the clip aside;
 * traceEnd later writes the end to the trace. Disabling and destroying both go through Stop, and
 * destroying then leaves the mixer.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/mixer.h"
#include "engine/scene/engine.h"

namespace engine {

// The voice, the playing flag and the mixer link are not taken over: a copy registers itself in
// its own Awake or Play.
AudioSource::AudioSource(const AudioSource& other)
    : Behaviour<AudioSource>(other),
      clip(other.clip),
      loop(other.loop),
      playOnAwake(other.playOnAwake),
      randomPitch(other.randomPitch),
      randomVolume(other.randomVolume),
      volume_(other.volume_),
      pitch_(other.pitch_),
      level_(other.level_) {}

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

// Without a mixer there is nothing to render a fade, so the voice is simply cleared.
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
    // Must come first: releaseVoice needs the mixer to fade the old sound, and the variation below
    // reads mixer_ unchecked.
    registerWithMixer();
    // A restart: the old sound fades out under the new one.
    if (playing_) releaseVoice();
    voice_.start(clip);
    playRate_ = 1.0;
    playGain_ = 1.0f;
    if (randomPitch > 0.0f || randomVolume > 0.0f) {
        Random& r = mixer_->variation();
        // A randomPitch of 0.1 gives a rate from 0.9 to 1.1. The gain is only ever lowered: a
        // randomVolume of 0.3 gives 0.7 to 1.
        playRate_ = 1.0 + static_cast<double>(r.range(-randomPitch, randomPitch));
        playGain_ = 1.0f - r.range(0.0f, std::clamp(randomVolume, 0.0f, 1.0f));
    }
    voice_.rate = playRate_ * static_cast<double>(pitch_);
    playing_ = true;
    if (engine().tracing()) engine().trace().audio(object().path(), true, clip->name);
}

void AudioSource::Stop() {
    if (!playing_) return;
    // Held here because releaseVoice may clear the voice, while the trace below still needs the
    // clip's name.
    AudioClipRef was = voice_.hold;
    releaseVoice();
    playing_ = false;
    if (engine().tracing())
        engine().trace().audio(object().path(), false, was ? was->name : std::string());
}

void AudioSource::setVolume(float v) {
    // Tested first because clamp lets NaN through: its comparisons with NaN are all false.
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

void AudioSource::setPitch(float p) {
    if (std::isnan(p)) {
        if (id() != 0) engine().log("AudioSource " + object().path() + ": pitch NaN refused");
        return;
    }
    pitch_ = std::clamp(p, 0.25f, 4.0f);
}

void AudioSource::setLevel(float l) {
    if (std::isnan(l)) return;
    level_ = std::clamp(l, 0.0f, 1.0f);
}

void AudioSource::Awake() {
    awake_ = true;
    registerWithMixer();
}

// Runs on each enable, so playOnAwake starts the clip again whenever the source is switched back
// on.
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
    // Worked out again for each mix, so that setPitch reaches a sound already playing.
    voice_.rate = playRate_ * static_cast<double>(pitch_);
    if (!renderVoice(voice_, out, frames, outputRate, loop, volume_ * level_ * playGain_, frames)) {
        endedClip_ = std::move(voice_.hold);
        voice_.clear();
        playing_ = false;
    }
}

void AudioSource::traceEnd() {
    if (!endedClip_) return;
    // Taken out of the member so that each end is traced once, and held until its name is written.
    AudioClipRef c = std::move(endedClip_);
    endedClip_.reset();
    if (engine().tracing()) engine().trace().audio(object().path(), false, c->name);
}

}  // namespace engine
