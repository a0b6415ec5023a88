// An empty frame of the engine with many behaviours that do a little work every frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/scene/engine.h"

// The replacement pair below is matched; gcc cannot see that across the declarations.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Counts heap allocations of the whole program, to show steady frames allocate nothing.
static std::atomic<long> gAllocations{0};
void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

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
    long before = gAllocations.load();
    for (auto _ : state)
        e.tick(1.0f / 60.0f);
    long allocs = gAllocations.load() - before;
    state.counters["ns_per_update"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EmptyFrame)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
