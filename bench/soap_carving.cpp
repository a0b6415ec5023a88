// The soap toy while it is being carved: the whole frame of the soap-cutting scene (the
// flakes' cutter, the carver cutting its groove and rewriting the bar's mesh, the curls) under
// a finger stroking back and forth across the bar at a brisk 1,200 px a second, and the same
// scene with the finger off the bar. Reports microseconds and heap allocations per frame (the
// fresh bar's log line allocates, about 0.002 a frame at one bar per 600 frames).
#include <benchmark/benchmark.h>

#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "game/toys/toy_scenes.h"
#include "toys/soap_carver.h"

#include "tests/support/alloc_counter.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

struct SoapScene {
    engine::Engine e;
    toys::SoapCarver* carver = nullptr;
    int frame = 0;

    SoapScene() {
        e.LoadScene([&](engine::Engine& en) {
            auto& c = en.CreateObject("Main Camera");
            c.setTag("MainCamera");
            c.transform().setLocalPosition({0.0f, 0.0f, -15.0f});
            c.AddComponent<engine::Camera>();
            engine::SceneObject& group = game::buildSoapCutting(en, nullptr);
            carver = group.Find("Soap")->GetComponent<toys::SoapCarver>();
        });
        // A bar that is never swapped mid-run, so every frame cuts the same kind of groove.
        carver->replaceShare = 2.0f;
        for (int i = 0; i < 120; ++i)
            step(true);
    }

    // Back and forth across the bar, 20 px a frame, each stroke a little higher or lower, so
    // that the blade keeps meeting soap that is not yet cut to the full depth; a fresh bar
    // every ten seconds, as a player who carves one away (its cost is in the figure).
    void step(bool onSoap) {
        engine::Input& in = e.input();
        float phase = static_cast<float>(frame % 40) / 40.0f;
        float x = 360.0f + 400.0f * (phase < 0.5f ? 2.0f * phase : 2.0f - 2.0f * phase);
        float y = onSoap ? 870.0f + static_cast<float>((frame / 20 * 37) % 180) : 1700.0f;
        if (frame % 600 == 599) carver->NextSoap();
        in.touches.clear();
        in.touches.push_back({0, {x, y}});
        in.mouseHeld = true;
        in.mouseDownThisFrame = in.mouseUpThisFrame = false;
        in.mousePosition = in.touches[0].position;
        e.tick(kDt);
        ++frame;
    }
};

void run(benchmark::State& state, bool onSoap) {
    SoapScene s;
    long before = alloc_counter::allocations.load();
    int64_t frames = 0;
    for (auto _ : state) {
        s.step(onSoap);
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(alloc_counter::allocations.load() - before) /
        static_cast<double>(frames);
}

void BM_SoapFrameWhileCarving(benchmark::State& state) {
    run(state, true);
}
void BM_SoapFrameOffTheBar(benchmark::State& state) {
    run(state, false);
}

}  // namespace

BENCHMARK(BM_SoapFrameWhileCarving)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoapFrameOffTheBar)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
