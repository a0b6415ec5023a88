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
    // A clip still being made (on a worker): while `samples` is empty it plays as silence and
    // keeps time over `pendingFrames` frames, so a loop that arrives late sounds from the very
    // place it would have reached had it been there from the start. Its owner fills it with
    // fillPendingClip, on the main thread between mixes: the one edit of a sounding clip that
    // is allowed.
    int pendingFrames = 0;

    bool pending() const { return samples.empty() && pendingFrames > 0; }
    int frames() const {
        if (pending()) return pendingFrames;
        return channels > 0 ? static_cast<int>(samples.size()) / channels : 0;
    }
    float seconds() const { return sampleRate > 0 ? static_cast<float>(frames()) / sampleRate : 0; }
};
using AudioClipRef = std::shared_ptr<const AudioClip>;

// Gives a pending clip its samples: exactly pendingFrames frames, else nothing changes and the
// result is false. Main thread, between mixes.
bool fillPendingClip(AudioClip& clip, std::vector<float>&& samples);

}  // namespace engine
