#pragma once
#include <vector>

#include <glm/vec2.hpp>

#include "engine/audio/audio_source.h"
#include "engine/particles/particle_system.h"
#include "engine/physics2d/collider2d.h"
#include "engine/scene/component.h"
#include "engine/ui/widgets.h"

namespace toys {

class SoapBubble;

// Spawns a copy of the bubble template as its own child, once per period of 1 / rate seconds
// of scaled time, and plays the pop sound of a bursting bubble. A bubble at its end is put
// away (deactivated, still its child) rather than destroyed, and the next shot wakes it up as
// a new bubble: once the sky has had its fill, bubbling allocates nothing.
class SoapBubblesGun : public engine::Behaviour<SoapBubblesGun> {
  public:
    static constexpr const char* kTypeName = "SoapBubblesGun";

    engine::Ref<engine::SceneObject> soapBubbleTemplate;
    float rate = 1.0f;  // bubbles per second
    std::vector<engine::Ref<engine::AudioSource>> popSounds;

    void Start() override;
    void Update() override;
    void PlayPopSound();

    // A new bubble at world point `at`: a put-away one woken up, or a fresh copy of the
    // template. Null without a template.
    engine::SceneObject* Spawn(const glm::vec3& at);
    // Takes a bubble at its end: deactivated now, woken up by a later Spawn.
    void PutAway(SoapBubble& bubble);
    int putAwayCount() const { return static_cast<int>(putAway_.size()); }

    static void describeReferences(engine::ReferenceTable& r);
    static void describeMethods(engine::MethodTable& t);

  private:
    void ShootBubble();
    float time = 0.0f;               // seconds since the last shot
    std::vector<uint64_t> putAway_;  // object ids of the bubbles put away, newest last
    int lastPop_ = -1;               // index of the pop played last: never twice in a row
};

// One bubble: rises at its own speed, sways about its spawn x with the game's clock, bursts
// when pressed and ends at its lifetime (or 3 s after bursting, if sooner): put away by the
// gun above it, or destroyed when there is none.
class SoapBubble : public engine::Behaviour<SoapBubble> {
  public:
    static constexpr const char* kTypeName = "SoapBubble";
    static constexpr float kBurstLinger = 3.0f;  // seconds a burst bubble lives on, hidden

    float upSpeed = 1.0f;        // world units per second (base, before the draw)
    float upSpeedFork = 0.0f;    // world units per second, half-width of the spread
    float sideMagnitude = 0.0f;  // world units (base)
    float sideFrequency = 1.0f;  // radians per second (base)
    float lifetime = 10.0f;      // seconds
    engine::Ref<engine::ParticleSystem> explodeParticles;
    engine::Ref<engine::SpriteRenderer> renderer;
    engine::Ref<engine::Collider2D> collider;

    void Start() override;
    void Update() override;
    void OnPointerDown() override;
    void Explode();

    float age() const { return life; }
    glm::vec2 startPosition() const { return initialPos; }
    // A put-away bubble made new where it stands: the template's settings (`base`) drawn
    // afresh, as a copy draws them before its first frame; whole, visible and pressable.
    void Respawn(const SoapBubble& base);

    static void describeReferences(engine::ReferenceTable& r);
    std::string describe() const override;
    static void describeMethods(engine::MethodTable& t);

  private:
    void draw();
    void end();
    float life = 0.0f;
    glm::vec2 initialPos{0.0f};
    float burstAt_ = -1.0f;  // the age it burst at; negative while whole
    bool ended_ = false;
};

// Bursts its object's bubble when a finger slides onto it, as a tap does: a stroke through the
// bubbles pops each one it crosses.
class BurstOnSlide : public engine::Behaviour<BurstOnSlide> {
  public:
    static constexpr const char* kTypeName = "BurstOnSlide";
    void OnPointerEnter() override;
};

// Keeps the sky from being empty when the bubbles are shown: on each arrival it fills the view
// up to `count` floating bubbles, spawned from the gun's template as the gun's own children,
// spread between `bottomY` and `topY` (world) across the gun's lanes (whole units -4 to 3).
class BubbleFill : public engine::Behaviour<BubbleFill> {
  public:
    static constexpr const char* kTypeName = "BubbleFill";

    engine::Ref<SoapBubblesGun> gun;
    int count = 12;
    float bottomY = -7.5f;
    float topY = 8.0f;

    void OnEnable() override;
    static void describeReferences(engine::ReferenceTable& r);
};

// Plays one random sound each time a particle collision is reported to its object.
class ParticleSound : public engine::Behaviour<ParticleSound> {
  public:
    static constexpr const char* kTypeName = "ParticleSound";

    std::vector<engine::Ref<engine::AudioSource>> collisionSounds;

    void OnParticleCollision(engine::SceneObject& other) override;
    static void describeReferences(engine::ReferenceTable& r);

  private:
    int lastSound_ = -1;  // never twice in a row
};

}  // namespace toys
