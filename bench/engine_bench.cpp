// An empty frame of the engine with many behaviours that do a little work every frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/scene/engine.h"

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

}  // namespace

BENCHMARK_MAIN();
