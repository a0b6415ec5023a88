// The soft-body frame of the slime: every finger's pressure pass, then spring, damping and move
// for every vertex, then bounds, normals and tangents. Two variants of the same steps on the
// same mesh and presses:
//   Jellyfier - the game's (JellyBody): columns of floats, presses gathered into one pass,
//               vectorised loops, normals and tangents row by row on the slime's grid;
//   Plain     - what a competent programmer writes first: one struct per vertex, the press
//               point taken into local space once per press, std::pow, the same bounds, and
//               area-weighted normals and uv tangents summed over the triangle list into
//               arrays kept between frames (the uv terms of each triangle worked out once).
// Both make tangents only in the cases with tangents:1 (something reads them), as the game's
// slime does not while its material needs none.
// BM_Jellyfier and BM_Plain give each one's time per vertex. BM_Ratio runs the two in
// alternating rounds in one process (thread CPU time, so a round is not charged for time the
// machine gave to others) and reports the median over rounds of Plain / Jellyfier and of
// each one's ns per vertex: the figure to quote on a shared machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/mesh/mesh_filter.h"
#include "engine/scene/engine.h"
#include "game/slime/slime_mesh.h"
#include "slime/jellyfier.h"
#include "tests/slime/jelly_script.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
// A bouncy slime; aoe off the exact shortcuts so that the power function is the general one.
constexpr float kBounce = 120.0f, kStiffness = 3.0f;
constexpr float kPressure = 18.0f, kElevation = 0.05f, kFollow = 0.04f, kMaxFollow = 0.02f,
                kAoe = 1.7f, kSum = 1.0f;

// The plain soft body.
class PlainBody {
  public:
    explicit PlainBody(const engine::Mesh& rest) : mesh_(rest) {
        for (const glm::vec3& p : rest.vertices)
            v_.push_back({p, p, glm::vec3(0.0f)});
        const auto n = rest.vertices.size();
        normalSum_.resize(n);
        tangentSum_.resize(n);
        bitangentSum_.resize(n);
        for (size_t t = 0; t + 2 < rest.triangles.size(); t += 3) {
            Tri tri{rest.triangles[t], rest.triangles[t + 1], rest.triangles[t + 2], {}, {}, 0.0f};
            glm::vec2 d1 = rest.uv[tri.b] - rest.uv[tri.a], d2 = rest.uv[tri.c] - rest.uv[tri.a];
            float det = d1.x * d2.y - d2.x * d1.y;
            if (std::fabs(det) >= 1e-20f) tri = {tri.a, tri.b, tri.c, d1, d2, 1.0f / det};
            tris_.push_back(tri);
        }
    }

    void press(const engine::Transform& t, const glm::vec3& world, float pressure, float elevation,
               float follow, float maxFollow, float aoe, float sum, float dt) {
        const glm::vec3 q = t.InverseTransformPoint(world);
        for (Vertex& x : v_) {
            glm::vec3 d = x.pos - q;
            float r = glm::length(d);
            float f = pressure / (std::pow(r, aoe) + sum);
            x.vel += d * (f * dt) + glm::vec3(0.0f, 0.0f, elevation * f);
            if (r != 0.0f) {
                glm::vec3 disp = x.pos - x.rest;
                glm::vec3 g = glm::vec3(disp.x, disp.y, 0.0f) * follow / r;
                if (glm::length(g) < maxFollow) x.vel += g;
            }
        }
    }

