// A frame of the small toys at full load: the whole bubble-wrap sheet under a sweeping finger
// and 200 soap bubbles in the air. Reports microseconds and heap allocations per frame, with
// bubbles spawning and dying (each spawn copies the template, each death frees it) and with
// the same 200 bubbles only floating, where nothing may allocate.
//
// Known remainder: AudioSource::Play builds its object's path string for the trace on every
// play, trace sink or not, so each pop or scrape costs a few small allocations (about 0.03 a
// frame in the floating case, from the wrap's pops; about 0.4 in the flakes' case, from the
// scrapes). The toys' own code allocates nothing there.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/particles/particle_system.h"
#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "game/toys/toy_scenes.h"
#include "toys/bubble_wrap.h"
#include "toys/soap_bubbles.h"

#include "tests/support/alloc_counter.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

struct FullToys {
    engine::Engine e;
    engine::Camera* cam = nullptr;
    game::WrapToy wrap{};
    toys::SoapBubblesGun* gun = nullptr;
    int frame = 0;

    bool presses;

    // `spawning`: 200 live bubbles replaced as they die (one every third frame, ten-second
    // lives), and the finger lifts and presses again twice a second, bursting what it lands
    // on. Otherwise the same 200 are shot first, then live on with the gun all but idle, and
    // the finger stays down: nothing is made or destroyed.
    explicit FullToys(bool spawning) : presses(spawning) {
        e.LoadScene([&](engine::Engine& en) {
            auto& c = en.CreateObject("Main Camera");
            c.setTag("MainCamera");
            c.transform().setLocalPosition({0.0f, 0.0f, -15.0f});
            cam = c.AddComponent<engine::Camera>();
            wrap = game::buildBubbleWrap(en, nullptr);
            engine::SceneObject& bubbles = game::buildSoapBubbles(en, nullptr);
            gun = bubbles.Find("BubbleGun")->GetComponent<toys::SoapBubblesGun>();
            auto* tmpl = gun->soapBubbleTemplate->GetComponent<toys::SoapBubble>();
            tmpl->lifetime = spawning ? 10.0f : 1e6f;
            // Slow, so that they stay on the sheet's screen and under the finger.
            tmpl->upSpeed = 0.5f;
            gun->rate = 30.0f;  // period of two frames: a shot every third frame
        });
        // Ten seconds of shots: 200 bubbles.
        while (gun->object().childCount() < 200)
            step();
        if (!spawning) gun->rate = 1e-6f;
        for (int i = 0; i < 120; ++i)
            step();  // lists, particle storage and pointers settled
    }

    // A finger sweeping across the sheet's middle and back, every 4 s a reset of the sheet,
    // and, with presses, a fresh press every half second.
    void step() {
        engine::Input& in = e.input();
        float phase = static_cast<float>(frame % 240) / 240.0f;
        float x = 60.0f + 960.0f * (phase < 0.5f ? 2.0f * phase : 2.0f - 2.0f * phase);
        bool lifted = presses && frame % 30 == 0;
        in.touches.clear();
        if (!lifted) in.touches.push_back({0, {x, 700.0f + 0.3f * x}});
        in.mouseHeld = !lifted;
        in.mouseDownThisFrame = presses && frame % 30 == 1;
        in.mouseUpThisFrame = lifted;
        if (!lifted) in.mousePosition = in.touches[0].position;
        if (frame % 240 == 0) wrap.sheet->GetComponent<toys::BubbleWrapParent>()->Reset();
        e.tick(kDt);
        ++frame;
    }
};

void run(benchmark::State& state, bool spawning) {
    FullToys toys(spawning);
    long before = alloc_counter::allocations.load();
    for (auto _ : state)
        toys.step();
    long allocs = alloc_counter::allocations.load() - before;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocs) / static_cast<double>(state.iterations());
    state.counters["live_bubbles"] = toys.gun->object().childCount();
}

void BM_ToysFrame_Spawning(benchmark::State& state) {
    run(state, true);
}
void BM_ToysFrame_Floating(benchmark::State& state) {
    run(state, false);
}
BENCHMARK(BM_ToysFrame_Spawning)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToysFrame_Floating)->Unit(benchmark::kMicrosecond);

// The soap's flakes as a fast cut drives them: moved every frame, started and stopped every
// few frames (each a traced change), landing on the table and scraping. Nothing may allocate.
void BM_SoapFlakes_StartStop(benchmark::State& state) {
    engine::Engine e;
    engine::ParticleSystem* flakes = nullptr;
    e.LoadScene([&](engine::Engine& en) {
        auto& c = en.CreateObject("Main Camera");
        c.setTag("MainCamera");
        c.transform().setLocalPosition({0.0f, 0.0f, -15.0f});
        c.AddComponent<engine::Camera>();
        engine::SceneObject& soap = game::buildSoapCutting(en, nullptr);
        flakes = soap.Find("SoapParticles")->GetComponent<engine::ParticleSystem>();
    });
    int frame = 0;
    auto step = [&] {
        float x = -2.0f + 4.0f * static_cast<float>(frame % 120) / 120.0f;
        flakes->transform().setPosition({x, 0.5f, -0.5f});
        if (frame % 7 == 0) flakes->Play();
        if (frame % 7 == 5) flakes->Stop();
        e.tick(kDt);
        ++frame;
    };
    for (int i = 0; i < 600; ++i)
        step();
    long before = alloc_counter::allocations.load();
    for (auto _ : state)
        step();
    long allocs = alloc_counter::allocations.load() - before;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocs) / static_cast<double>(state.iterations());
    state.counters["live_flakes"] = flakes->particleCount();
}
BENCHMARK(BM_SoapFlakes_StartStop)->Unit(benchmark::kMicrosecond);

}  // namespace

// The 2D pointer's cost over the full wrap sheet (112 cells): a finger sweeping along a row at
// `range(0)` pixels a frame (0: held still), the sheet reset whenever the stroke turns. The
// fingertip's path is sampled every half radius, so a flick costs more than a slow drag.
void BM_WrapStroke(benchmark::State& state) {
    engine::Engine e;
    game::WrapToy wrap{};
    e.LoadScene([&](engine::Engine& en) {
        auto& c = en.CreateObject("Main Camera");
        c.setTag("MainCamera");
        c.transform().setLocalPosition({0.0f, 0.0f, -15.0f});
        c.AddComponent<engine::Camera>();
        wrap = game::buildBubbleWrap(en, nullptr);
    });
    const float speed = static_cast<float>(state.range(0));
    game::WrapPlacement at = game::placeWrapSheet(1080, 1920);
    float x = 100.0f, dir = 1.0f;
    engine::Input& in = e.input();
    in.mouseHeld = true;
    auto frame = [&] {
        x += dir * speed;
        if (x > 980.0f || x < 100.0f) {
            dir = -dir;
            wrap.sheet->GetComponent<toys::BubbleWrapParent>()->Reset();
        }
        in.touches.assign(1, {0, {x, at.cellCentre(6, 0).y}});
        in.mousePosition = in.touches[0].position;
        e.tick(kDt);
    };
    for (int i = 0; i < 60; ++i)
        frame();
    long before = alloc_counter::allocations.load();
    for (auto _ : state)
        frame();
    state.counters["allocs_per_frame"] =
        static_cast<double>(alloc_counter::allocations.load() - before) /
        static_cast<double>(state.iterations());
}
BENCHMARK(BM_WrapStroke)->Arg(0)->Arg(20)->Arg(200)->Arg(880)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
