// One 60 Hz frame of mixing (800 stereo frames) with N looping sources, clips at the mixer's
// rate against clips that need resampling; compare the two in one run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/mixer.h"
#include "engine/scene/engine.h"

namespace {

void mixFrame(benchmark::State& state, int rate, int channels) {
    engine::Engine e;
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = "loop";
    clip->sampleRate = rate;
    clip->channels = channels;
    clip->samples.assign(static_cast<size_t>(rate) * channels, 0.01f);  // one second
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

BENCHMARK(BM_MixNativeMono)->Arg(1)->Arg(8)->Arg(32);
BENCHMARK(BM_MixNativeStereo)->Arg(8);
BENCHMARK(BM_MixResampledStereo)->Arg(1)->Arg(8)->Arg(32);

}  // namespace

BENCHMARK_MAIN();
