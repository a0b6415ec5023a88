// Placeholder bodies until the mixer lands.
#include "engine/audio/audio_source.h"
#include "engine/audio/mixer.h"
#include "engine/scene/engine.h"

namespace engine {
void AudioSource::Play() {
    playing_ = true;
    position_ = 0;
}
void AudioSource::Stop() {
    playing_ = false;
}
void AudioSource::setVolume(float v) {
    volume_ = v;
}
void AudioSource::Awake() {
    engine().audio().add(this);
}
void AudioSource::OnDisable() {
    Stop();
}
void AudioSource::OnDestroy() {
    engine().audio().remove(this);
}
void AudioSource::mixInto(float*, int, int) {}
void AudioMixer::add(AudioSource* s) {
    sources_.push_back(s);
}
void AudioMixer::remove(AudioSource* s) {
    // Erases each matching entry, and a source that isn't in the list leaves it unchanged.
    std::erase(sources_, s);
}
// Writes silence to both samples of each stereo frame, so 800 frames set 1600 values and nothing
// left in the caller's buffer is heard. It overwrites and does not add.
void AudioMixer::mix(float* out, int frames) {
    for (int i = 0; i < frames * 2; ++i)
        out[i] = 0;
}
void AudioMixer::mix(int16_t* out, int frames) {
    for (int i = 0; i < frames * 2; ++i)
        out[i] = 0;
}
}  // namespace engine
