#include "toys/soap_carver.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/java/haptics.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"
#include "engine/ui/control_at.h"
#include "toys/soap_curls.h"

namespace toys {

namespace {

// How much of the cut a point at distance r from the groove's middle gets: 1 in the middle,
// falling smoothly to 0 at the groove's radius (a rounded gouge, not a square slot).
float gouge(float r2, float radius2) {
    if (r2 >= radius2) return 0.0f;
    float k = 1.0f - r2 / radius2;
    return k * k;
}

}  // namespace

void SoapCarver::describeMethods(engine::MethodTable& m) {
    m.add("NextSoap", &SoapCarver::NextSoap);
}

void SoapCarver::describeReferences(engine::ReferenceTable& r) {
    r.add(&SoapCarver::curls);
    r.add(&SoapCarver::crumbs);
    r.add(&SoapCarver::carveSound);
}

std::string SoapCarver::describe() const {
    return "cut=" + engine::formatFloat(carvedShare()) + " look=" + std::to_string(look_) +
           " bars=" + std::to_string(barsCarved_);
}

void SoapCarver::Awake() {
    columns = std::max(columns, 3);
    rows = std::max(rows, 3);
    depth_.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0.0f);
    buildMesh();
    if (auto* filter = object().GetComponent<engine::MeshFilter>()) filter->sharedMesh = mesh_;
    applyLook();
}

void SoapCarver::applyLook() {
    const auto k = static_cast<size_t>(look_);
    if (k < looks.size())
        if (auto* r = object().GetComponent<engine::MeshRenderer>()) r->material = looks[k];
    if (auto* c = curls.get(); c && k < curlLooks.size())
        if (auto* r = c->object().GetComponent<engine::MeshRenderer>()) r->material = curlLooks[k];
    // The crumbs are the same soap as the curls, a shade either way.
    if (auto* f = crumbs.get(); f && k < curlLooks.size()) {
        const glm::vec4 c = curlLooks[k]->color;
        f->startColorMin = glm::vec4(glm::vec3(c) * 0.9f, c.a);
        f->startColorMax = glm::vec4(glm::min(glm::vec3(c) * 1.08f, glm::vec3(1.0f)), c.a);
    }
}

void SoapCarver::Start() {
    camera_ = engine().mainCamera();
}

void SoapCarver::OnDisable() {
    // Hidden with its toy: the stroke ends here, so nothing carries over to its return.
    cutting_ = false;
    held_ = false;
    stopSound();
    stopBuzz();
}

void SoapCarver::buzz(bool moving, float dt) {
    if (moving) {
        restFor_ = 0.0f;
        if (!buzzing_) {
            buzzing_ = true;
            engine::Haptics::StartCutting(engine());
        }
        return;
    }
    if (!buzzing_) return;
    // A slow stroke rests a frame or a few between moves; only a real pause ends the buzz.
    restFor_ += std::max(dt, 0.0f);
    if (restFor_ > buzzRest) stopBuzz();
}

void SoapCarver::stopBuzz() {
    restFor_ = 0.0f;
    if (!buzzing_) return;
    buzzing_ = false;
    engine::Haptics::StopCutting(engine());
}

