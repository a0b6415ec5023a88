#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/random.h"
#include "engine/render/texture.h"
#include "engine/scene/component.h"

namespace engine {

// A value drawn uniformly between two ends, both included.
struct FloatRange {
    float min = 0.0f;
    float max = 0.0f;
};

// One live particle, in world space. The renderer draws `position`, `size` and `color`.
struct Particle {
    glm::vec3 position{0.0f};
    float size = 0.0f;         // world units, current (start size shaped by the life)
    glm::vec4 color{1.0f};     // current (start colour, alpha faded by the life)
    glm::vec3 velocity{0.0f};  // world units per second
    float age = 0.0f;          // seconds
    float lifetime = 1.0f;     // seconds
    float startSize = 0.0f;
    float startAlpha = 1.0f;
};

// Emits, moves and retires particles at its object's world position. Particles live in world
// space: moving the system later leaves emitted particles where they are.
//
// Emission runs in cycles of `duration` seconds from Play(): `burstCount` particles at the
// start of each cycle, `rateOverTime` per second throughout. A looping system goes on until
// Stop(); one that does not loop stops by itself after one cycle. Stopping ends emission only:
// live particles finish their own lifetimes. Play and stop are traced only on real changes.
//
// With collision on, particles bounce off a plane (the `collisionPlane` object's position and
// up axis) or off the 3D colliders of the physics world. Each frame, every object hit at least
// once gets one OnParticleCollision(system's object), and the system's object gets one
// OnParticleCollision(hit object) for each object hit.
//
// A system whose object is deactivated (its toy hidden) stops and drops its live particles.
//
// Storage is reserved for `maxParticles` when the system wakes: the steady state allocates
// nothing. Particles beyond the maximum are not emitted.
class ParticleSystem final : public Behaviour<ParticleSystem> {
  public:
    static constexpr const char* kTypeName = "ParticleSystem";
    enum class Shape { Sphere, Cone };
    enum class CollisionMode { None, Plane, World };

    ParticleSystem() = default;
    // Settings only: a spawned copy starts stopped, without particles (see Runtime).
    ParticleSystem(const ParticleSystem&) = default;

    // ---- settings
    int maxParticles = 1000;
    bool playOnAwake = false;
    bool looping = true;
    float duration = 5.0f;                 // seconds per emission cycle
    float rateOverTime = 10.0f;            // particles per second
    int burstCount = 0;                    // particles at the start of each cycle
    FloatRange startLifetime{1.0f, 1.0f};  // seconds
    FloatRange startSpeed{1.0f, 1.0f};     // world units per second
    FloatRange startSize{0.1f, 0.1f};      // world units
    glm::vec4 startColorMin{1.0f};         // each particle's colour is drawn between these
    glm::vec4 startColorMax{1.0f};
    glm::vec3 gravity{0.0f};      // world units per second squared
    float drag = 0.0f;            // rate of speed loss, per second: speed falls as exp(-drag t)
    float endSizeFactor = 1.0f;   // size at the end of the life, relative to the start size
    bool fadeOut = true;          // alpha falls linearly to 0 over the life
    Shape shape = Shape::Sphere;  // Sphere: any direction; Cone: around `coneDirection`
    float shapeRadius = 0.0f;     // particles start within this distance of the emitter
    glm::vec3 coneDirection{0.0f, 1.0f, 0.0f};  // local to the object
    float coneAngle = 25.0f;                    // degrees, half opening
    TextureRef texture;  // the picture of one particle; empty: the renderer's soft dot

    CollisionMode collision = CollisionMode::None;
    Ref<SceneObject> collisionPlane;  // Plane mode: its position and its up (+y) axis
    float bounce = 0.5f;              // share of the normal speed kept
    float lifetimeLoss = 0.0f;        // share of the lifetime lost at each hit; 1 kills
    bool sendCollisionMessages = true;

    // ---- control
    void Play();
    void Stop();
    void Clear();          // removes every live particle
    void Emit(int count);  // emits now, playing or not
    bool isPlaying() const { return run_.playing; }
    bool isAlive() const { return run_.playing || !run_.particles.empty(); }
    int particleCount() const { return static_cast<int>(run_.particles.size()); }
    std::span<const Particle> particles() const { return run_.particles; }

    // Advances by `seconds`: called by Update with the frame's scaled time. The motion runs in
    // equal steps of at most kMaxStep, so that a slow frame or a hitch moves, drags, emits and
    // lands particles as the same time in 60 frames a second would; collision reports go out
    // once, after the last step. More than kMaxCatchUp at once (a resume after minutes) runs
    // only the last kMaxCatchUp: no particle lives that long.
    void Simulate(float seconds);
    static constexpr float kMaxStep = 1.0f / 60.0f;  // seconds
    static constexpr float kMaxCatchUp = 2.0f;       // seconds

    void Awake() override;
    void Update() override;
    // Hidden, it stops and lets go of its particles: shown again it starts from nothing, and
    // only a Play starts it (a hidden toy leaves nothing behind).
    void OnDisable() override;
    static void describeReferences(ReferenceTable& r) { r.add(&ParticleSystem::collisionPlane); }
    std::string describe() const override;

  private:
    struct Runtime {
        Runtime() = default;
        Runtime(const Runtime&) : Runtime() {}  // a copy starts afresh
        Runtime& operator=(const Runtime&) = delete;
        std::vector<Particle> particles;
        std::vector<uint64_t> hits;  // ids of objects hit this frame, each once
        std::string path;            // the object's path for the trace, its storage reused
        Random random;
        bool playing = false;
        bool burstDue = false;
        float cycleTime = 0.0f;
        float emitCarry = 0.0f;  // fractional particles owed by the rate
    };

    void step(float seconds);
    void emitOne(const glm::vec3& origin, const glm::quat& rotation);
    bool collide(Particle& p, const glm::vec3& from);
    void noteHit(uint64_t objectId);
    void reportHits();
    void setPlaying(bool playing);

    Runtime run_;
};

}  // namespace engine