    void update(float bounce, float stiffness, float dt, bool tangents) {
        glm::vec3 lo(INFINITY), hi(-INFINITY);
        for (size_t i = 0; i < v_.size(); ++i) {
            Vertex& x = v_[i];
            x.vel -= (x.pos - x.rest) * bounce * dt;
            x.vel *= 1.0f - stiffness * dt;
            x.pos += x.vel * dt;
            mesh_.vertices[i] = x.pos;
            lo = glm::min(lo, x.pos);
            hi = glm::max(hi, x.pos);
        }
        mesh_.bounds.center = (lo + hi) * 0.5f;
        mesh_.bounds.extents = (hi - lo) * 0.5f;
        std::fill(normalSum_.begin(), normalSum_.end(), glm::vec3(0.0f));
        std::fill(tangentSum_.begin(), tangentSum_.end(), glm::vec3(0.0f));
        std::fill(bitangentSum_.begin(), bitangentSum_.end(), glm::vec3(0.0f));
        const std::vector<glm::vec3>& p = mesh_.vertices;
        for (const Tri& t : tris_) {
            glm::vec3 e1 = p[t.b] - p[t.a], e2 = p[t.c] - p[t.a];
            glm::vec3 n = glm::cross(e1, e2);
            normalSum_[t.a] += n;
            normalSum_[t.b] += n;
            normalSum_[t.c] += n;
            if (!tangents || t.r == 0.0f) continue;
            glm::vec3 s = (e1 * t.d2.y - e2 * t.d1.y) * t.r;
            glm::vec3 b = (e2 * t.d1.x - e1 * t.d2.x) * t.r;
            for (uint32_t k : {t.a, t.b, t.c}) {
                tangentSum_[k] += s;
                bitangentSum_[k] += b;
            }
        }
        for (size_t i = 0; i < p.size(); ++i) {
            float len = glm::length(normalSum_[i]);
            glm::vec3 n = len > 0.0f ? normalSum_[i] / len : glm::vec3(0.0f);
            mesh_.normals[i] = n;
            if (!tangents) continue;
            glm::vec3 t = tangentSum_[i] - n * glm::dot(n, tangentSum_[i]);
            float tl = glm::length(t);
            if (tl > 1e-12f) {
                t /= tl;
                float w = glm::dot(glm::cross(n, t), bitangentSum_[i]) < 0.0f ? -1.0f : 1.0f;
                mesh_.tangents[i] = glm::vec4(t, w);
            } else {
                mesh_.tangents[i] = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
            }
        }
    }

    const engine::Mesh& mesh() const { return mesh_; }

  private:
    struct Vertex {
        glm::vec3 rest, pos, vel;
    };
    struct Tri {
        uint32_t a, b, c;
        glm::vec2 d1, d2;
        float r;  // 0: no tangent from this triangle's uvs
    };
    engine::Mesh mesh_;
    std::vector<Vertex> v_;
    std::vector<Tri> tris_;
    std::vector<glm::vec3> normalSum_, tangentSum_, bitangentSum_;
};

// A slime placed off the origin, turned and scaled under a parent, so that the world-to-local
// conversion is a real one, with fingers on its front.
struct Scene {
    engine::Engine engine;
    engine::SceneObject* slime = nullptr;
    slime::Jellyfier* jelly = nullptr;
    engine::MeshRef rest;
    std::vector<glm::vec3> fingers;  // world

    bool tangents = false;

    Scene(int vertices, int fingerCount, bool withTangents) : tangents(withTangents) {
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
        jelly->ownMesh()->tangentsWanted = tangents;
        const glm::vec2 spots[] = {
            {0.0f, 0.0f}, {0.8f, 0.5f}, {-0.9f, 0.3f}, {0.4f, -1.0f}, {-0.5f, -0.7f}};
        for (int k = 0; k < fingerCount; ++k) {
            glm::vec2 s = spots[k % 5];
            float z =
                -shape.depth * std::sqrt(1.0f - glm::dot(s, s) / (shape.radius * shape.radius));
            fingers.push_back(slime->transform().TransformPoint({s.x, s.y, z}));
        }
    }

    [[gnu::noinline]] void jellyfierFrame() {
        for (const glm::vec3& p : fingers)
            jelly->ApplyPressureToPoint(p, kPressure, kElevation, kFollow, kMaxFollow, kAoe, kSum);
        jelly->UpdateVertices();
        benchmark::DoNotOptimize(jelly->ownMesh()->normals.data());
        benchmark::ClobberMemory();
    }
    [[gnu::noinline]] void plainFrame(PlainBody& plain) {
        const engine::Transform& t = slime->transform();
        for (const glm::vec3& p : fingers)
            plain.press(t, p, kPressure, kElevation, kFollow, kMaxFollow, kAoe, kSum, kDt);
        plain.update(kBounce, kStiffness, kDt, tangents);
        benchmark::DoNotOptimize(plain.mesh().normals.data());
        benchmark::ClobberMemory();
    }
};

