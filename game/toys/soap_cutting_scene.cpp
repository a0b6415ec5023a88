#include <algorithm>
#include <memory>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/audio/audio_source.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "game/sounds/toy_sounds.h"
#include "game/toys/toy_pictures.h"
#include "game/toys/toy_scenes.h"
#include "toys/soap_bubbles.h"
#include "toys/soap_raycast.h"

namespace game {

namespace {
// The bar, in world units: about 600 px wide on the 1080 x 1920 screen. Its picture is turned
// a little towards the camera so that its top and right side show (seen square on it is a
// flat rectangle). The turn is in the mesh only: the object and its collider stay square to
// the camera, the collider's front face at z = -0.4, just behind the flakes at z = -0.5, and
// the turned mesh is pushed back so that no corner of it comes in front of the flakes.
constexpr float kSoapW = 5.0f, kSoapH = 2.8f, kSoapD = 1.5f;
constexpr float kSoapZ = 0.1f;
constexpr float kColliderDepth = 1.0f;
constexpr float kSoapTiltX = -24.0f, kSoapTurnY = 18.0f;  // degrees
constexpr float kMeshNearZ = -0.45f;                      // world z of the mesh's nearest corner

// A box centred on its origin: four vertices per face, so that each face has its own normal.
engine::MeshRef makeBox(float w, float h, float d, const glm::quat& turn, float nearZ) {
    auto m = std::make_shared<engine::Mesh>();
    m->name = "soap_box";
    glm::vec3 half(w * 0.5f, h * 0.5f, d * 0.5f);
    // Each face: its normal and two in-face axes (u, v) with u x v = normal.
    const glm::vec3 faces[6][3] = {
        {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    for (const auto& f : faces) {
        auto base = static_cast<uint32_t>(m->vertices.size());
        const glm::vec3 &n = f[0], &u = f[1], &v = f[2];
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            m->vertices.push_back((n + u * c[0] + v * c[1]) * half);
            m->normals.push_back(n);
            m->uv.push_back({0.5f * (c[0] + 1.0f), 0.5f * (c[1] + 1.0f)});
        }
        // Winding: the renderer's choice of front face is the render layer's; both triangles
        // wind the same way round the face normal.
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            m->triangles.push_back(base + i);
    }
    float minZ = 0.0f;
    for (std::size_t i = 0; i < m->vertices.size(); ++i) {
        m->vertices[i] = turn * m->vertices[i];
        m->normals[i] = turn * m->normals[i];
        minZ = std::min(minZ, m->vertices[i].z);
    }
    for (auto& v : m->vertices)
        v.z += nearZ - minZ;
    m->RecalculateBounds();
    m->RecalculateTangents();
    return m;
}
}  // namespace

engine::SceneObject& buildSoapCutting(engine::Engine& e, engine::SceneObject* parent) {
    engine::SceneObject& group = e.CreateObject("SoapCutting", parent);

    // First in the group, so that it moves and starts the flakes before they update this frame.
    engine::SceneObject& cutterObj = e.CreateObject("SoapCutter", &group);
    auto* cutter = cutterObj.AddComponent<toys::SoapRaycast>();
    cutter->emissionThreshold = 4.0f;

    engine::SceneObject& soap = e.CreateObject("Soap", &group);
    soap.setTag("Soap");
    soap.transform().setLocalPosition({0.0f, 0.0f, kSoapZ});
    glm::quat turn(glm::radians(glm::vec3(kSoapTiltX, kSoapTurnY, 0.0f)));
    engine::MeshRef mesh = makeBox(kSoapW, kSoapH, kSoapD, turn, kMeshNearZ - kSoapZ);
    // The collider covers the turned bar's outline on screen (its x-y extent), a little inside
    // it so that a cut just off the picture's corner does not throw flakes into the air.
    glm::vec2 lo(0.0f), hi(0.0f);
    for (const auto& v : mesh->vertices) {
        lo = glm::min(lo, glm::vec2(v));
        hi = glm::max(hi, glm::vec2(v));
    }
    glm::vec2 extent = 0.92f * (hi - lo);
    soap.AddComponent<engine::BoxCollider>()->size = {extent.x, extent.y, kColliderDepth};
    soap.AddComponent<engine::MeshFilter>()->sharedMesh = mesh;
    auto material = std::make_shared<engine::Material>();
    material->name = "soap";
    // Waxy: a rather rough surface with a faint sheen, light wrapping round into a deeper
    // rose, so that the faces part by shade and not by hard edges.
    material->color = {0.98f, 0.62f, 0.74f, 1.0f};
    material->params["surface"] = glm::vec4(0.42f, 0.0f, 0.35f, 0.25f);
    material->params["subsurface"] = glm::vec4(0.86f, 0.36f, 0.52f, 0.5f);
    material->params["translucency"] = glm::vec4(0.0f, 0.45f, 0.2f, 0.0f);
    soap.AddComponent<engine::MeshRenderer>()->material = material;

    // The flakes die where they reach the soap's base line, which stands for the table.
    engine::SceneObject& table = e.CreateObject("SoapTable", &group);
    table.transform().setLocalPosition({0.0f, lo.y, 0.0f});

    engine::SceneObject& sounds = e.CreateObject("SoapScrapeSounds", &group);
    std::vector<engine::AudioSource*> scrapes;
    // Three sources of the one scrape: each landing flake report restarts one of them, and
    // the others ring on under it.
    engine::AudioClipRef scrape = sounds::makeSoapScrape();
    for (int i = 0; i < 3; ++i) {
        engine::SceneObject& s = e.CreateObject("Scrape" + std::to_string(i), &sounds);
        auto* src = s.AddComponent<engine::AudioSource>();
        src->clip = scrape;
        // No two pops alike: a little higher or lower, a little softer, each time.
        src->randomPitch = 0.07f;
        src->randomVolume = 0.3f;
        scrapes.push_back(src);
    }

    engine::SceneObject& flakesObj = e.CreateObject("SoapParticles", &group);
    flakesObj.transform().setLocalPosition({0.0f, 0.0f, toys::SoapRaycast::kParticleDepth});
    auto* flakes = flakesObj.AddComponent<engine::ParticleSystem>();
    flakes->maxParticles = 200;
    flakes->looping = true;
    flakes->duration = 1.0f;
    // Few enough that about half a dozen land each second: each landing restarts a scrape.
    flakes->rateOverTime = 20.0f;
    flakes->startLifetime = {0.8f, 1.4f};
    flakes->startSpeed = {0.8f, 2.2f};
    flakes->startSize = {0.14f, 0.30f};
    // Cut soap is paler than the bar's shaded faces, so that the shavings stand out on it.
    flakes->startColorMin = {1.0f, 0.78f, 0.85f, 1.0f};
    flakes->startColorMax = {1.0f, 0.92f, 0.95f, 1.0f};
    flakes->gravity = {0.0f, -9.0f, 0.0f};
    flakes->drag = 0.5f;
    flakes->fadeOut = false;
    flakes->shape = engine::ParticleSystem::Shape::Cone;
    flakes->coneDirection = {0.0f, 0.5f, -1.0f};  // out of the soap, towards the player
    flakes->coneAngle = 40.0f;
    flakes->shapeRadius = 0.05f;
    flakes->texture = makeSoapShavingTexture();
    flakes->collision = engine::ParticleSystem::CollisionMode::Plane;
    flakes->collisionPlane = &table;
    flakes->bounce = 0.0f;
    flakes->lifetimeLoss = 1.0f;
    flakesObj.AddComponent<toys::ParticleSound>()->collisionSounds = scrapes;

    cutter->soapParticles = flakes;
    return group;
}

}  // namespace game
