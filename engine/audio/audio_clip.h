#pragma once
#include <memory>
#include <string>
#include <vector>

namespace engine {

// PCM sound, interleaved float samples in [-1, 1].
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