void perVertex(benchmark::State& state, int vertices) {
    state.counters["ns_per_vertex"] = benchmark::Counter(
        static_cast<double>(vertices),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

Scene sceneFor(const benchmark::State& state) {
    return Scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                 state.range(2) != 0);
}

void BM_Jellyfier(benchmark::State& state) {
    Scene scene = sceneFor(state);
    for (auto _ : state)
        scene.jellyfierFrame();
    perVertex(state, scene.jelly->vertexCount());
}

void BM_Plain(benchmark::State& state) {
    Scene scene = sceneFor(state);
    PlainBody plain(*scene.rest);
    for (auto _ : state)
        scene.plainFrame(plain);
    perVertex(state, scene.jelly->vertexCount());
}

double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// Rounds of about 20 ms of each variant, alternating, the order swapped every round.
void BM_Ratio(benchmark::State& state) {
    Scene scene = sceneFor(state);
    PlainBody plain(*scene.rest);
    const int vertices = scene.jelly->vertexCount();
    const int frames = std::max(3, 2000000 / (vertices * static_cast<int>(state.range(1) + 1)));
    const int rounds = 15;
    std::vector<double> fast, slow, ratio;
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            double tf = 0.0, ts = 0.0;
            for (int half = 0; half < 2; ++half) {
                const bool jellyFirst = (r + half) % 2 == 0;
                const double t0 = threadSeconds();
                for (int f = 0; f < frames; ++f)
                    jellyFirst ? scene.jellyfierFrame() : scene.plainFrame(plain);
                (jellyFirst ? tf : ts) = threadSeconds() - t0;
            }
            const double scale = 1e9 / (static_cast<double>(frames) * vertices);
            fast.push_back(tf * scale);
            slow.push_back(ts * scale);
            ratio.push_back(ts / tf);
        }
    }
    state.counters["jelly_ns_per_vertex"] = median(fast);
    state.counters["plain_ns_per_vertex"] = median(slow);
    state.counters["ratio"] = median(ratio);
    state.counters["ratio_min"] = *std::min_element(ratio.begin(), ratio.end());
    state.counters["ratio_max"] = *std::max_element(ratio.begin(), ratio.end());
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int v : {10000, 40000, 160000})
        for (int f : {1, 5})
            for (int t : {0, 1})
                b->Args({v, f, t});
    b->ArgNames({"vertices", "fingers", "tangents"})->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_Jellyfier)->Apply(sizes);
BENCHMARK(BM_Plain)->Apply(sizes);
BENCHMARK(BM_Ratio)->Apply(sizes)->Iterations(1);

// `--frames=N,VERTICES,FINGERS[,TANGENTS]` runs N frames of each variant and nothing else, for
// callgrind's instruction counts (README of bench/ gives the command).
int framesOnly(const char* arg) {
    int n = 0, vertices = 0, fingers = 0, tangents = 0;
    if (std::sscanf(arg, "--frames=%d,%d,%d,%d", &n, &vertices, &fingers, &tangents) < 3) return 2;
    Scene scene(vertices, fingers, tangents != 0);
    PlainBody plain(*scene.rest);
    for (int f = 0; f < n; ++f)
        scene.jellyfierFrame();
    for (int f = 0; f < n; ++f)
        scene.plainFrame(plain);
    std::printf("%d frames of %d vertices, %d fingers\n", n, scene.jelly->vertexCount(), fingers);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], "--frames=", 9) == 0) return framesOnly(argv[1]);
    // The bits this build's kernel gives for the determinism test's script, to compare with
    // other builds' (the page's: scripts/web_measure.sh) and with the test's pinned hashes.
    const slimetest::ScriptHashes grid = slimetest::runJellyScript(false, 0, nullptr),
                                  general = slimetest::runJellyScript(true, 0, nullptr),
                                  none = slimetest::runJellyScript(false, 1000, nullptr),
                                  dragged = slimetest::runJellyScript(false, 0, nullptr, true);
    std::printf(
        "soft-body bits: state %016llx %016llx %016llx tangents %016llx %016llx dragged "
        "%016llx %016llx\n",
        static_cast<unsigned long long>(grid.state), static_cast<unsigned long long>(general.state),
        static_cast<unsigned long long>(none.state), static_cast<unsigned long long>(grid.tangents),
        static_cast<unsigned long long>(general.tangents),
        static_cast<unsigned long long>(dragged.state),
        static_cast<unsigned long long>(dragged.tangents));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
