#include "platform/desktop/audio_queue.h"

namespace platform {

bool AudioQueue::open(int sampleRate, std::string* why) {
    close();
    rate_ = sampleRate;
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (why) *why = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = nullptr;  // queued from the main thread
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts if the device differs, so the mixer's format holds.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        if (why) *why = SDL_GetError();
        return false;
    }
    // Two frames of silence ahead, so that a late frame does not starve the device.
    std::vector<int16_t> silence(static_cast<size_t>(sampleRate / 30) * 2, 0);
    SDL_QueueAudio(device_, silence.data(), static_cast<Uint32>(silence.size() * sizeof(int16_t)));
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioQueue::close() {
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
}

void AudioQueue::queue(const int16_t* samples, int frames, double limitSeconds) {
    if (!device_ || frames <= 0) return;
    Uint32 queued = SDL_GetQueuedAudioSize(device_);
    Uint32 limit = static_cast<Uint32>(limitSeconds * rate_) * 2 * sizeof(int16_t);
    if (queued > limit) return;
    SDL_QueueAudio(device_, samples, static_cast<Uint32>(frames) * 2 * sizeof(int16_t));
}

}  // namespace platform
