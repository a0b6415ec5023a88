#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

namespace platform {

// Feeds the audio device from the main thread: after each frame, the mixer's samples for that
// frame's time are queued (SDL_QueueAudio), 48 kHz stereo 16-bit. The frame driver mixes
// whether or not a device is open, so sounds start and end the same either way.
class AudioQueue {
  public:
    ~AudioQueue() { close(); }
    // False (with the reason) when no device can be opened.
    bool open(int sampleRate, std::string* why);
    void close();
    bool isOpen() const { return device_ != 0; }

    // Queues one block of the frame's sound (the frame driver mixes it, `frames` stereo
    // frames). A queue already longer than `limitSeconds` (after a stall) drops the block
    // instead of letting the delay between touch and sound grow.
    void queue(const int16_t* samples, int frames, double limitSeconds);

  private:
    SDL_AudioDeviceID device_ = 0;
    int rate_ = 48000;
};

}  // namespace platform
