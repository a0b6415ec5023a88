// A frame of the whole game with one toy shown and a finger stroking it, as a player plays:
// the interface's pointer handling (layout, hit tests), the toys, physics and sound, everything
// but the drawing. The small toys' frames are mostly the game around them, so this is where a
// walk of the interface too many shows. Consent given (no panel over the toy), no ads shown.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/prefs/prefs.h"
#include "engine/scene/engine.h"
#include "game/game.h"
#include "platform/driver/frame_driver.h"

namespace {

struct Quiet : platform::BackEnd {};

void BM_ToyFrame(benchmark::State& state) {
    Quiet quiet;
    platform::FrameDriver driver(quiet);
    engine::Engine& e = driver.engine();
    e.screen() = {1080, 1920};
    e.prefs().SetInt("GDPR", 1);
    game::GameSettings settings;
    settings.toy = game::toys().at(static_cast<size_t>(state.range(0)));
    driver.init([&](engine::Engine& en) { game::buildGameScene(en, settings); });
    int frame = 0;
    auto step = [&] {
        // A finger down over the middle of the screen, circling, lifted for a frame every
        // second.
        e.input().touches.clear();
        const float a = 0.05f * static_cast<float>(frame);
        if (frame % 60 != 59)
            e.input().touches.push_back(
                {0, {540.0f + 250.0f * std::cos(a), 1000.0f + 250.0f * std::sin(a)}});
        driver.frame(1.0 / 60.0);
        ++frame;
    };
    for (int i = 0; i < 120; ++i)
        step();
    for (auto _ : state)
        step();
    state.SetLabel(settings.toy);
}
// One run per toy of the game's table.
BENCHMARK(BM_ToyFrame)
    ->DenseRange(0, static_cast<int>(game::toys().size()) - 1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
