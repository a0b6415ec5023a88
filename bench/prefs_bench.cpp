// What a preference change costs the game thread: with the store's writer off the thread, a
// change returns at once; waiting for the disk (as a store written on the game thread would)
// costs the whole durable write. Alternating rounds in one run, on a store in the temporary
// folder, so that the ratio holds on a shared, noisy machine.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/prefs/prefs.h"

namespace {

void BM_PreferenceChangeOnTheGameThread(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    std::string dir = (std::filesystem::temp_directory_path() / "slimetoys_prefs_bench_XXXXXX");
    if (!::mkdtemp(dir.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    double waitingSeconds = 0, backgroundSeconds = 0;
    long changes = 0;
    {
        engine::Prefs prefs(dir + "/prefs.txt");
        int value = 0;
        const int kPerRound = 10;
        for (auto _ : state) {
            // Waiting for the disk after each change.
            auto t0 = Clock::now();
            for (int i = 0; i < kPerRound; ++i) {
                prefs.SetInt("SOUNDUNLOCKED0", ++value);
                prefs.flush();
            }
            auto t1 = Clock::now();
            // Handing each change to the writer, as the game does.
            for (int i = 0; i < kPerRound; ++i)
                prefs.SetInt("SOUNDUNLOCKED0", ++value);
            auto t2 = Clock::now();
            state.PauseTiming();
            prefs.flush();  // the writer's time, not the game thread's
            state.ResumeTiming();
            waitingSeconds += std::chrono::duration<double>(t1 - t0).count();
            backgroundSeconds += std::chrono::duration<double>(t2 - t1).count();
            changes += kPerRound;
        }
    }
    std::filesystem::remove_all(dir);
    state.counters["us_per_change_waiting"] = waitingSeconds / static_cast<double>(changes) * 1e6;
    state.counters["us_per_change_background"] =
        backgroundSeconds / static_cast<double>(changes) * 1e6;
    state.counters["ratio"] = waitingSeconds / backgroundSeconds;
}
BENCHMARK(BM_PreferenceChangeOnTheGameThread)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
