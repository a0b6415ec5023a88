#pragma once
#include <memory>
#include <string>
#include <vector>

namespace engine {

// PCM sound, interleaved float samples in [-1, 1]. Mono or stereo at any rate; the mixer
// resamples to its own. Sources share clips through AudioClipRef, and a sounding clip is read
// in place: hazard, a clip must not be edited while any source or fading tail holds it.
struct AudioClip {
    std::string name;
    int sampleRate = 48000;
    int channels = 1;
    std::vector<float> samples;

    int frames() const { return channels > 0 ? static_cast<int>(samples.size()) / channels : 0; }
    float seconds() const { return sampleRate > 0 ? static_cast<float>(frames()) / sampleRate : 0; }
};
using AudioClipRef = std::shared_ptr<const AudioClip>;

}  // namespace engine
