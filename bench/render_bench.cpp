// The CPU side of drawing the slime screen: what Renderer::render costs the main thread each
// frame (walking the scene, uploading the changed slime mesh, building the interface's quads,
// issuing the GL calls). Counters: draw calls, triangles, interface and sprite quads per frame,
// and heap allocations (operator new) per steady frame, which must be 0.
//
// There is no GPU here: Mesa's software rasteriser would shade the vertices and fill the
// pixels on this very thread, and its blits wait for the picture. So by default the driver runs
// with GALLIUM_NOOP=1, which accepts every call and draws nothing: what is left is the game's
// side. `--raster` keeps the rasteriser and adds a whole-frame benchmark, for scale.
//
// The screen is the renderer's showcase: backdrop and shadow sprites, the 20k-vertex blob in a
// clear gel (three passes), a title, a slider and a scrolling row of six picker buttons.
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "engine/mesh/mesh_filter.h"
#include "engine/render/gl.h"
#include "engine/render/offscreen_renderer.h"
#include "engine/render/renderer.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_events.h"
#include "platform/desktop/demo/showcase.h"

#include "tests/support/alloc_counter.h"

namespace {

struct Screen {
    engine::Engine engine;
    std::unique_ptr<engine::OffscreenRenderer> offscreen;
    engine::Mesh* blob = nullptr;
    std::vector<glm::vec3> rest;
    int frame = 0;

    Screen(int w, int h, int samples = 4) {
        engine.screen() = {w, h};
        engine.LoadScene([](engine::Engine& e) { engine::buildShowcase(e, 0); });
        engine.tick(1.0f / 60.0f);
        std::string error;
        offscreen = engine::OffscreenRenderer::create(w, h, &error, samples);
        if (!offscreen) {
            std::fprintf(stderr, "render_bench: %s\n", error.c_str());
            std::exit(1);
        }
        blob = engine.Find("Blob")->GetComponent<engine::MeshFilter>()->mesh();
        rest = blob->vertices;
    }
    // What the soft body does every frame: new positions and normals, a new version.
    void wobble() {
        ++frame;
        float phase = 0.05f * static_cast<float>(frame);
        for (size_t i = 0; i < rest.size(); ++i)
            blob->vertices[i] = rest[i] * (1.0f + 0.01f * std::sin(phase + rest[i].x));
        blob->RecalculateNormals();
    }
    void draw() {
        offscreen->renderer().render(engine, engine.screen().width, engine.screen().height, 0);
    }
};

Screen& screen() {
    static Screen s(1080, 1920);
    return s;
}

void run(benchmark::State& state, bool meshChanges) {
    Screen& s = screen();
    s.offscreen->makeCurrent();
    // Warm up: first uploads, glyphs, buffer growth.
    for (int i = 0; i < 3; ++i) {
        s.wobble();
        s.draw();
        glFinish();
    }
    long allocations = 0;
    long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (meshChanges) s.wobble();
        glFinish();
        alloc_counter::allocations = 0;
        alloc_counter::counting = true;
        state.ResumeTiming();
        s.draw();
        state.PauseTiming();
        alloc_counter::counting = false;
        allocations += alloc_counter::allocations.load();
        ++frames;
        state.ResumeTiming();
    }
    glFinish();
    const auto& st = s.offscreen->renderer().stats();
    state.counters["draw_calls"] = st.drawCalls;
    state.counters["triangles"] = st.triangles;
    state.counters["quads"] = st.quads;
    state.counters["mesh_uploads"] = st.meshUploads;
    state.counters["allocs_per_frame"] = frames ? double(allocations) / double(frames) : 0.0;
}

void BM_SubmitSlimeScreen(benchmark::State& state) {
    run(state, true);
}
void BM_SubmitSlimeScreenStillMesh(benchmark::State& state) {
    run(state, false);
}

// The interface's pointer handling for one frame (layout, hit tests, a finger dragging the
// picker back and forth), which runs before the behaviours' updates.
void BM_InterfacePointerFrame(benchmark::State& state) {
    engine::Engine e;
    e.screen() = {1080, 1920};
    engine::UiEvents events(e);
    e.LoadScene([](engine::Engine& en) { engine::buildShowcase(en, 0); });
    long allocations = 0, frames = 0;
    int step = 0;
    auto frame = [&] {
        // Down on the picker, then sliding left and right across it, lifted every 60 frames.
        int phase = step % 60;
        e.input().touches.clear();
        if (phase < 59)
            e.input().touches.push_back(
                {0, {540.0f + 300.0f * std::sin(0.1f * float(phase)), 200.0f}});
        e.time().advance(1.0f / 60.0f);
        events.process();
        ++step;
    };
    for (int i = 0; i < 120; ++i)
        frame();
    for (auto _ : state) {
        alloc_counter::allocations = 0;
        alloc_counter::counting = true;
        frame();
        alloc_counter::counting = false;
        allocations += alloc_counter::allocations.load();
        ++frames;
    }
    state.counters["allocs_per_frame"] = frames ? double(allocations) / double(frames) : 0.0;
}

// For scale only: a whole frame with the software rasteriser's work included, at a screen
// height of range(0) pixels (portrait 9:16) and range(1) samples.
void BM_WholeFrameWithRasterising(benchmark::State& state) {
    static std::map<std::pair<int64_t, int64_t>, std::unique_ptr<Screen>> screens;
    auto& slot = screens[{state.range(0), state.range(1)}];
    if (!slot)
        slot = std::make_unique<Screen>(int(state.range(0) * 9 / 16), int(state.range(0)),
                                        int(state.range(1)));
    Screen& s = *slot;
    s.offscreen->makeCurrent();
    for (int i = 0; i < 3; ++i) {  // the driver compiles shaders at their first draw
        s.draw();
        glFinish();
    }
    for (auto _ : state) {
        state.PauseTiming();
        s.wobble();
        state.ResumeTiming();
        s.draw();
        glFinish();
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool raster = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]) == "--raster")
            raster = true;
        else
            args.push_back(argv[i]);
    }
    if (!raster) setenv("GALLIUM_NOOP", "1", 1);  // before the first GL context
    benchmark::RegisterBenchmark("BM_SubmitSlimeScreen", BM_SubmitSlimeScreen)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_SubmitSlimeScreenStillMesh", BM_SubmitSlimeScreenStillMesh)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_InterfacePointerFrame", BM_InterfacePointerFrame)
        ->Unit(benchmark::kMicrosecond);
    if (raster)
        benchmark::RegisterBenchmark("BM_WholeFrameWithRasterising", BM_WholeFrameWithRasterising)
            ->Args({960, 0})
            ->Args({960, 4})
            ->Args({1920, 4})
            ->Unit(benchmark::kMillisecond);
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
