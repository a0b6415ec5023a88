#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

namespace engine {
class AudioMixer;
}

namespace platform {

// Feeds the audio device from the main thread: after each frame, the mixer's samples for that
// frame's time are queued (SDL_QueueAudio), 48 kHz stereo 16-bit. The mixer runs whether or not
// a device is open, so sounds start and end the same either way.
class AudioQueue {
  public:
    ~AudioQueue() { close(); }
    // False (with the reason) when no device can be opened.
    bool open(int sampleRate, std::string* why);
    void close();
    bool isOpen() const { return device_ != 0; }

    // Mixes `seconds` of sound (the fractions of a sample carried to the next frame) and queues
    // it. A queue already longer than kMaxLatency (after a stall) drops the block instead of
    // letting the delay between touch and sound grow.
    void queueFrame(engine::AudioMixer& mixer, float seconds);
    // Sample frames the last call mixed, for tests and statistics.
    int lastFrames() const { return lastFrames_; }

    static constexpr double kMaxLatency = 0.12;  // seconds

  private:
    SDL_AudioDeviceID device_ = 0;
    int rate_ = 48000;
    double carry_ = 0.0;
    int lastFrames_ = 0;
    std::vector<int16_t> buffer_;
};

}  // namespace platform
