#pragma once
#include <cstdint>
#include <vector>

namespace engine {

class Engine;
class AudioSource;

// Sums every playing source into the stereo output at 48 kHz.
class AudioMixer {
  public:
    static constexpr int kSampleRate = 48000;
    explicit AudioMixer(Engine& engine) : engine_(engine) {}

    void add(AudioSource* s);
    void remove(AudioSource* s);
    // Mixes `frames` stereo frames (interleaved L R) of float output.
    void mix(float* out, int frames);
    // Same, as 16-bit PCM, clipped.
    void mix(int16_t* out, int frames);

    Engine& engine() { return engine_; }

  private:
    Engine& engine_;
    std::vector<AudioSource*> sources_;
    std::vector<float> scratch_;
};

}  // namespace engine
