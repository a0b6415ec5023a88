// Start-up to the first frame, in-process: the game's scene built and its frame 0 run, as the
// headless runner and the window do before anything is seen or heard. Two variants:
//   Serial   - every sound and picture made on the game thread where the scene asks for it
//              (as before), the slime collider's tree built at frame 0's physics step;
//   Prepared - game::prepareStartup() first, so that they are made on other threads while
//              the scene is built, and the collider's tree is built ahead on another thread.
// Whole-command timings (process start, linking and exit too), 20 runs:
//   perf stat -r 20 build/release/slimetoys --headless --frames 1 --prefs /tmp/p.txt
// this is the part the game controls.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/scene/engine.h"
#include "game/game.h"
#include "game/prepared.h"
#include "platform/driver/frame_driver.h"

namespace {

// A back end that draws nothing: the headless runner's without screenshots.
struct Quiet : platform::BackEnd {};

void firstFrame(bool prepared, benchmark::State& state) {
    if (prepared) game::prepareStartup();
    Quiet quiet;
    auto driver = std::make_unique<platform::FrameDriver>(quiet);
    driver->engine().screen() = {1080, 1920};
    driver->init([](engine::Engine& en) { game::buildGameScene(en, {}); });
    driver->frame(1.0 / 60.0);
    benchmark::DoNotOptimize(driver->nextFrame());
    // Tearing the scene down is not part of starting.
    state.PauseTiming();
    driver->shutdown();
    driver.reset();
    state.ResumeTiming();
}

void BM_StartupSerial(benchmark::State& state) {
    for (auto _ : state)
        firstFrame(false, state);
}
void BM_StartupPrepared(benchmark::State& state) {
    for (auto _ : state)
        firstFrame(true, state);
}
BENCHMARK(BM_StartupSerial)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StartupPrepared)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
