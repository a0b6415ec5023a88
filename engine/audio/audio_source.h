#pragma once
#include "engine/audio/audio_clip.h"
#include "engine/audio/voice.h"
#include "engine/scene/component.h"

namespace engine {

class AudioMixer;

// Plays one clip into the engine's mixer. Any number of callers may share a source: Play()
// always starts the clip from its beginning, and a restart of a playing source fades the old
// sound out over a few milliseconds under the new one instead of cutting it. Stop() fades out
// the same way. Deactivating the object (or disabling the component) stops the source; a
// playOnAwake source starts each time it is enabled.
//
// The clip that sounds is the one `clip` held at the last Play(): assigning another clip takes
// effect at the next Play(), so a source never reads a clip that was let go.
//
// Trace: a "play" on every Play() that starts a clip, a "stop" when a playing source stops (by
// Stop(), by deactivation, or at the end of a one-shot clip, seen by the mixer); stopping a
// silent source traces nothing. A "volume" when a live source's volume changes (values set
// while building a scene, before Awake, are the scene's own and not traced).
class AudioSource : public Behaviour<AudioSource> {
  public:
    static constexpr const char* kTypeName = "AudioSource";

    AudioClipRef clip;
    bool loop = false;  // read while playing: turning it off lets the clip run to its end
    bool playOnAwake = false;
    // Variety for sounds heard again and again (pops, clicks): each Play() picks a speed up to
    // `randomPitch` either side of `pitch` (0.06: about a semitone) and a level up to
    // `randomVolume` below the source's volume, from the mixer's own generator, so the game's
    // random sequence is not disturbed.
    float randomPitch = 0.0f;
    float randomVolume = 0.0f;

    AudioSource() = default;
    // Settings only: a copy of a playing source is silent until played.
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    // Starts `clip` from its first frame. Without a clip, or on a source that is not active and
    // enabled, nothing plays (and a sound already playing stops).
    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }
    // Linear gain, 0 to 1; values outside are clamped, NaN is refused with a log line. The
    // change ramps over the next mixed block.
    float volume() const { return volume_; }
    void setVolume(float v);
    // Playback speed, 0.25 to 4 (the pitch follows): read afresh by every mixed block, so a
    // sound can follow a finger. A NaN is refused.
    float pitch() const { return pitch_; }
    void setPitch(float p);
    // A level on top of the volume, 0 to 1, for the game's own shaping of a sound (the volume
    // stays the player's setting). Ramped like the volume; not traced.
    float level() const { return level_; }
    void setLevel(float l);
    // The clip that is sounding, or null.
    const AudioClip* playingClip() const { return voice_.clip; }

    static void describeMethods(MethodTable& m);
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // For the mixer: adds this source's next `frames` stereo frames into `out`. When a one-shot
    // clip ends here the source stops, and its "stop" is traced by traceEnd() after the mix.
    void mixInto(float* out, int frames, int outputRate);
    void traceEnd();

  private:
    friend class AudioMixer;
    void registerWithMixer();
    void leaveMixer();
    // Hands the sounding voice to the mixer to fade out; traces nothing.
    void releaseVoice();

    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    float level_ = 1.0f;
    float playGain_ = 1.0f;  // this play's level from randomVolume
    double playRate_ = 1.0;  // this play's speed from randomPitch
    bool playing_ = false;
    bool awake_ = false;
    Voice voice_;                  // the sound of the last Play(), while it plays
    AudioClipRef endedClip_;       // a one-shot that ended in the last mix, until traced
    AudioMixer* mixer_ = nullptr;  // set while registered; the engine's, never owned
};

}  // namespace engine
