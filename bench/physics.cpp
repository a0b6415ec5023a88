// Cost of keeping the physics world in step with the scene: ray casts and steps over a few
// hundred colliders, with everything still or everything moved before each call. Compare the
// variants within one run (the machines are shared): the "moved" ones pay for re-placing every
// body, the "still" ones only for reading the transforms.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/mesh/mesh.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/engine.h"

namespace {

using engine::Engine;
using engine::SceneObject;

// A grid of `n` static balls and boxes in the plane z = 0, under one parent each ten.
std::vector<SceneObject*> staticGrid(Engine& e, int n) {
    std::vector<SceneObject*> objects;
    SceneObject* group = nullptr;
    for (int i = 0; i < n; ++i) {
        if (i % 10 == 0) group = &e.CreateObject("group");
        SceneObject& o = e.CreateObject("item", group);
        o.transform().setLocalPosition(
            {static_cast<float>(i % 20) - 10.0f, static_cast<float>(i / 20) - 8.0f, 0.0f});
        if (i % 2)
            o.AddComponent<engine::SphereCollider>()->radius = 0.4f;
        else
            o.AddComponent<engine::BoxCollider>()->size = glm::vec3(0.6f);
        objects.push_back(&o);
    }
    return objects;
}

void BM_RaycastStill(benchmark::State& state) {
    Engine e;
    staticGrid(e, static_cast<int>(state.range(0)));
    engine::Ray ray{{0.1f, 0.1f, -15.0f}, {0, 0, 1}};
    for (auto _ : state)
        benchmark::DoNotOptimize(e.physics().Raycast(ray));
}
BENCHMARK(BM_RaycastStill)->Arg(10)->Arg(100)->Arg(300);

void BM_RaycastAllMoved(benchmark::State& state) {
    Engine e;
    std::vector<SceneObject*> objects = staticGrid(e, static_cast<int>(state.range(0)));
    engine::Ray ray{{0.1f, 0.1f, -15.0f}, {0, 0, 1}};
    float wobble = 0.0f;
    for (auto _ : state) {
        wobble = wobble > 0.0f ? -0.01f : 0.01f;
        for (SceneObject* o : objects) {
            glm::vec3 p = o->transform().localPosition();
            o->transform().setLocalPosition({p.x, p.y, wobble});
        }
        benchmark::DoNotOptimize(e.physics().Raycast(ray));
    }
}
BENCHMARK(BM_RaycastAllMoved)->Arg(10)->Arg(100)->Arg(300);

// One frame of simulation: `n` marbles resting on a floor among 300 static colliders.
void BM_StepMarbles(benchmark::State& state) {
    Engine e;
    staticGrid(e, 300);
    SceneObject& floor = e.CreateObject("floor");
    floor.transform().setLocalPosition({0, -20, 0});
    floor.AddComponent<engine::BoxCollider>()->size = {40, 1, 40};
    for (int i = 0; i < state.range(0); ++i) {
        SceneObject& m = e.CreateObject("marble");
        m.transform().setLocalPosition(
            {static_cast<float>(i % 10) - 5.0f, -19.2f, static_cast<float>(i / 10) - 5.0f});
        m.AddComponent<engine::SphereCollider>()->radius = 0.25f;
        m.AddComponent<engine::Rigidbody>();
    }
    for (int i = 0; i < 60; ++i)
        e.physics().step(engine::PhysicsWorld::kFixedStep);  // settle
    for (auto _ : state)
        e.physics().step(engine::PhysicsWorld::kFixedStep);
}
BENCHMARK(BM_StepMarbles)->Arg(1)->Arg(20)->Arg(100);

// A ray on a soft-body sized triangle mesh (a 64 x 64 grid, 8192 triangles).
void BM_RaycastMesh(benchmark::State& state) {
    Engine e;
    auto mesh = std::make_shared<engine::Mesh>();
    const int n = 64;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            mesh->vertices.push_back({static_cast<float>(x) / n - 0.5f,
                                      static_cast<float>(y) / n - 0.5f,
                                      0.05f * static_cast<float>((x * 7 + y * 3) % 5)});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            uint32_t a = static_cast<uint32_t>(y * (n + 1) + x), b = a + 1,
                     c = a + static_cast<uint32_t>(n + 1), d = c + 1;
            mesh->triangles.insert(mesh->triangles.end(), {a, c, b, b, c, d});
        }
    SceneObject& slime = e.CreateObject("slime");
    slime.transform().setLocalScale(glm::vec3(6.0f));
    slime.AddComponent<engine::MeshCollider>()->sharedMesh = mesh;
    engine::Ray ray{{0.37f, -0.81f, -15.0f}, {0, 0, 1}};
    for (auto _ : state)
        benchmark::DoNotOptimize(e.physics().Raycast(ray));
}
BENCHMARK(BM_RaycastMesh);

}  // namespace

BENCHMARK_MAIN();
