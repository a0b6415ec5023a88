// Small clips, a trace recorder and an engine with one speaker, shared by the audio tests.
#pragma once
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/mixer.h"
#include "engine/scene/engine.h"

namespace audiotest {

inline engine::AudioClipRef makeClip(std::string name, int rate, int channels,
                                     std::vector<float> samples) {
    auto c = std::make_shared<engine::AudioClip>();
    c->name = std::move(name);
    c->sampleRate = rate;
    c->channels = channels;
    c->samples = std::move(samples);
    return c;
}

// Deterministic values in [-amplitude, amplitude], different on every sample: any misplaced,
// doubled or skipped frame shows.
inline engine::AudioClipRef noiseClip(std::string name, int frames, int rate, int channels,
                                      float amplitude = 0.8f) {
    std::vector<float> s(static_cast<size_t>(frames) * channels);
    uint32_t x = 12345;
    for (auto& v : s) {
        x = x * 1664525u + 1013904223u;
        v = amplitude * (static_cast<float>(x >> 8) / 8388608.0f - 1.0f);
    }
    return makeClip(std::move(name), rate, channels, std::move(s));
}

// A whole number of periods, so that it also loops smoothly.
inline engine::AudioClipRef sineClip(std::string name, int frames, int periods, float amplitude) {
    std::vector<float> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[static_cast<size_t>(i)] =
            amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * periods * i / frames));
    return makeClip(std::move(name), engine::AudioMixer::kSampleRate, 1, std::move(s));
}

inline engine::AudioClipRef constantClip(std::string name, int frames, float value) {
    return makeClip(std::move(name), engine::AudioMixer::kSampleRate, 1,
                    std::vector<float>(static_cast<size_t>(frames), value));
}

// Audio events as "play PATH CLIP", "stop PATH CLIP", "volume PATH V".
class TraceLog : public engine::TraceSink {
  public:
    std::vector<std::string> events;
    void audio(std::string_view source, bool play, std::string_view clip) override {
        events.push_back(std::string(play ? "play " : "stop ") + std::string(source) + " " +
                         std::string(clip));
    }
    void volume(std::string_view source, float v) override {
        events.push_back("volume " + std::string(source) + " " + engine::formatFloat(v));
    }
};

struct Speaker {
    engine::Engine e;
    // Declared after the engine on purpose, as the runner does: the engine's teardown must not
    // trace into a sink that is already gone (ASan sees it if it does).
    TraceLog trace;
    engine::SceneObject* object = nullptr;
    engine::AudioSource* source = nullptr;

    Speaker() {
        e.setTrace(&trace);
        auto& panel = e.CreateObject("Panel");
        object = &e.CreateObject("Speaker", &panel);
        source = object->AddComponent<engine::AudioSource>();
    }
    // One mixed block, interleaved L R.
    std::vector<float> mix(int frames) {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        e.audio().mix(out.data(), frames);
        return out;
    }
    // A frame of the game and its samples, as the platform runs them.
    void frame() {
        e.tick(1.0f / 60.0f);
        mix(engine::AudioMixer::kSampleRate / 60);
    }
};

}  // namespace audiotest