void SoapCarver::buildMesh() {
    mesh_ = std::make_shared<engine::Mesh>();
    mesh_->name = "soap_bar";
    engine::Mesh& m = *mesh_;
    const glm::vec3 half = 0.5f * shape.size;
    auto place = [&](glm::vec3 p) { return shape.turn * p + shape.offset; };
    // The five uncut faces, four vertices each so each has its own normal: normal and two
    // in-face axes (u, v) with u x v = normal. The front (-z) is the grid below.
    const glm::vec3 faces[5][3] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    for (const auto& f : faces) {
        auto base = static_cast<uint32_t>(m.vertices.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            m.vertices.push_back(place((f[0] + f[1] * c[0] + f[2] * c[1]) * half));
            m.normals.push_back(shape.turn * f[0]);
            m.uv.push_back({0.5f * (c[0] + 1.0f), 0.5f * (c[1] + 1.0f)});
        }
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            m.triangles.push_back(base + i);
    }
    frontBase_ = static_cast<uint32_t>(m.vertices.size());
    frontNormal_ = shape.turn * glm::vec3(0.0f, 0.0f, -1.0f);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            float u = static_cast<float>(c) / static_cast<float>(columns - 1);
            float v = static_cast<float>(r) / static_cast<float>(rows - 1);
            // Seen from the front, x runs to the right and y up.
            m.vertices.push_back(
                place({(u - 0.5f) * shape.size.x, (v - 0.5f) * shape.size.y, -half.z}));
            m.normals.push_back(frontNormal_);
            m.uv.push_back({u, v});
        }
    // Wound like the box's front face: round the normal (-z before the turn).
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c) {
            uint32_t a = frontBase_ + static_cast<uint32_t>(index(c, r));
            uint32_t b = a + 1, d = a + static_cast<uint32_t>(columns), e = d + 1;
            m.triangles.insert(m.triangles.end(), {a, e, b, a, d, e});
        }
    m.RecalculateBounds();
    m.RecalculateTangents();
}

void SoapCarver::writeFront(int c0, int r0, int c1, int r1) {
    c0 = std::max(c0, 0), r0 = std::max(r0, 0);
    c1 = std::min(c1, columns - 1), r1 = std::min(r1, rows - 1);
    const float dx = shape.size.x / static_cast<float>(columns - 1);
    const float dy = shape.size.y / static_cast<float>(rows - 1);
    const float halfZ = 0.5f * shape.size.z;
    engine::Mesh& m = *mesh_;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const float d = depth_[index(c, r)];
            const float x = (static_cast<float>(c) * dx) - 0.5f * shape.size.x;
            const float y = (static_cast<float>(r) * dy) - 0.5f * shape.size.y;
            const size_t v = frontBase_ + index(c, r);
            m.vertices[v] = shape.turn * glm::vec3(x, y, -halfZ + d) + shape.offset;
            // The surface z = -halfZ + depth(x, y): its outward normal leans with the slope.
            const int cl = std::max(c - 1, 0), cr = std::min(c + 1, columns - 1);
            const int rd = std::max(r - 1, 0), ru = std::min(r + 1, rows - 1);
            const float sx =
                (depth_[index(cr, r)] - depth_[index(cl, r)]) / (static_cast<float>(cr - cl) * dx);
            const float sy =
                (depth_[index(c, ru)] - depth_[index(c, rd)]) / (static_cast<float>(ru - rd) * dy);
            m.normals[v] = shape.turn * glm::normalize(glm::vec3(sx, sy, -1.0f));
        }
    m.markChanged();
}

