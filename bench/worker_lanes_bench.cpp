// How long a downloaded ad picture waits to be decoded while the ambient loops are being made
// on the worker (as they are in the game's first seconds): eight loops given, then the
// picture, the time from the picture's giving to its job's end. With the picture in the same
// lane as the loops (as all work once was) it waits for every loop ahead of it; in the quick
// lane, only for its own decoding.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/worker.h"
#include "engine/render/picture_decode.h"
#include "engine/render/texture.h"
#include "game/sound/ambient_tasks.h"
#include "platform/host/ad_picture_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using Lane = engine::Worker::Lane;

void pictureWait(benchmark::State& state, Lane pictureLane) {
    const std::string jpeg = platform::adMainPictureJpeg();
    const std::vector<uint8_t> body(jpeg.begin(), jpeg.end());
    for (auto _ : state) {
        engine::Worker w;
        game::addNamedTasks(w.tasks());
        w.tasks().add("decode", [](std::span<const uint8_t> in) {
            engine::Texture t;
            std::string error;
            engine::decodePicture(in.data(), in.size(), t, error);
            return std::move(t.rgba);
        });
        std::vector<engine::Worker::JobRef> loops;
        for (int k = 0; k < 8; ++k)
            loops.push_back(w.runNamed(game::kAmbientLoopTask, game::indexBytes(k),
                                       std::make_shared<std::vector<uint8_t>>()));
        auto out = std::make_shared<std::vector<uint8_t>>();
        const auto given = Clock::now();
        auto picture = w.runNamed("decode", body, out, pictureLane);
        while (!picture->done())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - given).count());
        if (out->empty()) state.SkipWithError("the picture did not decode");
        // The loops still being made are the worker's to finish (named tasks are not
        // stopped): let them end outside the timing.
        for (auto& j : loops)
            while (!j->done())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void BM_PictureWaitBehindLoopsSameLane(benchmark::State& s) {
    pictureWait(s, Lane::Long);
}
void BM_PictureWaitBesideLoopsQuickLane(benchmark::State& s) {
    pictureWait(s, Lane::Quick);
}
BENCHMARK(BM_PictureWaitBehindLoopsSameLane)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureWaitBesideLoopsQuickLane)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
