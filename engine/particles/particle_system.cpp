#include "engine/particles/particle_system.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "engine/physics/physics_world.h"
#include "engine/scene/engine.h"

namespace engine {

namespace {
constexpr float kSkin = 1e-3f;  // world units a bounced particle is lifted off the surface

float draw(Random& r, const FloatRange& range) {
    return r.range(range.min, range.max);
}

// A unit vector uniform over the sphere.
glm::vec3 anyDirection(Random& r) {
    float z = r.range(-1.0f, 1.0f);
    float phi = r.range(0.0f, glm::two_pi<float>());
    float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {s * std::cos(phi), s * std::sin(phi), z};
}

// A unit vector uniform over the cap of half angle `degrees` around the unit `axis`.
glm::vec3 coneDirectionAround(Random& r, const glm::vec3& axis, float degrees) {
    float cosMax = std::cos(glm::radians(std::clamp(degrees, 0.0f, 180.0f)));
    float c = r.range(cosMax, 1.0f);
    float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
    float phi = r.range(0.0f, glm::two_pi<float>());
    glm::vec3 helper = std::fabs(axis.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    glm::vec3 u = glm::normalize(glm::cross(axis, helper));
    glm::vec3 v = glm::cross(axis, u);
    return axis * c + (u * std::cos(phi) + v * std::sin(phi)) * s;
}
}  // namespace

void ParticleSystem::Awake() {
    int cap = std::max(0, maxParticles);
    run_.particles.reserve(static_cast<std::size_t>(cap));
    run_.hits.reserve(16);
    // Its own stream, so that effects never shift the game's random draws.
    run_.random.setSeed(0x9e3779b97f4a7c15ULL ^ id());
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    Stop();
    Clear();
    run_.hits.clear();
}

void ParticleSystem::Update() {
    Simulate(engine().time().deltaTime);
}

// The object's path, "Root/Child/Object", written into `out` from the end backwards. Once
// `out` has grown to the path's length this allocates nothing: soap flakes start and stop
// many times a minute, and each change is traced.
static void writePath(const SceneObject& o, std::string& out) {
    std::size_t n = 0;
    for (const SceneObject* p = &o; p; p = p->parent())
        n += p->name().size() + (p != &o);
    out.resize(n);
    std::size_t end = n;
    for (const SceneObject* p = &o; p; p = p->parent()) {
        const std::string& name = p->name();
        end -= name.size();
        out.replace(end, name.size(), name);
        if (p->parent()) out[--end] = '/';
    }
}

void ParticleSystem::setPlaying(bool playing) {
    if (run_.playing == playing) return;
    run_.playing = playing;
    // Only a run that records its trace needs the path (written once per system and length).
    if (!engine().tracing()) return;
    writePath(object(), run_.path);
    engine().trace().particles(run_.path, playing);
}

void ParticleSystem::Play() {
    if (run_.playing) return;
    run_.cycleTime = 0.0f;
    run_.emitCarry = 0.0f;
    run_.burstDue = true;
    setPlaying(true);
}

void ParticleSystem::Stop() {
    run_.burstDue = false;
    setPlaying(false);
}

void ParticleSystem::Clear() {
    run_.particles.clear();
}

void ParticleSystem::Emit(int count) {
    glm::vec3 origin = transform().position();
    glm::quat rotation = transform().rotation();
    for (int i = 0; i < count; ++i)
        emitOne(origin, rotation);
}

void ParticleSystem::emitOne(const glm::vec3& origin, const glm::quat& rotation) {
    if (static_cast<int>(run_.particles.size()) >= maxParticles) return;
    Random& r = run_.random;
    glm::vec3 dir;
    if (shape == Shape::Cone) {
        glm::vec3 axis = rotation * coneDirection;
        float len = glm::length(axis);
        dir = len > 0.0f ? coneDirectionAround(r, axis / len, coneAngle) : anyDirection(r);
    } else {
        dir = anyDirection(r);
    }
    Particle p;
    // Within the radius, evenly over the ball's volume (cube root of a uniform draw).
    p.position = origin + anyDirection(r) * (shapeRadius * std::cbrt(r.range(0.0f, 1.0f)));
    p.velocity = dir * draw(r, startSpeed);
    p.lifetime = std::max(1e-4f, draw(r, startLifetime));
    p.startSize = draw(r, startSize);
    p.size = p.startSize;
    float t = r.range(0.0f, 1.0f);
    p.color = startColorMin + (startColorMax - startColorMin) * t;
    p.startAlpha = p.color.a;
    run_.particles.push_back(p);
}

void ParticleSystem::noteHit(uint64_t objectId) {
    if (std::find(run_.hits.begin(), run_.hits.end(), objectId) == run_.hits.end())
        run_.hits.push_back(objectId);
}

// Moves `p` back onto the surface it crossed since `from`, bounces it, and notes what it hit.
bool ParticleSystem::collide(Particle& p, const glm::vec3& from) {
    if (collision == CollisionMode::Plane) {
        SceneObject* plane = collisionPlane;
        if (!plane || !plane->activeInHierarchy()) return false;
        glm::vec3 point = plane->transform().position();
        glm::vec3 n = plane->transform().rotation() * glm::vec3(0, 1, 0);
        float before = glm::dot(from - point, n);
        float after = glm::dot(p.position - point, n);
        if (!(before >= 0.0f && after < 0.0f)) return false;
        float f = before / (before - after);
        p.position = from + (p.position - from) * f + n * kSkin;
        p.velocity -= (1.0f + bounce) * glm::dot(p.velocity, n) * n;
        noteHit(plane->id());
        return true;
    }
    if (collision == CollisionMode::World) {
        glm::vec3 step = p.position - from;
        float len = glm::length(step);
        if (!(len > 1e-6f)) return false;
        auto hit = engine().physics().Raycast(Ray{from, step / len}, len);
        if (!hit || !hit->gameObject) return false;
        glm::vec3 n = hit->normal;
        p.position = hit->point + n * kSkin;
        p.velocity -= (1.0f + bounce) * glm::dot(p.velocity, n) * n;
        noteHit(hit->gameObject->id());
        return true;
    }
    return false;
}

void ParticleSystem::Simulate(float seconds) {
    if (!(seconds > 0.0f)) seconds = 0.0f;  // negative or NaN: no time
    seconds = std::min(seconds, kMaxCatchUp);
    int steps = std::max(1, static_cast<int>(std::ceil(seconds / kMaxStep - 1e-4f)));
    float dt = seconds / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i)
        step(dt);
    if (!run_.hits.empty()) reportHits();
}

// One step of dt seconds, solved exactly: under gravity g and drag k the velocity obeys
// v' = g - k v, so v(dt) = v e^(-k dt) + g a and the move is v a + g b, with
// a = (1 - e^(-k dt)) / k and b = (dt - a) / k (a = dt, b = dt^2 / 2 without drag). The path
// does not depend on the step, nor on the frame rate.
void ParticleSystem::step(float dt) {
    const float k = std::max(0.0f, drag);
    const float keep = std::exp(-k * dt);
    const float a = k > 1e-4f ? (1.0f - keep) / k : dt;
    const float b = k > 1e-4f ? (dt - a) / k : 0.5f * dt * dt;
    auto& ps = run_.particles;
    // Retire by moving the last particle into the hole: the order of particles carries no
    // meaning, and nothing is shifted.
    for (std::size_t i = 0; i < ps.size();) {
        Particle& p = ps[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = ps.back();
            ps.pop_back();
            continue;
        }
        glm::vec3 from = p.position;
        p.position += p.velocity * a + gravity * b;
        p.velocity = p.velocity * keep + gravity * a;
        if (collision != CollisionMode::None && collide(p, from)) {
            p.age += lifetimeLoss * p.lifetime;
            if (p.age >= p.lifetime) {
                p = ps.back();
                ps.pop_back();
                continue;
            }
        }
        float life = p.age / p.lifetime;
        p.size = p.startSize * (1.0f + (endSizeFactor - 1.0f) * life);
        p.color.a = fadeOut ? p.startAlpha * (1.0f - life) : p.startAlpha;
        ++i;
    }

    if (run_.playing) {
        glm::vec3 origin = transform().position();
        glm::quat rotation = transform().rotation();
        if (run_.burstDue) {
            run_.burstDue = false;
            for (int i = 0; i < burstCount; ++i)
                emitOne(origin, rotation);
        }
        run_.emitCarry += std::max(0.0f, rateOverTime) * dt;
        int n = static_cast<int>(run_.emitCarry);
        run_.emitCarry -= static_cast<float>(n);
        for (int i = 0; i < n; ++i)
            emitOne(origin, rotation);
        run_.cycleTime += dt;
        if (run_.cycleTime >= duration) {
            if (looping && duration > 0.0f) {
                run_.cycleTime = std::fmod(run_.cycleTime, duration);
                run_.burstDue = true;
            } else {
                setPlaying(false);
            }
        }
    }
}

void ParticleSystem::reportHits() {
    // Handlers may destroy objects or stop this system: look every object up by id.
    uint64_t self = object().id();
    for (std::size_t h = 0; h < run_.hits.size(); ++h) {
        uint64_t otherId = run_.hits[h];
        if (!sendCollisionMessages) break;
        SceneObject* other = engine().objectById(otherId);
        SceneObject* mine = engine().objectById(self);
        if (!other || !mine) continue;
        auto tell = [](SceneObject& to, SceneObject& about) {
            std::size_t n = to.components().size();
            for (std::size_t i = 0; i < n && i < to.components().size(); ++i) {
                Component& c = *to.components()[i];
                if (c.isActiveAndEnabled()) c.OnParticleCollision(about);
            }
        };
        tell(*mine, *other);
        if (other != mine) tell(*other, *mine);
    }
    run_.hits.clear();
}

std::string ParticleSystem::describe() const {
    return std::string(run_.playing ? "playing" : "stopped") + ", " +
           std::to_string(run_.particles.size()) + " particles";
}

}  // namespace engine