float SoapCarver::carveSegment(glm::vec2 a, glm::vec2 b) {
    const float length = glm::length(b - a);
    if (!(length > 0.0f) || depth_.empty()) return 0.0f;
    const float dx = shape.size.x / static_cast<float>(columns - 1);
    const float dy = shape.size.y / static_cast<float>(rows - 1);
    const float radius = std::max(grooveRadius, 0.5f * std::max(dx, dy));
    const float radius2 = radius * radius;
    // The edges stay whole: the groove fades out over a margin inside the face's border, so
    // the cut never opens the bar's sides.
    const float margin = 0.6f * radius;
    const glm::vec2 half = 0.5f * glm::vec2(shape.size);
    // Steps of a quarter radius along the stroke: the groove is as smooth for a fast flick as
    // for a slow drag, and each step cuts in proportion to its length.
    const int steps =
        std::min(4096, std::max(1, static_cast<int>(std::ceil(length / (0.25f * radius)))));
    const float cut = cutPerUnit * length / static_cast<float>(steps);
    float volume = 0.0f;
    int lo[2] = {columns, rows}, hi[2] = {-1, -1};
    for (int s = 1; s <= steps; ++s) {
        const glm::vec2 p = a + (b - a) * (static_cast<float>(s) / static_cast<float>(steps));
        const int c0 = std::max(0, static_cast<int>(std::floor((p.x - radius + half.x) / dx)));
        const int c1 =
            std::min(columns - 1, static_cast<int>(std::ceil((p.x + radius + half.x) / dx)));
        const int r0 = std::max(0, static_cast<int>(std::floor((p.y - radius + half.y) / dy)));
        const int r1 =
            std::min(rows - 1, static_cast<int>(std::ceil((p.y + radius + half.y) / dy)));
        for (int r = r0; r <= r1; ++r) {
            const float y = static_cast<float>(r) * dy - half.y;
            for (int c = c0; c <= c1; ++c) {
                const float x = static_cast<float>(c) * dx - half.x;
                const float w = gouge((x - p.x) * (x - p.x) + (y - p.y) * (y - p.y), radius2);
                if (w <= 0.0f) continue;
                const float edge = std::min(half.x - std::fabs(x), half.y - std::fabs(y));
                const float deepest = maxDepth * std::clamp(edge / margin, 0.0f, 1.0f);
                float& d = depth_[index(c, r)];
                const float next = std::min(d + cut * w, deepest);
                if (next <= d) continue;
                volume += (next - d) * dx * dy;
                d = next;
                lo[0] = std::min(lo[0], c), lo[1] = std::min(lo[1], r);
                hi[0] = std::max(hi[0], c), hi[1] = std::max(hi[1], r);
            }
        }
    }
    // Normals of the neighbours change too.
    if (hi[0] >= 0) writeFront(lo[0] - 1, lo[1] - 1, hi[0] + 1, hi[1] + 1);
    return volume;
}

float SoapCarver::carvedShare() const {
    if (depth_.empty()) return 0.0f;
    const float third = maxDepth / 3.0f;
    size_t n = 0;
    for (float d : depth_)
        n += d > third;
    return static_cast<float>(n) / static_cast<float>(depth_.size());
}

bool SoapCarver::faceUnder(glm::vec2 screen, glm::vec2& face) const {
    const engine::Camera* camera = camera_;
    if (!camera) return false;
    const engine::Ray ray = camera->ScreenPointToRay(glm::vec3(screen, 0.0f));
    // The ray in the bar's own frame, before its turn: the front is the plane z = -depth / 2.
    const glm::mat4 toLocal = transform().worldToLocalMatrix();
    const glm::quat unturn = glm::inverse(shape.turn);
    const glm::vec3 o = unturn * (glm::vec3(toLocal * glm::vec4(ray.origin, 1.0f)) - shape.offset);
    const glm::vec3 d = unturn * glm::vec3(toLocal * glm::vec4(ray.direction, 0.0f));
    if (std::fabs(d.z) < 1e-6f) return false;
    const float t = (-0.5f * shape.size.z - o.z) / d.z;
    if (t < 0.0f) return false;
    const glm::vec3 p = o + d * t;
    if (std::fabs(p.x) > 0.5f * shape.size.x || std::fabs(p.y) > 0.5f * shape.size.y) return false;
    face = {p.x, p.y};
    return true;
}

glm::ivec2 SoapCarver::gridPointUnder(glm::vec2 screen) const {
    glm::vec2 f;
    if (!faceUnder(screen, f)) return {-1, -1};
    const float dx = shape.size.x / static_cast<float>(columns - 1);
    const float dy = shape.size.y / static_cast<float>(rows - 1);
    return {static_cast<int>(std::lround((f.x + 0.5f * shape.size.x) / dx)),
            static_cast<int>(std::lround((f.y + 0.5f * shape.size.y) / dy))};
}

void SoapCarver::stopSound() {
    stillFor_ = 0.0f;
    if (auto* s = carveSound.get()) s->Stop();
}

