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
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "game/screen_canvas.h"
#include "game/sound/toy_sounds.h"
#include "game/toys/toy_pictures.h"
#include "game/toys/toy_scenes.h"
#include "toys/soap_bubbles.h"
#include "toys/soap_carver.h"
#include "toys/soap_raycast.h"

namespace game {

namespace {
// The bar, in world units: about 880 px wide on the 1080 x 1920 screen, large in the view so
// that every groove and curl reads. Its picture is turned
// a little towards the camera so that its top and right side show (seen square on it is a
// flat rectangle). The turn is in the mesh only: the object and its collider stay square to
// the camera, the collider's front face at z = -0.4, just behind the flakes at z = -0.5, and
// the turned mesh is pushed back so that no corner of it comes in front of the flakes.
constexpr float kSoapW = 7.4f, kSoapH = 4.2f, kSoapD = 2.2f;
constexpr float kSoapZ = 0.1f;
constexpr float kColliderDepth = 1.0f;
constexpr float kSoapTiltX = -24.0f, kSoapTurnY = 18.0f;  // degrees
constexpr float kMeshNearZ = -0.45f;                      // world z of the mesh's nearest corner

}  // namespace

engine::SceneObject& buildSoapCutting(engine::Engine& e, engine::SceneObject* parent) {
    engine::SceneObject& group = e.CreateObject("SoapCutting", parent);
    // A warm, bright kitchen wall behind the bar.
    addToyBackdrop(e, &group, "soap_backdrop", {0.84f, 0.78f, 0.72f}, {0.62f, 0.5f, 0.42f},
                   {0.97f, 0.93f, 0.88f});

    // First in the group, so that it moves and starts the flakes before they update this frame.
    engine::SceneObject& cutterObj = e.CreateObject("SoapCutter", &group);
    auto* cutter = cutterObj.AddComponent<toys::SoapRaycast>();
    cutter->emissionThreshold = 4.0f;

    engine::SceneObject& soap = e.CreateObject("Soap", &group);
    soap.setTag("Soap");
    soap.transform().setLocalPosition({0.0f, 0.0f, kSoapZ});
    toys::SoapBarShape bar;
    bar.size = {kSoapW, kSoapH, kSoapD};
    bar.turn = glm::quat(glm::radians(glm::vec3(kSoapTiltX, kSoapTurnY, 0.0f)));
    // Pushed back so that the turned bar's nearest corner sits at kMeshNearZ.
    glm::vec2 lo(0.0f), hi(0.0f);
    float nearest = 0.0f;
    for (float x : {-0.5f, 0.5f})
        for (float y : {-0.5f, 0.5f})
            for (float z : {-0.5f, 0.5f}) {
                glm::vec3 v = bar.turn * (glm::vec3(x, y, z) * bar.size);
                lo = glm::min(lo, glm::vec2(v));
                hi = glm::max(hi, glm::vec2(v));
                nearest = std::min(nearest, v.z);
            }
    bar.offset = {0.0f, 0.0f, kMeshNearZ - kSoapZ - nearest};
    // The collider covers the turned bar's outline on screen (its x-y extent), a little inside
    // it so that a cut just off the picture's corner does not throw flakes into the air.
    glm::vec2 extent = 0.92f * (hi - lo);
    soap.AddComponent<engine::BoxCollider>()->size = {extent.x, extent.y, kColliderDepth};
    soap.AddComponent<engine::MeshFilter>();  // the carver makes the bar's mesh
    soap.AddComponent<engine::MeshRenderer>();
    auto* carver = soap.AddComponent<toys::SoapCarver>();
    carver->shape = bar;
    // The finer grid of the larger face: a groove's edge stays crisp.
    carver->columns = 168;
    carver->rows = 96;
    for (int look = 0; look < kSoapLooks; ++look) {
        auto material = std::make_shared<engine::Material>();
        material->name = std::string("soap_") + soapLookName(look);
        // Waxy: a rather rough surface with a faint sheen, light wrapping round into a deeper
        // shade, so that the faces and the grooves part by shade and not by hard edges.
        material->texture = makeSoapBarTexture(look);
        material->params["surface"] = glm::vec4(0.42f, 0.0f, 0.35f, 0.25f);
        glm::vec4 curl = soapCurlColor(look);
        material->params["subsurface"] = glm::vec4(glm::vec3(curl) * 0.7f, 0.5f);
        material->params["translucency"] = glm::vec4(0.0f, 0.45f, 0.2f, 0.0f);
        carver->looks.push_back(material);
        carver->curlColors.push_back(curl);
    }

    // The flakes die where they reach the soap's base line, which stands for the table.
    engine::SceneObject& table = e.CreateObject("SoapTable", &group);
    table.transform().setLocalPosition({0.0f, lo.y, 0.0f});

    engine::SceneObject& sounds = e.CreateObject("SoapScrapeSounds", &group);
    std::vector<engine::Ref<engine::AudioSource>> scrapes;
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

    // The curls peeled off by the carving: they fall and stay a while in a pile on the table.
    engine::SceneObject& curlsObj = e.CreateObject("SoapCurls", &group);
    auto* curls = curlsObj.AddComponent<engine::ParticleSystem>();
    curls->maxParticles = 240;
    curls->looping = false;
    curls->rateOverTime = 0.0f;  // only what the carver emits
    curls->startLifetime = {14.0f, 20.0f};
    curls->startSpeed = {0.4f, 1.4f};
    curls->startSize = {0.26f, 0.46f};
    curls->gravity = {0.0f, -9.0f, 0.0f};
    curls->drag = 1.2f;
    curls->fadeOut = false;
    curls->shape = engine::ParticleSystem::Shape::Cone;
    curls->coneDirection = {0.0f, 0.6f, -1.0f};
    curls->coneAngle = 35.0f;
    curls->shapeRadius = 0.08f;
    curls->texture = makeSoapShavingTexture();
    curls->collision = engine::ParticleSystem::CollisionMode::Plane;
    curls->collisionPlane = &table;
    curls->bounce = 0.0f;
    curls->lifetimeLoss = 0.0f;
    curls->sendCollisionMessages = false;
    carver->curls = curls;

    // The cut's own sound, from the first move of the blade to its stop.
    auto* carve = e.CreateObject("SoapCarveSound", &sounds).AddComponent<engine::AudioSource>();
    carve->clip = sounds::makeSoapCarve();
    carve->loop = true;
    carver->carveSound = carve;

    // The key for a fresh bar, under the shell's top bar at the right: the carving stays until
    // the player asks (or has carved the bar nearly away).
    engine::SceneObject& canvasObj = e.CreateObject("SoapCanvas", &group);
    game::addScreenCanvas(canvasObj, 10);
    engine::SceneObject& key = e.CreateObject("NewSoapButton", &canvasObj);
    auto* rt = key.AddComponent<engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {1.0f, 1.0f};
    rt->anchoredPosition = {-ToyLayout::kGap, -(ToyLayout::kTopBar + ToyLayout::kGap)};
    rt->sizeDelta = {ToyLayout::kResetKeyW, ToyLayout::kResetKeyH};
    key.AddComponent<engine::Image>()->sprite = makeResetButtonSprite();
    // A click after the soap is gone does nothing.
    key.AddComponent<engine::Button>()->addListener(carver, &toys::SoapCarver::NextSoap);
    return group;
}

}  // namespace game
