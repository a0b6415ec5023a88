/*
 * Simulates a fixed pool of curled soap ribbons and draws them all as one mesh, where slot s of
 * `curls_` owns the s-th run of kCurlVertices vertices. Awake lays down the triangles and UVs
 * once; afterwards only positions and normals are rewritten. Emit fills slots and Simulate moves
 * them until they lie on the table; both turn a curl's state into vertices through write() and
 * mark the mesh once per batch. Slots below `count_` are in use, and the others stay collapsed.
 * Clear, Refit, Emit and Simulate do nothing until Awake has made the mesh.
 */
#include "toys/soap_curls.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "engine/core/log.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/scene/engine.h"

namespace toys {

namespace {

constexpr int kRing = SoapCurls::kSegments + 1;   // points along a ribbon
constexpr int kFaceVertices = 2 * kRing;          // both edges
// The two faces share positions but need opposite normals, so each has its own vertices.
constexpr int kCurlVertices = 2 * kFaceVertices;  // outer face, then inner
constexpr float kMaxStep = 1.0f / 60.0f;
// Seconds simulated at most per call, which bounds the work after a long stall to about 120 steps
// a curl.
constexpr float kMaxCatchUp = 2.0f;

// A unit vector not along `v`'s line.
glm::vec3 across(glm::vec3 v) {
    // Not perpendicular, only far enough from a unit `v` for a cross product to have length: (0,
    // 0, -1) gets the x axis, (1, 0, 0) the y axis.
    return std::fabs(v.x) < 0.9f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
}

}  // namespace

void SoapCurls::Awake() {
    // At least one slot, because Emit takes `next_` modulo the pool's size.
    maxCurls = std::clamp(maxCurls, 1, 4096);
    curls_.assign(static_cast<size_t>(maxCurls), Curl{});
    count_ = 0;
    next_ = 0;
    random_.setSeed(engine().random().nextU32());
    mesh_ = std::make_shared<engine::Mesh>();
    mesh_->name = "soap_curls";
    const size_t vertices = static_cast<size_t>(maxCurls) * kCurlVertices;
    mesh_->vertices.assign(vertices, glm::vec3(0.0f));
    mesh_->normals.assign(vertices, glm::vec3(0.0f, 1.0f, 0.0f));
    mesh_->uv.assign(vertices, glm::vec2(0.0f));
    // Twelve indices a segment: two faces of two triangles each.
    mesh_->triangles.reserve(static_cast<size_t>(maxCurls) * SoapCurls::kSegments * 12);
    // Every slot gets its triangles now, used or not, so the index list never changes; an unused
    // slot is hidden by its vertices alone.
    for (int c = 0; c < maxCurls; ++c) {
        const auto base = static_cast<uint32_t>(c * kCurlVertices);
        for (int face = 0; face < 2; ++face) {
            const uint32_t f = base + static_cast<uint32_t>(face * kFaceVertices);
            for (int i = 0; i < kRing; ++i) {
                const float u = static_cast<float>(i) / static_cast<float>(kSegments);
                mesh_->uv[f + 2 * static_cast<uint32_t>(i)] = {u, 0.0f};
                mesh_->uv[f + 2 * static_cast<uint32_t>(i) + 1] = {u, 1.0f};
            }
            for (uint32_t i = 0; i < static_cast<uint32_t>(kSegments); ++i) {
                // a, b: this point's two edges; c, d: the next point's. Wound so that each face
                // turns its front to the side its normals point to.
                const uint32_t a = f + 2 * i, b = a + 1, c2 = a + 2, d = a + 3;
                if (face == 0)
                    mesh_->triangles.insert(mesh_->triangles.end(), {a, c2, b, b, c2, d});
                else
                    mesh_->triangles.insert(mesh_->triangles.end(), {a, b, c2, b, d, c2});
            }
        }
    }
    // Fixed bounds round the whole toy: the curls are never culled, and nothing recomputes
    // them per frame.
    mesh_->bounds.center = glm::vec3(0.0f);
    // Bounds computed from the vertices would be stretched by the unused slots, which collapse()
    // puts at y = -1000.
    mesh_->bounds.extents = glm::vec3(60.0f);
    for (size_t s = 0; s < curls_.size(); ++s)
        collapse(s);
    mesh_->markChanged();
    if (auto* filter = object().GetComponent<engine::MeshFilter>()) filter->sharedMesh = mesh_;
}

void SoapCurls::OnDisable() {
    Clear();
}

void SoapCurls::describeReferences(engine::ReferenceTable& r) {
    r.add(&SoapCurls::table);
}

std::string SoapCurls::describe() const {
    return "curls=" + std::to_string(count_) + " settled=" + std::to_string(settledCount());
}

int SoapCurls::settledCount() const {
    int n = 0;
    for (const Curl& c : curls())
        n += c.settled ? 1 : 0;
    return n;
}

float SoapCurls::tableHeight() const {
    if (engine::SceneObject* t = table) return t->transform().position().y;
    // With no table the floor is so far down that curls just keep falling.
    return -1e9f;
}

// Collapses the used slots before `count_` forgets them. `next_` must go back to 0 as well, so
// that once the pool refills from slot 0 the first one recycled is again the oldest.
void SoapCurls::Clear() {
    if (!mesh_) return;
    for (size_t s = 0; s < static_cast<size_t>(count_); ++s)
        collapse(s);
    if (count_ > 0) mesh_->markVerticesChanged();
    count_ = 0;
    next_ = 0;
}

// Carries the curls along when their surroundings move and change scale: with scale 1 becoming 2,
// a curl 3 units from `from` ends up 6 units from `to`, twice as large and twice as fast.
// Rotation, turns and spin are angles and stay. Settled curls are rewritten here too, since
// Simulate skips them.
void SoapCurls::Refit(glm::vec3 from, float fromScale, glm::vec3 to, float toScale) {
    if (!mesh_ || count_ == 0 || !(fromScale > 0.0f) || !(toScale > 0.0f)) return;
    const float k = toScale / fromScale;
    // Two positive scales can still give an infinite or NaN ratio, which would spoil every curl
    // for good.
    if (!std::isfinite(k)) return;
    for (size_t s = 0; s < static_cast<size_t>(count_); ++s) {
        Curl& c = curls_[s];
        c.position = to + (c.position - from) * k;
        c.velocity *= k;
        c.radius *= k;
        c.width *= k;
        c.drift *= k;
        write(s);
    }
    mesh_->markVerticesChanged();
}

void SoapCurls::Emit(int count, glm::vec3 at, glm::vec3 out, glm::vec3 along, float scale) {
    if (!mesh_ || count <= 0) return;
    // More than a poolful would only overwrite curls from this same call.
    count = std::min(count, maxCurls);
    scale = std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
    const float outLength = glm::length(out), alongLength = glm::length(along);
    const glm::vec3 o = outLength > 1e-6f ? out / outLength : glm::vec3(0.0f, 0.0f, -1.0f);
    const glm::vec3 a = alongLength > 1e-6f ? along / alongLength : glm::vec3(0.0f);
    for (int k = 0; k < count; ++k) {
        size_t slot;
        // Slots fill in order, then the oldest is reused in a ring: with a pool of 3, curls go to
        // 0, 1, 2, then 0, 1, 2 again.
        if (count_ < maxCurls) {
            slot = static_cast<size_t>(count_++);
        } else {
            slot = next_;
            next_ = (next_ + 1) % curls_.size();
        }
        Curl& c = curls_[slot];
        c = Curl{};
        c.radius = scale * random_.range(radius.min, radius.max);
        c.width = scale * random_.range(width.min, width.max);
        c.turns = random_.range(turns.min, turns.max);
        // Some wound one way, some the other, as the blade twists.
        c.drift = c.width * random_.range(drift.min, drift.max) *
                  (random_.range(0, 2) == 0 ? -1.0f : 1.0f);
        // Off the face, a little up and on along the stroke, scattered.
        const glm::vec3 jitter(random_.range(-0.5f, 0.5f), random_.range(-0.3f, 0.5f),
                               random_.range(-0.5f, 0.5f));
        glm::vec3 dir = o + glm::vec3(0.0f, 0.7f, 0.0f) + 0.6f * a + jitter;
        dir = glm::length(dir) > 1e-6f ? glm::normalize(dir) : o;
        c.velocity = dir * scale * random_.range(speed.min, speed.max);
        // One radius out, so the roll starts touching the cut instead of sunk into it.
        c.position = at + o * c.radius;
        // Rolled across the stroke, as a blade rolls the soap it lifts.
        glm::vec3 axis = alongLength > 1e-6f ? glm::cross(o, a) : glm::cross(o, across(o));
        // The cross product vanishes when the stroke runs along `o`.
        axis = glm::length(axis) > 1e-6f ? glm::normalize(axis) : glm::vec3(1.0f, 0.0f, 0.0f);
        // Applied right to left: first local x, the axis write() rolls the ribbon round, is
        // brought onto `axis`, then a random roll about it varies where the ribbon begins.
        c.rotation = glm::angleAxis(random_.range(0.0f, glm::two_pi<float>()), axis) *
                     glm::quat(glm::vec3(1.0f, 0.0f, 0.0f), axis);
        const glm::vec3 spinAxis = glm::normalize(
            glm::vec3(random_.range(-1.0f, 1.0f), random_.range(-1.0f, 1.0f), 0.3f) + axis);
        // Direction is the axis and length the radians per second, so about 0.6 to 1.75 turns a
        // second.
        c.spin = spinAxis * random_.range(4.0f, 11.0f);
        write(slot);
    }
    mesh_->markVerticesChanged();
}

void SoapCurls::Update() {
    Simulate(engine().time().deltaTime);
}

void SoapCurls::Simulate(float seconds) {
    if (!mesh_ || count_ == 0 || !(seconds > 0.0f)) return;
    seconds = std::min(seconds, kMaxCatchUp);
    // Equal steps no longer than kMaxStep: 0.04 s becomes 3 steps of about 0.0133 s.
    const int steps = std::max(1, static_cast<int>(std::ceil(seconds / kMaxStep)));
    const float dt = seconds / static_cast<float>(steps);
    const float floor = tableHeight();
    // Exponential damping compounds to the same loss however the time is split into steps.
    const float keep = std::exp(-std::max(drag, 0.0f) * dt);
    bool changed = false;
    for (size_t s = 0; s < static_cast<size_t>(count_); ++s) {
        Curl& c = curls_[s];
        // A curl at rest keeps the vertices it last wrote and costs nothing more.
        if (c.settled && c.settling >= 1.0f) continue;
        for (int i = 0; i < steps; ++i) {
            c.age += dt;
            if (c.settled) {
                c.settling = std::min(1.0f, c.settling + dt / std::max(settleTime, 1e-3f));
                // Eases in and out: a quarter of the way through `settling`, k is only about 0.16.
                const float k = c.settling * c.settling * (3.0f - 2.0f * c.settling);
                c.rotation = glm::slerp(c.landed, c.lies, k);
                if (c.settling >= 1.0f) break;
                continue;
            }
            c.velocity = (c.velocity + gravity * dt) * keep;
            c.position += c.velocity * dt;
            // The turn is multiplied on the left, so the curl tumbles about an axis fixed in
            // space, not one that turns with it.
            const float w = glm::length(c.spin);
            if (w > 1e-6f)
                c.rotation = glm::normalize(glm::angleAxis(w * dt, c.spin / w) * c.rotation);
            // Down on the table: it comes to lie on its side, its roll's axis level.
            const float rest = floor + 0.8f * c.radius;
            // Still rising does not count as landing, so a curl emitted below this height can get
            // away first. After landing, the remaining steps of this call go to settling.
            if (c.position.y <= rest && c.velocity.y <= 0.0f) {
                c.position.y = rest;
                c.velocity = glm::vec3(0.0f);
                c.settled = true;
                c.settling = 0.0f;
                c.landed = c.rotation;
                const glm::vec3 axis = c.rotation * glm::vec3(1.0f, 0.0f, 0.0f);
                // The roll's axis with its height removed, keeping its heading: (0.6, 0.8, 0)
                // levels to (1, 0, 0). An axis standing nearly upright has no usable heading and
                // takes x.
                glm::vec3 level(axis.x, 0.0f, axis.z);
                level =
                    glm::length(level) > 0.2f ? glm::normalize(level) : glm::vec3(1.0f, 0.0f, 0.0f);
                // The shortest turn from `axis` to `level`, added to the landing pose, so the curl
                // tips over without rolling further.
                c.lies = glm::normalize(glm::quat(axis, level) * c.rotation);
            }
        }
        write(s);
        changed = true;
    }
    if (changed) mesh_->markVerticesChanged();
}

void SoapCurls::write(size_t slot) {
    const Curl& c = curls_[slot];
    const size_t base = slot * kCurlVertices;
    const glm::vec3 ax = c.rotation * glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 ay = c.rotation * glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 az = c.rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    const float sweep = c.turns * glm::two_pi<float>();
    for (int i = 0; i < kRing; ++i) {
        const float s = static_cast<float>(i) / static_cast<float>(kSegments);
        const float theta = s * sweep;
        // Rolled tighter towards its inner end; narrower at both ends, where the blade came
        // in and where it left.
        const float r = c.radius * (1.0f - 0.62f * s);
        // About 43% of full width at both ends and all of it at the middle, s = 0.5.
        const float half =
            0.5f * c.width * (0.3f + 0.7f * std::sin(glm::pi<float>() * (0.06f + 0.88f * s)));
        const glm::vec3 radial = std::cos(theta) * ay + std::sin(theta) * az;
        // `drift` slides the ribbon along its axis from -drift/2 to +drift/2, making the flat
        // spiral a helix centred on the curl's position.
        const glm::vec3 mid = c.position + ax * (c.drift * (s - 0.5f)) + radial * r;
        const glm::vec3 e0 = mid - ax * half, e1 = mid + ax * half;
        const size_t outer = base + 2 * static_cast<size_t>(i);
        const size_t inner = outer + kFaceVertices;
        mesh_->vertices[outer] = mesh_->vertices[inner] = e0;
        mesh_->vertices[outer + 1] = mesh_->vertices[inner + 1] = e1;
        mesh_->normals[outer] = mesh_->normals[outer + 1] = radial;
        mesh_->normals[inner] = mesh_->normals[inner + 1] = -radial;
    }
}

// Puts all the slot's vertices at one point, so its triangles have no area and draw nothing. The
// caller marks the mesh.
void SoapCurls::collapse(size_t slot) {
    const size_t base = slot * kCurlVertices;
    for (size_t v = 0; v < static_cast<size_t>(kCurlVertices); ++v)
        mesh_->vertices[base + v] = glm::vec3(0.0f, -1000.0f, 0.0f);
}

}  // namespace toys
