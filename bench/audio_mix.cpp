// One 60 Hz frame of mixing (800 stereo frames) with N looping sources, clips at the mixer's
// rate against clips that need resampling; compare the two in one run. And the master limiter
// on against off, over eight loud loops (it works at every frame whatever the level).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/mixer.h"
#include "engine/scene/engine.h"

namespace {

void mixFrame(benchmark::State& state, int rate, int channels, bool limiter = false,
              float level = 0.01f) {
    engine::Engine e;
    e.audio().setLimiter(limiter);
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = "loop";
    clip->sampleRate = rate;
    clip->channels = channels;
    clip->samples.resize(static_cast<size_t>(rate) * channels);  // one second of a tone
    for (size_t i = 0; i < clip->samples.size(); ++i)
        clip->samples[i] = level * static_cast<float>((i * 37) % 101) / 50.0f - level;
    for (int i = 0; i < state.range(0); ++i) {
        auto* s = e.CreateObject("s" + std::to_string(i)).AddComponent<engine::AudioSource>();
        s->clip = clip;
        s->loop = true;
        s->Play();
    }
    std::vector<int16_t> out(2 * 800);
    for (auto _ : state) {
        e.audio().mix(out.data(), 800);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 800 * state.range(0));
}

void BM_MixNativeMono(benchmark::State& s) {
    mixFrame(s, 48000, 1);
}
void BM_MixNativeStereo(benchmark::State& s) {
    mixFrame(s, 48000, 2);
}
void BM_MixResampledStereo(benchmark::State& s) {
    mixFrame(s, 44100, 2);
}

void BM_MixLoudLimiterOff(benchmark::State& s) {
    mixFrame(s, 48000, 2, false, 0.3f);
}
void BM_MixLoudLimiterOn(benchmark::State& s) {
    mixFrame(s, 48000, 2, true, 0.3f);
}

BENCHMARK(BM_MixNativeMono)->Arg(1)->Arg(8)->Arg(32);
BENCHMARK(BM_MixLoudLimiterOff)->Arg(8);
BENCHMARK(BM_MixLoudLimiterOn)->Arg(8);
BENCHMARK(BM_MixNativeStereo)->Arg(8);
BENCHMARK(BM_MixResampledStereo)->Arg(1)->Arg(8)->Arg(32);

}  // namespace

BENCHMARK_MAIN();
