#pragma once
#include "engine/audio/audio_clip.h"
#include "engine/scene/component.h"

namespace engine {

// Plays one clip into the engine's mixer. Play() restarts from the beginning.
class AudioSource : public Behaviour<AudioSource> {
  public:
    static constexpr const char* kTypeName = "AudioSource";

    AudioClipRef clip;
    bool loop = false;
    bool playOnAwake = false;

    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }
    float volume() const { return volume_; }
    void setVolume(float v);

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

    // For the mixer: adds this source's next `frames` stereo frames into `out`.
    void mixInto(float* out, int frames, int outputRate);

  private:
    float volume_ = 1.0f;
    bool playing_ = false;
    double position_ = 0.0;  // in clip frames
};

}  // namespace engine
