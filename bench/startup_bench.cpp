// Start-up to the first frame, in-process: the game's scene built and its frame 0 run, as the
// headless runner and the window do before anything is seen or heard. Two variants:
//   Serial   - every sound and picture made on the game thread where the scene asks for it
//              (as before), the slime collider's tree built at frame 0's physics step;
//   Prepared - game::prepareStartup() first, so that they are made on other threads while
//              the scene is built, and the collider's tree is built ahead on another thread.
// and the whole process, as a player's start costs it: the game's program started, loading
// its libraries, building the scene, running frame 0 and exiting (a returning player's
// preferences, so that the game starts straight at the slime):
//   WholeProcess    - `slimetoys --headless --frames 1`, wall time a run, and its peak
//                     resident memory (the kernel's count for the finished child) as a counter;
//   WholeProcessVs  - with SLIMETOYS_BASELINE=PROGRAM set: this program and PROGRAM (an
//                     earlier build) in turn, A B A B ..., each one's median wall time and
//                     peak memory as counters, so that a before-and-after is one run on one
//                     machine state.
// The same from outside, with public tools: perf stat -r 30 build/release/slimetoys --headless
// --frames 1 --prefs P, and /usr/bin/time -v for the peak.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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
    // Tearing the scene down is not part of starting, and each start is from cold: the
    // pictures made once a process are made again.
    state.PauseTiming();
    driver->shutdown();
    driver.reset();
    game::forgetMadeOnce();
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

extern "C" char** environ;

// A returning player's preferences (the consent panel accepted once), made once for every
// run as scripts/agree_consent.sh makes them.
const std::string& prefsFile() {
    static const std::string path = [] {
        char dir[] = "/tmp/startup_bench_XXXXXX";
        if (!mkdtemp(dir)) return std::string();
        const std::string d = dir;
        if (std::FILE* f = std::fopen((d + "/agree.txt").c_str(), "w")) {
            std::fputs("0 click GDPR/Panel/OKButton\n", f);
            std::fclose(f);
        }
        const std::string command = std::string("'") + SLIMETOYS_BINARY + "' --headless --prefs " +
                                    d + "/prefs.txt --script " + d + "/agree.txt >/dev/null 2>&1";
        return std::system(command.c_str()) == 0 ? d + "/prefs.txt" : std::string();
    }();
    return path;
}

struct Run {
    double seconds = 0;  // from the spawn to the child reaped
    double peakMiB = 0;
    bool ok = false;
};

// `program` --headless --frames 1, its output thrown away.
Run runOnce(const std::string& program) {
    std::vector<std::string> words = {program, "--headless", "--frames",
                                      "1",     "--prefs",    prefsFile()};
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
    Run r;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &io, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            r.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kB on Linux
        }
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&io);
    return r;
}

// This process's own peak: the least a child's peak can read.
double ownPeakMiB() {
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    return static_cast<double>(self.ru_maxrss) / 1024.0;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

void BM_WholeProcess(benchmark::State& state) {
    if (prefsFile().empty()) {
        state.SkipWithError("cannot make the preferences of a returning player");
        return;
    }
    std::vector<double> peaks;
    for (auto _ : state) {
        const Run r = runOnce(SLIMETOYS_BINARY);
        if (!r.ok) {
            state.SkipWithError("the game's program failed");
            return;
        }
        state.SetIterationTime(r.seconds);
        peaks.push_back(r.peakMiB);
    }
    state.counters["peak_MiB"] = median(peaks);
    state.counters["floor_MiB"] = ownPeakMiB();
}
BENCHMARK(BM_WholeProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

void BM_WholeProcessVs(benchmark::State& state) {
    const char* baseline = std::getenv("SLIMETOYS_BASELINE");
    if (!baseline || !baseline[0]) {
        state.SkipWithError("SLIMETOYS_BASELINE names no program");
        return;
    }
    if (prefsFile().empty()) {
        state.SkipWithError("cannot make the preferences of a returning player");
        return;
    }
    std::vector<double> wall[2], peak[2];
    bool first = true;
    for (auto _ : state) {
        // The order turns each round, so that neither always runs on a warmer machine.
        for (int k : first ? std::vector<int>{0, 1} : std::vector<int>{1, 0}) {
            const Run r = runOnce(k == 0 ? SLIMETOYS_BINARY : baseline);
            if (!r.ok) {
                state.SkipWithError(k == 0 ? "the game's program failed" : "baseline failed");
                return;
            }
            wall[k].push_back(r.seconds * 1e3);
            peak[k].push_back(r.peakMiB);
        }
        first = !first;
    }
    state.counters["this_ms"] = median(wall[0]);
    state.counters["baseline_ms"] = median(wall[1]);
    state.counters["this_peak_MiB"] = median(peak[0]);
    state.counters["baseline_peak_MiB"] = median(peak[1]);
    state.counters["floor_MiB"] = ownPeakMiB();
}
BENCHMARK(BM_WholeProcessVs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
// After the whole-process runs: the in-process ones grow this process, and a child's peak
// never reads below what this process held when it was spawned (the kernel keeps the larger
// of the two over the exec). floor_MiB says what that was.
BENCHMARK(BM_StartupSerial)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StartupPrepared)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