void SoapCarver::Update() {
    // Only the pointers the interface leaves to the scene: none under an open panel.
    const engine::Input& in = engine().sceneInput();
    const float dt = engine().time().deltaTime;
    const bool held = in.mouseHeld || in.touchCount() > 0;
    const bool lifted = held_ && !held;
    held_ = held;
    if (!held) {
        // Lifted, or taken by a panel that opened over the soap.
        stopBuzz();
        if (cutting_) {
            cutting_ = false;
            stopSound();
        }
        // A bar carved nearly away is swapped for a fresh one once the finger is off it.
        if (lifted && carvedShare() >= replaceShare) NextSoap();
        return;
    }
    const glm::vec2 screen = in.touchCount() > 0 ? in.touch(0).position : in.mousePosition;
    // The first finger down carves. When it lifts and another still down becomes the first,
    // the stroke ends there: the other finger carves from its own next move, never along a
    // line from where the first one left.
    const int finger = in.touchCount() > 0 ? in.touch(0).fingerId : kMouse;
    if (finger != finger_ && cutting_) {
        cutting_ = false;
        stopSound();
        stopBuzz();
    }
    finger_ = finger;
    glm::vec2 face;
    bool onSoap = faceUnder(screen, face);
    if (onSoap && camera_) {
        // Only where the soap itself is the nearest thing under the finger.
        auto hit = engine().physics().Raycast(camera_->ScreenPointToRay(glm::vec3(screen, 0.0f)));
        onSoap = hit && hit->gameObject == &object();
    }
    // A finger on an interface control (a key, or a panel's backdrop) does not carve.
    if (onSoap && engine::interfaceControlAt(engine(), screen)) onSoap = false;
    if (!onSoap) {
        cutting_ = false;
        stopSound();
        buzz(false, dt);  // a stroke that runs over the edge and back keeps its buzz
        return;
    }
    if (!cutting_) {  // a finger arriving cuts from its next move
        cutting_ = true;
        last_ = face;
        buzz(false, dt);
        return;
    }
    const float moved = glm::length(face - last_);
    const glm::vec2 stroke = face - last_;
    const float volume = carveSegment(last_, face);
    last_ = face;

    curlCarry_ += volume * curlsPerVolume;
    if (auto* curlsNow = curls.get(); curlsNow && curlCarry_ >= 1.0f) {
        const int n = static_cast<int>(curlCarry_);
        curlCarry_ -= static_cast<float>(n);
        // At the cut, peeling off toward the player and on along the stroke.
        const float scale = transform().lossyScale().x;
        const glm::vec3 out = transform().TransformDirection(frontNormal_);
        const glm::vec3 at =
            transform().TransformPoint(shape.turn * glm::vec3(face, -0.5f * shape.size.z) +
                                       shape.offset) +
            0.05f * scale * out;
        const glm::vec3 along =
            transform().TransformDirection(shape.turn * glm::vec3(stroke, 0.0f));
        curlsNow->Emit(n, at, out, along, scale);
    }

    const float speed = dt > 0.0f ? moved / dt : 0.0f;
    buzz(speed > quietSpeed, dt);
    engine::AudioSource* carve = carveSound.get();
    if (!carve) return;
    if (speed > quietSpeed) {
        stillFor_ = 0.0f;
        const float k = std::clamp(speed / std::max(fullSpeed, 1e-3f), 0.0f, 1.0f);
        carve->setLevel(0.45f + 0.55f * k);
        carve->setPitch(0.85f + 0.4f * k);
        if (!carve->isPlaying()) carve->Play();
    } else {
        // A slow stroke can rest a frame between pixels; a real stop lasts longer.
        stillFor_ += dt;
        if (stillFor_ > 0.05f && carve->isPlaying()) carve->Stop();
    }
}

void SoapCarver::NextSoap() {
    std::fill(depth_.begin(), depth_.end(), 0.0f);
    writeFront(0, 0, columns - 1, rows - 1);
    if (auto* c = curls.get()) c->Clear();
    curlCarry_ = 0.0f;
    ++barsCarved_;
    if (looks.empty()) return;
    look_ = (look_ + 1) % static_cast<int>(looks.size());
    applyLook();
    engine().log("soap: a fresh bar of " + looks[static_cast<size_t>(look_)]->name);
}

}  // namespace toys
