// The frame time while five picture downloads are in flight, against an idle frame of the same
// scene, as a ratio measured in one run: two engines with the same scene, their frames
// alternating, one of them with five downloads that never leave it idle.
//
//   waiting:   five requests the server holds unanswered (a slow ad network)
//   receiving: five bodies streaming in as fast as the loopback allows, each refused at the
//              8 MB cap and started again (the worst a frame sees: bytes to copy every poll;
//              no phone network delivers 100 MB/s, so this bounds the cost from above)
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/downloads.h"
#include "engine/render/picture_decode.h"
#include "engine/scene/engine.h"
#include "game/game.h"
#include "platform/host/headless_host.h"
#include "tests/support/picture_server.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Game {
    engine::Engine e;
    platform::HeadlessHost host;
    explicit Game(const std::string& scene) {
        e.setHost(&host);
        game::GameSettings s;
        s.scene = scene;
        s.toy = scene == "game" ? "slime" : "";
        game::buildGameScene(e, s);
        for (int i = 0; i < 5; ++i)
            e.tick(kFrame);
    }
    ~Game() { e.setHost(nullptr); }
};

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void frameWithDownloads(benchmark::State& state, const std::string& scene, bool receiving,
                        bool paced = false) {
    picture_server::PictureServer server;  // its own: held requests would tie up a shared one
    // The ad manager is a singleton per process: each engine gets its own in turn.
    Game idle(scene);
    Game busy(scene);
    auto& limits = busy.e.downloads().limits;
    limits.lowSpeedSeconds = 3600;
    limits.totalTimeoutMs = 3600'000;
    const std::string url = receiving ? server.url("/bigstream") : server.url("/slow?ms=600000");
    std::vector<engine::DownloadRef> inFlight;
    double received = 0;  // body bytes the frames copied, as they arrived
    auto topUp = [&] {
        std::erase_if(inFlight, [&](const engine::DownloadRef& d) { return d->done(); });
        while (inFlight.size() < 5)
            inFlight.push_back(busy.e.downloads().get(url));
    };
    topUp();
    double idleTotal = 0, busyTotal = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // Paced: frames at 60 Hz of wall time, as the game runs, so each frame gets the bytes
        // that arrive in a sixtieth of a second.
        if (paced) std::this_thread::sleep_until(t0 + std::chrono::microseconds(16'667));
        // Each frame as the frame driver runs it: the downloads polled, then the engine's tick.
        t0 = std::chrono::steady_clock::now();
        idle.e.downloads().poll();
        idle.e.tick(kFrame);
        auto t1 = std::chrono::steady_clock::now();
        busy.e.downloads().poll();
        received += static_cast<double>(busy.e.downloads().copiedLastPoll());
        busy.e.tick(kFrame);
        auto t2 = std::chrono::steady_clock::now();
        topUp();
        idleTotal += seconds(t1 - t0);
        busyTotal += seconds(t2 - t1);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["idle_us"] = idleTotal / n * 1e6;
    state.counters["five_downloads_us"] = busyTotal / n * 1e6;
    state.counters["ratio"] = busyTotal / idleTotal;
    state.counters["MB_received"] = received / 1e6;
    state.counters["in_flight"] = static_cast<double>(busy.e.downloads().inFlight());
}

void BM_AdTestFrameWaiting(benchmark::State& s) {
    frameWithDownloads(s, "adtest", false);
}
void BM_AdTestFrameReceiving(benchmark::State& s) {
    frameWithDownloads(s, "adtest", true);
}
void BM_GameFrameWaiting(benchmark::State& s) {
    frameWithDownloads(s, "game", false);
}
void BM_GameFrameReceiving(benchmark::State& s) {
    frameWithDownloads(s, "game", true);
}
void BM_GameFrameWaitingAt60Hz(benchmark::State& s) {
    frameWithDownloads(s, "game", false, true);
}
void BM_GameFrameReceivingAt60Hz(benchmark::State& s) {
    frameWithDownloads(s, "game", true, true);
}
// What a body costs the worker that decodes it (off the game thread).
void decode(benchmark::State& state, const std::string& body) {
    for (auto _ : state) {
        engine::Texture t;
        std::string error;
        bool ok = engine::decodePicture(reinterpret_cast<const uint8_t*>(body.data()), body.size(),
                                        t, error);
        benchmark::DoNotOptimize(ok);
    }
}
void BM_DecodeJpeg800x450(benchmark::State& s) {
    decode(s, platform::adMainPictureJpeg());
}
void BM_DecodePng256(benchmark::State& s) {
    decode(s, platform::adIconPng());
}
BENCHMARK(BM_DecodeJpeg800x450);
BENCHMARK(BM_DecodePng256);
BENCHMARK(BM_AdTestFrameWaiting)->MinTime(2.0);
BENCHMARK(BM_AdTestFrameReceiving)->MinTime(2.0);
BENCHMARK(BM_GameFrameWaiting)->MinTime(2.0);
BENCHMARK(BM_GameFrameReceiving)->MinTime(2.0);
BENCHMARK(BM_GameFrameWaitingAt60Hz)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_GameFrameReceivingAt60Hz)->MinTime(3.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
