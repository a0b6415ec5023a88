// Heap allocations per steady frame of the whole game, in-process, for every toy: with a
// finger held and moving over the toy, and with taps (a finger down for a few frames, twice a
// second, somewhere new each time). The steady frames come after warm-up frames of the same
// play, so that pools, lists and caches have their size; the goal is 0 for every case.
//
// Reports the frame time and `allocs/frame` (the counted allocations over the timed frames).
// The run is the headless runner's without its trace (whose records allocate by design): a
// phone's Java side that keeps nothing, background work done in the warm-up.
//
// Measured (this change): every case 0. Before it, with a finger held / with taps: slime
// 0 / 0.17, bubbles 0.85 / 0.76 (each spawned bubble a fresh copy, each end a destruction),
// wrap 0 / 0.03, soap 0.06 / 0 (the feedback's call arguments, the subtree walks of
// activation, the particles' trace path).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/java/java_bridge.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/engine.h"
#include "game/game.h"
#include "platform/driver/frame_driver.h"

#include "tests/support/alloc_counter.h"

namespace {

constexpr double kDt = 1.0 / 60.0;

// A back end that draws nothing: the headless runner's without screenshots.
struct Quiet : platform::BackEnd {};

// The phone's Java side as the game meets it, without the simulation's record of every call
// (which allocates on its own): handles for what is asked, nothing kept.
struct QuietJava : engine::JavaBridge {
    engine::JavaRef findClass(std::string_view) override { return {1, {}}; }
    engine::JavaValue getStatic(const engine::JavaRef&, std::string_view,
                                engine::JavaType) override {
        return engine::JavaRef{2, {}};
    }
    engine::JavaValue call(const engine::JavaRef&, std::string_view, engine::JavaType result,
                           const std::vector<engine::JavaArg>&) override {
        if (result == engine::JavaType::Object) return engine::JavaRef{3, {}};
        if (result == engine::JavaType::Boolean) return true;
        return {};
    }
    void vibrateDefault() override {}
};

enum class Play { Held, Taps };

// The play of frame `f`: the finger's events before that frame.
void play(platform::FrameDriver& d, Play how, int64_t f) {
    using platform::InputEvent;
    using K = InputEvent::Kind;
    const auto t = static_cast<float>(f);
    if (how == Play::Held) {
        // Round and round over the middle of the screen, where every toy is.
        const glm::vec2 p(540.0f + 260.0f * std::cos(0.05f * t),
                          960.0f + 200.0f * std::sin(0.07f * t));
        d.event(InputEvent::fingerEvent(f == 0 ? K::FingerDown : K::FingerMove, 1, p));
        return;
    }
    const int64_t phase = f % 30;
    const auto k = static_cast<float>(f / 30);
    const glm::vec2 p(540.0f + 300.0f * std::sin(1.7f * k), 960.0f + 280.0f * std::cos(2.3f * k));
    if (phase == 0) d.event(InputEvent::fingerEvent(K::FingerDown, 1, p));
    if (phase == 4) d.event(InputEvent::fingerEvent(K::FingerUp, 1, p));
}

void steadyFrames(benchmark::State& state, const std::string& toy, Play how) {
    Quiet quiet;
    auto driver = std::make_unique<platform::FrameDriver>(quiet);
    engine::Engine& e = driver->engine();
    e.screen() = {1080, 1920};
    e.log().keepHistory(false);
    e.prefs().SetInt("GDPR", 1);  // a returning player: no consent panel
    // Background work (the mixer's loops, pictures) done where it is asked for, in the
    // warm-up: only the game's frames are counted.
    e.worker().setInline(true);
    QuietJava java;
    e.setJava(&java);
    game::GameSettings settings;
    settings.toy = toy;
    driver->init([&](engine::Engine& en) { game::buildGameScene(en, settings); });
    int64_t f = 0;
    // Warm-up: the same play long enough for every pool and list to reach its size (the
    // bubbles' lives, the curls' pile, the wrap's sheet swept).
    for (; f < 1800; ++f) {
        play(*driver, how, f);
        driver->frame(kDt);
    }
    alloc_counter::allocations = 0;
    alloc_counter::counting = true;
    int64_t frames = 0;
    for (auto _ : state) {
        play(*driver, how, f++);
        driver->frame(kDt);
        ++frames;
    }
    alloc_counter::counting = false;
    state.counters["allocs/frame"] =
        static_cast<double>(alloc_counter::allocations.load()) / static_cast<double>(frames);
    driver->shutdown();
}

void BM_SteadyFrame(benchmark::State& state, const std::string& toy, Play how) {
    steadyFrames(state, toy, how);
}

}  // namespace

BENCHMARK_CAPTURE(BM_SteadyFrame, slime_held, std::string("slime"), Play::Held)->Iterations(600);
BENCHMARK_CAPTURE(BM_SteadyFrame, slime_taps, std::string("slime"), Play::Taps)->Iterations(600);
BENCHMARK_CAPTURE(BM_SteadyFrame, bubbles_held, std::string("bubbles"), Play::Held)
    ->Iterations(600);
BENCHMARK_CAPTURE(BM_SteadyFrame, bubbles_taps, std::string("bubbles"), Play::Taps)
    ->Iterations(600);
BENCHMARK_CAPTURE(BM_SteadyFrame, wrap_held, std::string("wrap"), Play::Held)->Iterations(600);
BENCHMARK_CAPTURE(BM_SteadyFrame, wrap_taps, std::string("wrap"), Play::Taps)->Iterations(600);
BENCHMARK_CAPTURE(BM_SteadyFrame, soap_held, std::string("soap"), Play::Held)->Iterations(600);
BENCHMARK_CAPTURE(BM_SteadyFrame, soap_taps, std::string("soap"), Play::Taps)->Iterations(600);

BENCHMARK_MAIN();
