#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/audio/audio_source.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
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
#include "toys/soap_curls.h"
#include "toys/soap_raycast.h"

namespace game {

namespace {

using L = ToyLayout;

// The bar, in world units at the scale it has on the 1080 x 1920 screen (about 880 px wide
// there). Its picture is turned a little towards the camera so that its top and right side
// show (seen square on it is a flat rectangle). The turn is in the mesh only: the object stays
// square to the camera, its collider is the bar's outline seen from the camera laid flat just
// behind the flakes (z = -0.5), and the turned mesh is pushed back so that its nearest corner
// stays at kMeshNearZ whatever the bar's scale.
constexpr float kSoapW = 7.4f, kSoapH = 4.2f, kSoapD = 2.2f;
constexpr float kSoapZ = 0.1f;
constexpr float kColliderZ = -0.4f;  // world z of the collider, just behind the flakes
constexpr float kSoapTiltX = -24.0f, kSoapTurnY = 18.0f;  // degrees
constexpr float kMeshNearZ = -0.45f;                      // world z of the mesh's nearest corner
// The kitchen wall stands farther back than the other toys' walls, so that a bar scaled up
// for a wide screen stays in front of it: the deepest its farthest corner may reach.
constexpr float kWallZ = 16.0f;
constexpr float kMeshFarZ = 14.0f;
// The share of the free band the bar's outline may take across and up: the rest is a margin
// round it, where the curls fall and a finger starts a stroke off the bar.
constexpr float kFillAcross = 0.84f, kFillUp = 0.74f;

// The bar's eight corners in the soap object's own space (before its scale).
std::array<glm::vec3, 8> barCorners(const toys::SoapBarShape& bar) {
    std::array<glm::vec3, 8> out{};
    int i = 0;
    for (float x : {-0.5f, 0.5f})
        for (float y : {-0.5f, 0.5f})
            for (float z : {-0.5f, 0.5f})
                out[static_cast<size_t>(i++)] =
                    bar.turn * (glm::vec3(x, y, z) * bar.size) + bar.offset;
    return out;
}

// The bar's silhouette from the camera at `eye` as a flat polygon in the plane z = `plane`
// (world), in the soap object's space (`toLocal`), for its collider: `corners` are the bar's,
// in world space. A finger on the picture hits it, one beside the picture does not, and the
// hit lies just behind the flakes (the cutter puts them at a fixed depth).
std::shared_ptr<engine::Mesh> silhouetteMesh(const std::array<glm::vec3, 8>& corners, glm::vec3 eye,
                                             float plane, const glm::mat4& toLocal) {
    std::array<glm::vec2, 8> p{};
    for (size_t i = 0; i < corners.size(); ++i) {
        const glm::vec3 d = corners[i] - eye;
        const float t = std::fabs(d.z) > 1e-6f ? (plane - eye.z) / d.z : 0.0f;
        p[i] = glm::vec2(eye + d * t);
    }
    // Their convex hull, anticlockwise (the monotone chain).
    std::sort(p.begin(), p.end(),
              [](glm::vec2 a, glm::vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto turn = [](glm::vec2 o, glm::vec2 a, glm::vec2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::array<glm::vec2, 17> hull{};
    size_t n = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (n >= 2 && turn(hull[n - 2], hull[n - 1], p[i]) <= 0.0f)
            --n;
        hull[n++] = p[i];
    }
    for (size_t i = p.size() - 1, low = n + 1; i-- > 0;) {
        while (n >= low && turn(hull[n - 2], hull[n - 1], p[i]) <= 0.0f)
            --n;
        hull[n++] = p[i];
    }
    auto m = std::make_shared<engine::Mesh>();
    m->name = "soap_bar_outline";
    for (size_t i = 0; i + 1 < n; ++i)  // the last repeats the first
        m->vertices.push_back(glm::vec3(toLocal * glm::vec4(hull[i], plane, 1.0f)));
    // A fan; both faces of a triangle are hit, so its winding is free.
    for (uint32_t i = 1; i + 1 < static_cast<uint32_t>(m->vertices.size()); ++i)
        m->triangles.insert(m->triangles.end(), {0u, i, i + 1});
    m->RecalculateBounds();
    return m;
}

}  // namespace

SoapBarPlacement placeSoapBar(const engine::Screen& screen) {
    const engine::Screen::Rect safe = screen.safeRect();
    const float w = std::max(safe.w, 1.0f), h = std::max(safe.h, 1.0f);
    const float s = game::screenCanvasScale(screen);
    const float gap = L::kGap * s;
    const float keyW = L::kResetKeyW * s, keyH = L::kResetKeyH * s;
    SoapBarPlacement p;
    if (screen.landscape()) {
        // The key at the foot of the right column, as the picker's tab stands at the foot of
        // the left one; the bar in the middle between the two columns.
        p.keyAnchor = {1.0f, 0.0f};
        p.keyPosition = {-L::kGap, L::kLandscapeBottomStrip + L::kGap};
        const float bottom = (L::kLandscapeBottomStrip + L::kGap) * s;
        const float top = h - (L::kTopBar + L::kGap) * s;
        const float side = keyW + 2.0f * gap;
        p.band = {safe.x + side, safe.y + bottom, std::max(w - 2.0f * side, 1.0f),
                  std::max(top - bottom, 1.0f)};
    } else {
        // The key under the top bar at the right, in a strip of its own above the bar.
        p.keyAnchor = {1.0f, 1.0f};
        p.keyPosition = {-L::kGap, -(L::kTopBar + L::kGap)};
        const float bottom = (L::kBottomStrip + L::kGap) * s;
        const float top = h - (L::kTopBar + L::kGap) * s - keyH - gap;
        p.band = {safe.x + gap, safe.y + bottom, std::max(w - 2.0f * gap, 1.0f),
                  std::max(top - bottom, 1.0f)};
    }
    return p;
}

namespace {

// Scales and places the bar so that its outline on screen fits the middle of the band that
// placeSoapBar gives, as large as kFillAcross and kFillUp allow, and moves the table, the new
// bar key and the flakes' sizes with it; again whenever the screen changes (a window resized,
// a phone turned). The carving, the collider and the curls follow the object's scale.
class SoapBarLayout : public engine::Behaviour<SoapBarLayout> {
  public:
    static constexpr const char* kTypeName = "SoapBarLayout";
    toys::SoapBarShape bar;
    engine::SceneObject* soap = nullptr;
    engine::SceneObject* table = nullptr;
    engine::RectTransform* key = nullptr;
    engine::ParticleSystem* flakes = nullptr;
    toys::SoapCurls* curls = nullptr;

    void Start() override {
        if (flakes) {
            flakeSize_ = flakes->startSize;
            flakeSpeed_ = flakes->startSpeed;
        }
        apply();
    }
    void Update() override {
        const engine::Screen& s = engine().screen();
        const engine::Screen::Insets& in = s.insets;
        if (s.width != width_ || s.height != height_ || in.left != insets_.left ||
            in.bottom != insets_.bottom || in.right != insets_.right || in.top != insets_.top)
            apply();
    }
    void remapReferences(const engine::CloneMap& map) override {
        map.remap(soap);
        map.remap(table);
        map.remap(key);
        map.remap(flakes);
        map.remap(curls);
    }

  private:
    // Where the bar at scale k, its front kept at kMeshNearZ, shows on screen: (x, y, w, h).
    glm::vec4 outline(const engine::Camera& cam, float k, glm::vec2 at) const {
        glm::vec2 lo(1e30f), hi(-1e30f);
        for (const glm::vec3& c : corners_) {
            glm::vec3 p = cam.WorldToScreenPoint(origin(k, at) + k * c);
            lo = glm::min(lo, glm::vec2(p));
            hi = glm::max(hi, glm::vec2(p));
        }
        return {lo, hi - lo};
    }
    glm::vec3 origin(float k, glm::vec2 at) const { return {at, kMeshNearZ - k * nearest_}; }

    void apply() {
        const engine::Screen& s = engine().screen();
        width_ = s.width;
        height_ = s.height;
        insets_ = s.insets;
        const SoapBarPlacement at = placeSoapBar(s);
        if (key) {
            key->anchorMin = key->anchorMax = key->pivot = at.keyAnchor;
            key->anchoredPosition = at.keyPosition;
        }
        engine::Camera* cam = engine().mainCamera();
        if (!cam || !soap) return;
        corners_ = barCorners(bar);
        nearest_ = 0.0f;
        float farthest = 0.0f;
        for (const glm::vec3& c : corners_) {
            nearest_ = std::min(nearest_, c.z);
            farthest = std::max(farthest, c.z);
        }
        const glm::vec2 goal(at.band.x + 0.5f * at.band.w, at.band.y + 0.5f * at.band.h);
        const glm::vec2 room(kFillAcross * at.band.w, kFillUp * at.band.h);
        // The outline's middle on the band's middle, at scale k: the outline is not centred on
        // the object (the turn), so a few corrections, each moving the object by the miss.
        auto centred = [&](float k) {
            glm::vec2 xy(0.0f);
            for (int i = 0; i < 3; ++i) {
                const glm::vec4 o = outline(*cam, k, xy);
                const glm::vec2 miss = goal - (glm::vec2(o) + 0.5f * glm::vec2(o.z, o.w));
                const glm::vec3 here = cam->WorldToScreenPoint(origin(k, xy));
                const glm::vec3 there =
                    cam->ScreenToWorldPoint(glm::vec3(glm::vec2(here) + miss, here.z));
                xy = glm::vec2(there);
            }
            return xy;
        };
        // The largest scale whose outline fits the room (the outline grows with the scale), and
        // no larger than keeps the bar in front of the wall.
        float lo = 0.02f;
        float hi = std::max((kMeshFarZ - kMeshNearZ) / std::max(farthest - nearest_, 1e-3f), lo);
        if (const glm::vec4 o = outline(*cam, hi, centred(hi)); o.z <= room.x && o.w <= room.y)
            lo = hi;
        for (int i = 0; i < 40; ++i) {
            const float k = 0.5f * (lo + hi);
            const glm::vec4 o = outline(*cam, k, centred(k));
            (o.z <= room.x && o.w <= room.y ? lo : hi) = k;
        }
        const float k = lo;
        const glm::vec2 xy = centred(k);
        const glm::vec3 wasAt = soap->transform().position();
        const float wasScale = soap->transform().localScale().x;
        soap->transform().setLocalPosition(origin(k, xy));
        soap->transform().setLocalScale(glm::vec3(k));
        // The curls already cut go with the bar.
        if (curls) curls->Refit(wasAt, wasScale, soap->transform().position(), k);
        float base = 1e30f;
        for (const glm::vec3& c : corners_)
            base = std::min(base, c.y);
        if (table) table->transform().setLocalPosition({xy.x, xy.y + k * base, 0.0f});
        if (auto* collider = soap->GetComponent<engine::MeshCollider>()) {
            std::array<glm::vec3, 8> world{};
            for (size_t i = 0; i < corners_.size(); ++i)
                world[i] = soap->transform().TransformPoint(corners_[i]);
            collider->sharedMesh = silhouetteMesh(world, cam->transform().position(), kColliderZ,
                                                  soap->transform().worldToLocalMatrix());
        }
        if (flakes) {
            flakes->startSize = {k * flakeSize_.min, k * flakeSize_.max};
            flakes->startSpeed = {k * flakeSpeed_.min, k * flakeSpeed_.max};
        }
    }

    std::array<glm::vec3, 8> corners_{};
    float nearest_ = 0.0f;
    engine::FloatRange flakeSize_, flakeSpeed_;
    int width_ = 0, height_ = 0;
    engine::Screen::Insets insets_;
};

// Gives the soap bars their pictures when the toy is first shown: painted on the start-up
// workers meanwhile, the four largest of the small toys' pictures cost nothing before the
// first frame of a game that starts with another toy.
class SoapBarPictures : public engine::Behaviour<SoapBarPictures> {
  public:
    static constexpr const char* kTypeName = "SoapBarPictures";
    std::vector<std::shared_ptr<engine::Material>> looks;  // looks[k] wears soap look k

    void OnEnable() override {
        for (size_t k = 0; k < looks.size(); ++k)
            if (!looks[k]->texture) looks[k]->texture = makeSoapBarTexture(static_cast<int>(k));
        looks.clear();
    }
};

}  // namespace

engine::SceneObject& buildSoapCutting(engine::Engine& e, engine::SceneObject* parent) {
    engine::SceneObject& group = e.CreateObject("SoapCutting", parent);
    // A warm, bright kitchen wall behind the bar.
    engine::SceneObject& wall = addToyBackdrop(e, &group, "soap_backdrop", {0.84f, 0.78f, 0.72f},
                                               {0.62f, 0.5f, 0.42f}, {0.97f, 0.93f, 0.88f});
    // Its FillView stretches it over the view at this depth too.
    wall.transform().setLocalPosition({0.0f, 0.0f, kWallZ});

    // First in the group: the bar is in its place for this screen before anything touches it.
    engine::SceneObject& layoutObj = e.CreateObject("SoapLayout", &group);
    auto* layout = layoutObj.AddComponent<SoapBarLayout>();

    // Next, so that it moves and starts the flakes before they update this frame.
    engine::SceneObject& cutterObj = e.CreateObject("SoapCutter", &group);
    auto* cutter = cutterObj.AddComponent<toys::SoapRaycast>();
    cutter->emissionThreshold = 4.0f;

    engine::SceneObject& soap = e.CreateObject("Soap", &group);
    soap.setTag("Soap");
    soap.transform().setLocalPosition({0.0f, 0.0f, kSoapZ});
    toys::SoapBarShape bar;
    bar.size = {kSoapW, kSoapH, kSoapD};
    bar.turn = glm::quat(glm::radians(glm::vec3(kSoapTiltX, kSoapTurnY, 0.0f)));
    // Pushed back so that the turned bar's nearest corner sits at kMeshNearZ (at scale 1).
    float nearest = 0.0f;
    for (const glm::vec3& v : barCorners(bar))
        nearest = std::min(nearest, v.z);
    bar.offset = {0.0f, 0.0f, kMeshNearZ - kSoapZ - nearest};
    // The collider is the bar's outline on screen, just behind the flakes: SoapBarLayout
    // makes it for the screen's shape.
    soap.AddComponent<engine::MeshCollider>();
    soap.AddComponent<engine::MeshFilter>();  // the carver makes the bar's mesh
    soap.AddComponent<engine::MeshRenderer>();
    auto* carver = soap.AddComponent<toys::SoapCarver>();
    carver->shape = bar;
    // The finer grid of the larger face: a groove's edge stays crisp.
    carver->columns = 168;
    carver->rows = 96;
    auto* pictures = group.AddComponent<SoapBarPictures>();
    for (int look = 0; look < kSoapLooks; ++look) {
        auto material = std::make_shared<engine::Material>();
        material->name = std::string("soap_") + soapLookName(look);
        // Waxy: a rather rough surface with a faint sheen, light wrapping round into a deeper
        // shade, so that the faces and the grooves part by shade and not by hard edges.
        pictures->looks.push_back(material);
        material->params["surface"] = glm::vec4(0.42f, 0.0f, 0.35f, 0.25f);
        glm::vec4 curl = soapCurlColor(look);
        material->params["subsurface"] = glm::vec4(glm::vec3(curl) * 0.7f, 0.5f);
        material->params["translucency"] = glm::vec4(0.0f, 0.45f, 0.2f, 0.0f);
        carver->looks.push_back(material);
        // The curls are the same soap, thin: no speckles to speak of, paler where the light
        // comes through.
        auto curlLook = std::make_shared<engine::Material>(*material);
        curlLook->name = std::string("soap_curl_") + soapLookName(look);
        curlLook->texture = nullptr;
        curlLook->color = curl;
        curlLook->params["translucency"] = glm::vec4(0.0f, 0.7f, 0.3f, 0.0f);
        carver->curlLooks.push_back(curlLook);
    }

    // The flakes die where they reach the soap's base line, which stands for the table.
    // Where the bar's lowest corner is: SoapBarLayout puts it there.
    engine::SceneObject& table = e.CreateObject("SoapTable", &group);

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
    flakes->startSize = {0.08f, 0.2f};  // crumbs beside the curls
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
    carver->crumbs = flakes;

    // The curls peeled off by the carving: they fall, tumbling, and lie on the table in a pile
    // until the bar is changed.
    engine::SceneObject& curlsObj = e.CreateObject("SoapCurls", &group);
    curlsObj.AddComponent<engine::MeshFilter>();  // the curls make their mesh
    curlsObj.AddComponent<engine::MeshRenderer>();
    auto* curls = curlsObj.AddComponent<toys::SoapCurls>();
    curls->maxCurls = 240;
    curls->table = &table;
    // Fewer, larger curls than the flakes: each one reads as a ribbon of soap.
    curls->radius = {0.1f, 0.17f};
    curls->width = {0.07f, 0.13f};
    carver->curlsPerVolume = 110.0f;
    carver->curls = curls;

    // The cut's own sound, from the first move of the blade to its stop.
    auto* carve = e.CreateObject("SoapCarveSound", &sounds).AddComponent<engine::AudioSource>();
    carve->clip = sounds::makeSoapCarve();
    carve->loop = true;
    carver->carveSound = carve;

    // The key for a fresh bar (placed by placeSoapBar): the carving stays until the player asks
    // (or has carved the bar nearly away).
    engine::SceneObject& canvasObj = e.CreateObject("SoapCanvas", &group);
    game::addScreenCanvas(canvasObj, 10);
    engine::SceneObject& key = e.CreateObject("NewSoapButton", &canvasObj);
    auto* rt = key.AddComponent<engine::RectTransform>();
    const SoapBarPlacement at = placeSoapBar(e.screen());
    rt->anchorMin = rt->anchorMax = rt->pivot = at.keyAnchor;
    rt->anchoredPosition = at.keyPosition;
    rt->sizeDelta = {ToyLayout::kResetKeyW, ToyLayout::kResetKeyH};
    key.AddComponent<engine::Image>()->sprite = makeResetButtonSprite();
    // By id: a click after the soap is gone does nothing.
    key.AddComponent<engine::Button>()->addListener([eng = &e, id = carver->id()] {
        if (auto* c = dynamic_cast<toys::SoapCarver*>(eng->componentById(id))) c->NextSoap();
    });

    layout->bar = bar;
    layout->soap = &soap;
    layout->table = &table;
    layout->key = rt;
    layout->flakes = flakes;
    layout->curls = curls;
    return group;
}

}  // namespace game
