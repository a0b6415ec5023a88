// Start-up cost of synthesising the game's sounds. Everything the game plays is built before
// the first frame, so the whole set should stay well under 100 ms.
#include <benchmark/benchmark.h>

#include "game/sound/slime_sounds.h"
#include "game/sound/toy_sounds.h"

namespace {

// One iteration makes every voice's set, then the pops and the scrape, so its time should be near
// the sum of BM_SlimeVoice over the voices plus BM_ToySounds.
void BM_AllSounds(benchmark::State& state) {
    for (auto _ : state) {
        // Nothing plays the results, so DoNotOptimize keeps the compiler from dropping the work
        // being timed.
        for (auto v : game::sounds::kSlimeVoices)
            benchmark::DoNotOptimize(game::sounds::makeSlimeSounds(v));
        for (int i = 0; i < game::sounds::kWrapPopVariants; ++i)
            benchmark::DoNotOptimize(game::sounds::makeWrapPop(i));
        for (int i = 0; i < game::sounds::kBubblePopVariants; ++i)
            benchmark::DoNotOptimize(game::sounds::makeBubblePop(i));
        benchmark::DoNotOptimize(game::sounds::makeSoapScrape());
    }
}
BENCHMARK(BM_AllSounds)->Unit(benchmark::kMillisecond);

void BM_SlimeVoice(benchmark::State& state) {
    // The benchmark's argument is an index into kSlimeVoices, looked up before the timed loop.
    const auto voice = game::sounds::kSlimeVoices[static_cast<size_t>(state.range(0))];
    for (auto _ : state)
        benchmark::DoNotOptimize(game::sounds::makeSlimeSounds(voice));
    state.SetLabel(game::sounds::slimeVoiceName(voice));
}
// DenseRange includes both ends, hence the - 1: three voices would give arguments 0, 1 and 2.
BENCHMARK(BM_SlimeVoice)
    ->DenseRange(0, static_cast<int>(game::sounds::kSlimeVoices.size()) - 1)
    ->Unit(benchmark::kMillisecond);

// Repeats the toy part of BM_AllSounds, so a toy sound added to one belongs in both.
void BM_ToySounds(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < game::sounds::kWrapPopVariants; ++i)
            benchmark::DoNotOptimize(game::sounds::makeWrapPop(i));
        for (int i = 0; i < game::sounds::kBubblePopVariants; ++i)
            benchmark::DoNotOptimize(game::sounds::makeBubblePop(i));
        benchmark::DoNotOptimize(game::sounds::makeSoapScrape());
    }
}
BENCHMARK(BM_ToySounds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
