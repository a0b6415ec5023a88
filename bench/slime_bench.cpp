// The soft-body frame of the slime: every finger's pressure pass, then spring, damping and move
// for every vertex, then bounds, normals and tangents. Two variants of the same steps on the
// same mesh and presses, in one run:
//   Jellyfier  - the game's: columns of floats, the point taken into local space once per
//                press, presses gathered before one pass, vectorised loops, normals and
//                tangents from a precomputed vertex-triangle adjacency;
//   PerVertex  - the plain one: a JellyVertex object per vertex, the point taken into local
//                space per vertex, the mesh's generic Recalculate functions.
// After the table, the ratio PerVertex / Jellyfier (CPU time) for each size and finger count.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/mesh/mesh_filter.h"
#include "engine/scene/engine.h"
#include "game/slime/slime_mesh.h"
#include "slime/jelly_reference.h"
#include "slime/jellyfier.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
// A bouncy slime; aoe off the exact shortcuts so that the power function is the general one.
constexpr float kBounce = 120.0f, kStiffness = 3.0f;
constexpr float kPressure = 18.0f, kElevation = 0.05f, kFollow = 0.04f, kMaxFollow = 0.02f,
                kAoe = 1.7f, kSum = 1.0f;

// A slime placed off the origin, turned and scaled under a parent, so that the world-to-local
// conversion is a real one, with fingers on its front.
struct Scene {
    engine::Engine engine;
    engine::SceneObject* slime = nullptr;
    slime::Jellyfier* jelly = nullptr;
    engine::MeshRef rest;
    std::vector<glm::vec3> fingers;  // world

    Scene(int vertices, int fingerCount) {
        game::SlimeMeshShape shape = game::slimeShapeWithVertices(vertices);
        rest = game::makeSlimeMesh(shape);
        engine.LoadScene([&](engine::Engine& e) {
            auto& root = e.CreateObject("Toy");
            root.transform().setLocalPosition({0.2f, -0.1f, 0.0f});
            slime = &e.CreateObject("Slime", &root);
            slime->transform().setLocalPosition({0.3f, -0.2f, 0.5f});
            slime->transform().setLocalEulerDegrees({5.0f, 20.0f, 0.0f});
            slime->transform().setLocalScale({1.1f, 1.1f, 1.0f});
            slime->AddComponent<engine::MeshFilter>()->sharedMesh = rest;
            jelly = slime->AddComponent<slime::Jellyfier>();
            jelly->bounceSpeed = kBounce;
            jelly->stiffness = kStiffness;
        });
        engine.tick(kDt);  // set-up
        const glm::vec2 spots[] = {
            {0.0f, 0.0f}, {0.8f, 0.5f}, {-0.9f, 0.3f}, {0.4f, -1.0f}, {-0.5f, -0.7f}};
        for (int k = 0; k < fingerCount; ++k) {
            glm::vec2 s = spots[k % 5];
            float z =
                -shape.depth * std::sqrt(1.0f - glm::dot(s, s) / (shape.radius * shape.radius));
            fingers.push_back(slime->transform().TransformPoint({s.x, s.y, z}));
        }
    }
};

void setCounters(benchmark::State& state, int vertices) {
    state.counters["ns_per_vertex"] = benchmark::Counter(
        static_cast<double>(vertices),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["vertices"] = vertices;
}

void BM_Jellyfier(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    slime::Jellyfier& jelly = *scene.jelly;
    for (auto _ : state) {
        for (const glm::vec3& p : scene.fingers)
            jelly.ApplyPressureToPoint(p, kPressure, kElevation, kFollow, kMaxFollow, kAoe, kSum);
        jelly.UpdateVertices();
        benchmark::DoNotOptimize(jelly.ownMesh()->vertices.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, jelly.vertexCount());
}

void BM_PerVertex(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    slime::JellyReference ref(*scene.rest);
    const engine::Transform& t = scene.slime->transform();
    for (auto _ : state) {
        for (const glm::vec3& p : scene.fingers)
            ref.ApplyPressureToPoint(t, p, kPressure, kElevation, kFollow, kMaxFollow, kAoe, kSum,
                                     kDt);
        ref.UpdateVertices(kBounce, kStiffness, kDt);
        benchmark::DoNotOptimize(ref.mesh.vertices.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, ref.mesh.vertexCount());
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int v : {10000, 40000, 160000})
        for (int f : {1, 5})
            b->Args({v, f});
    b->ArgNames({"vertices", "fingers"})->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_Jellyfier)->Apply(sizes);
BENCHMARK(BM_PerVertex)->Apply(sizes);

// Console output, plus the CPU time of each run kept for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred) {
                if (!cpu_.count(r.benchmark_name())) order_.push_back(r.benchmark_name());
                cpu_[r.benchmark_name()] = r.GetAdjustedCPUTime();
            }
    }
    void printRatios() const {
        std::printf("\n%-28s %12s %12s %8s\n", "case (CPU us)", "PerVertex", "Jellyfier", "ratio");
        const std::string fastPrefix = "BM_Jellyfier/";
        for (const std::string& name : order_) {
            if (name.rfind(fastPrefix, 0) != 0) continue;
            std::string rest = name.substr(fastPrefix.size());
            auto slow = cpu_.find("BM_PerVertex/" + rest);
            double fast = cpu_.at(name);
            if (slow == cpu_.end() || fast <= 0.0) continue;
            std::printf("%-28s %12.1f %12.1f %7.1fx\n", rest.c_str(), slow->second, fast,
                        slow->second / fast);
        }
    }

  private:
    std::map<std::string, double> cpu_;
    std::vector<std::string> order_;  // as run
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
