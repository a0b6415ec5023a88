// The ambient mixer's costs.
//
// BM_MixAmbient/N: one 60 Hz audio block (800 stereo frames) of the game's mixer with all
// eight ambient loops sounding and N of the wrap's pop sounds retriggered every block, against
// BM_PlainSum/N: what a competent hand-written mixer of the same voices costs (a gain-and-add
// loop per voice over float arrays, no interpolation, no ramps, no knee). Compare the two in
// one run. BM_MixAmbientSilent: the eight loops at volume 0, as they play from start-up.
//
// BM_FrameMixerOpen: a whole steady frame of the game (tick, layout and pointer handling, the
// mix) with the mixer panel open, its loops made and two of them playing; reports heap
// allocations per frame, which must be 0.
//
// BM_StartupWhole: building the game's scene and running its first frame.
// BM_StartupShell / BM_StartupShellAndMixer: the shell alone and the shell with the mixer (its
// rows, placeholders, pending clips and menu keys): the difference is the mixer's share of
// start-up.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/mixer.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_events.h"
#include "engine/ui/widgets.h"
#include "game/game.h"
#include "game/shell/shell_scene.h"
#include "game/sound/ambient_loops.h"
#include "game/sound/mixer_scene.h"
#include "game/sound/toy_sounds.h"
#include "sound/ambient_manager.h"

#include "tests/support/alloc_counter.h"

namespace {

const std::vector<engine::AudioClipRef>& ambientClips() {
    static const std::vector<engine::AudioClipRef> clips = [] {
        std::vector<engine::AudioClipRef> v;
        for (int k = 0; k < game::sounds::kAmbientCount; ++k) {
            auto c = std::make_shared<engine::AudioClip>();
            c->name = game::sounds::ambientInfo(k).id;
            c->samples = game::sounds::makeAmbientLoop(k);
            v.push_back(c);
        }
        return v;
    }();
    return clips;
}

void mixAmbient(benchmark::State& state, float volume) {
    engine::Engine e;
    for (const auto& c : ambientClips()) {
        auto* s = e.CreateObject(c->name).AddComponent<engine::AudioSource>();
        s->clip = c;
        s->loop = true;
        s->setVolume(volume);
        s->Play();
    }
    std::vector<engine::AudioSource*> pops;
    for (int i = 0; i < state.range(0); ++i) {
        auto* s = e.CreateObject("pop").AddComponent<engine::AudioSource>();
        s->clip = game::sounds::makeWrapPop(i % game::sounds::kWrapPopVariants);
        pops.push_back(s);
    }
    std::vector<int16_t> out(2 * 800);
    for (auto _ : state) {
        for (auto* p : pops)
            p->Play();
        e.audio().mix(out.data(), 800);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_MixAmbient(benchmark::State& state) {
    mixAmbient(state, 1.0f);
}
void BM_MixAmbientSilent(benchmark::State& state) {
    mixAmbient(state, 0.0f);
}

void BM_PlainSum(benchmark::State& state) {
    std::vector<const std::vector<float>*> voices;
    for (const auto& c : ambientClips())
        voices.push_back(&c->samples);
    std::vector<engine::AudioClipRef> pops;
    for (int i = 0; i < state.range(0); ++i)
        pops.push_back(game::sounds::makeWrapPop(i % game::sounds::kWrapPopVariants));
    for (const auto& p : pops)
        voices.push_back(&p->samples);
    std::vector<size_t> pos(voices.size(), 0);
    std::vector<float> sum(2 * 800);
    std::vector<int16_t> out(2 * 800);
    for (auto _ : state) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (size_t v = 0; v < voices.size(); ++v) {
            const std::vector<float>& s = *voices[v];
            size_t p = v < game::sounds::kAmbientCount ? pos[v] : 0;
            for (int i = 0; i < 800; ++i) {
                const float x = s[p] * 0.8f;
                sum[2 * static_cast<size_t>(i)] += x;
                sum[2 * static_cast<size_t>(i) + 1] += x;
                if (++p == s.size()) p = 0;
            }
            pos[v] = p;
        }
        for (size_t i = 0; i < sum.size(); ++i)
            out[i] = static_cast<int16_t>(sum[i] * 32767.0f);
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(BM_MixAmbient)->Arg(0)->Arg(4);
BENCHMARK(BM_PlainSum)->Arg(0)->Arg(4);
BENCHMARK(BM_MixAmbientSilent)->Arg(0);

// The game with its mixer open, loops made, rain and fire playing.
struct OpenMixer {
    engine::Engine e;
    explicit OpenMixer() {
        engine::UiEvents::install(e);
        e.worker().setInline(true);
        game::buildGameScene(e, game::GameSettings{});
        for (int f = 0; f < 80; ++f) {
            if (f == 1)
                e.FindPath("Canvas/TopBar/MenuButton")->GetComponent<engine::Button>()->Click();
            if (f == 40)
                e.FindPath("Canvas/Menu/Panel/SoundsButton")
                    ->GetComponent<engine::Button>()
                    ->Click();
            frame();
        }
        auto* mixer = e.FindPath("Mixer")->GetComponent<sound::AmbientManager>();
        mixer->sliders()[0]->setValue(0.8f);
        mixer->sliders()[2]->setValue(0.5f);
        for (int f = 0; f < 30; ++f)
            frame();
    }
    std::vector<int16_t> out = std::vector<int16_t>(2 * 800);
    void frame() {
        e.tick(1.0f / 60.0f);
        e.audio().mix(out.data(), 800);
    }
};

void BM_FrameMixerOpen(benchmark::State& state) {
    OpenMixer m;
    const long before = alloc_counter::allocations.load();
    int64_t frames = 0;
    for (auto _ : state) {
        m.frame();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(alloc_counter::allocations.load() - before) /
        static_cast<double>(frames);
}
BENCHMARK(BM_FrameMixerOpen)->Unit(benchmark::kMicrosecond);

void BM_StartupWhole(benchmark::State& state) {
    for (auto _ : state) {
        engine::Engine e;
        game::buildGameScene(e, game::GameSettings{});
        e.tick(1.0f / 60.0f);
        e.audio().mix(std::vector<int16_t>(1600).data(), 800);
    }
}
// The shell alone, and the shell with the mixer as the game adds it: the difference is what
// the mixer adds to start-up.
void startShell(benchmark::State& state, bool withMixer) {
    for (auto _ : state) {
        engine::Engine e;
        e.LoadScene([&](engine::Engine& en) {
            game::ShellScene shell = game::buildShell(en, game::ToyGroups{});
            if (!withMixer) return;
            game::MixerScene m = game::buildMixer(en, shell.menu);
            game::addSoundsToMenu(en, *en.FindPath("Canvas/Menu/Panel"), *m.panel);
        });
        e.tick(1.0f / 60.0f);
        e.audio().mix(std::vector<int16_t>(1600).data(), 800);
    }
}
void BM_StartupShell(benchmark::State& state) {
    startShell(state, false);
}
void BM_StartupShellAndMixer(benchmark::State& state) {
    startShell(state, true);
}
BENCHMARK(BM_StartupWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupShell)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupShellAndMixer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
