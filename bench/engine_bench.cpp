// An empty frame of the engine with many behaviours that do a little work every frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/scene/engine.h"
#include "engine/scene/ref.h"

#include "tests/support/alloc_counter.h"

namespace {

class Spinner : public engine::Behaviour<Spinner> {
  public:
    static constexpr const char* kTypeName = "Spinner";
    float angle = 0.0f;
    void Update() override { angle += 90.0f * engine().time().deltaTime; }
};

void BM_EmptyFrame(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    engine::Engine e;
    e.LoadScene([n](engine::Engine& en) {
        for (int i = 0; i < n; ++i)
            en.CreateObject("o").AddComponent<Spinner>();
    });
    for (int i = 0; i < 3; ++i)
        e.tick(1.0f / 60.0f);  // starts done, lists settled
    long before = alloc_counter::allocations.load();
    for (auto _ : state)
        e.tick(1.0f / 60.0f);
    long allocs = alloc_counter::allocations.load() - before;
    state.counters["ns_per_update"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EmptyFrame)->Arg(1000)->Arg(10000);

// A component with no per-frame work, as most are (meshes, colliders, interface images).
class Holder : public engine::Behaviour<Holder> {
  public:
    static constexpr const char* kTypeName = "Holder";
    int value = 0;
};

// 100 updating behaviours among `range(0)` objects that each hold two components without an
// Update: the frame's cost should follow the 100, not the whole scene.
void BM_FrameAmongStillComponents(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    engine::Engine e;
    e.LoadScene([n](engine::Engine& en) {
        for (int i = 0; i < n; ++i) {
            auto& o = en.CreateObject("o");
            o.AddComponent<Holder>();
            o.AddComponent<Holder>();
            if (i % (n / 100) == 0) o.AddComponent<Spinner>();
        }
    });
    for (int i = 0; i < 3; ++i)
        e.tick(1.0f / 60.0f);
    long before = alloc_counter::allocations.load();
    for (auto _ : state)
        e.tick(1.0f / 60.0f);
    long allocs = alloc_counter::allocations.load() - before;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameAmongStillComponents)->Arg(1000)->Arg(10000);

// Reading a reference: the engine's id lookup and the type-tag compare, among `n` live
// components, for a final class and for a base class (a dynamic_cast).
void BM_RefGet(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    engine::Engine e;
    std::vector<engine::Ref<Spinner>> refs;
    std::vector<engine::Ref<engine::Component>> bases;
    for (int i = 0; i < n; ++i) {
        auto* s = e.CreateObject("o").AddComponent<Spinner>();
        refs.emplace_back(s);
        bases.emplace_back(s);
    }
    const bool base = state.range(1) != 0;
    size_t k = 0;
    for (auto _ : state) {
        k = (k + 7919) % refs.size();  // a stride through the table, not one warm entry
        if (base)
            benchmark::DoNotOptimize(bases[k].get());
        else
            benchmark::DoNotOptimize(refs[k].get());
    }
}
BENCHMARK(BM_RefGet)->Args({1000, 0})->Args({1000, 1})->Args({10000, 0});

}  // namespace

BENCHMARK_MAIN();
