#include "toys/soap_bubbles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/input/pointer_events.h"
#include "engine/java/haptics.h"
#include "engine/scene/engine.h"
#include "toys/pick_new.h"

namespace toys {

namespace {
// One source out of `sources`, drawn afresh each time but never the last one again; an empty
// list stays silent.
void playOneOf(engine::Engine& e, const std::vector<engine::Ref<engine::AudioSource>>& sources,
               int& last) {
    if (sources.empty()) return;
    const int i = pickNew(e.random(), static_cast<int>(sources.size()), last);
    if (engine::AudioSource* s = sources[static_cast<std::size_t>(i)]) s->Play();
}
}  // namespace

// ---------------------------------------------------------------- gun

void SoapBubblesGun::Start() {
    putAway_.reserve(64);
    // A rate of 0 would make the period infinite; a negative or NaN one would shoot every
    // frame. All of them mean "hardly ever": one bubble per 100 s.
    if (!(rate > 0.0f)) rate = 0.01f;
}

void SoapBubblesGun::Update() {
    float period = 1.0f / rate;
    if (time >= period) {
        // This frame's time is not added, and the excess over the period is dropped.
        time = 0.0f;
        ShootBubble();
    } else {
        time += engine().time().deltaTime;
    }
}

void SoapBubblesGun::ShootBubble() {
    if (!soapBubbleTemplate) return;
    // Whole world units from -4 to 3: the draw's upper end is excluded, and the gun's own x
    // plays no part.
    int n = engine().random().range(-4, 4);
    Spawn({static_cast<float>(n), transform().position().y, 0.0f});
}

engine::SceneObject* SoapBubblesGun::Spawn(const glm::vec3& at) {
    if (!soapBubbleTemplate) return nullptr;
    const auto* base = soapBubbleTemplate->GetComponent<SoapBubble>();
    while (base && !putAway_.empty()) {
        engine::SceneObject* o = engine().objectById(putAway_.back());
        putAway_.pop_back();
        auto* b = o && !o->pendingDestroy() ? o->GetComponent<SoapBubble>() : nullptr;
        if (!b) continue;  // gone meanwhile
        o->transform().setPosition(at);
        o->transform().setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        o->SetActive(true);
        b->Respawn(*base);
        return o;
    }
    return &engine().Instantiate(*soapBubbleTemplate, at, glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
                                 &object());
}

void SoapBubblesGun::PutAway(SoapBubble& bubble) {
    bubble.object().SetActive(false);
    putAway_.push_back(bubble.object().id());
}

void SoapBubblesGun::PlayPopSound() {
    playOneOf(engine(), popSounds, lastPop_);
}

void SoapBubblesGun::describeReferences(engine::ReferenceTable& r) {
    r.add(&SoapBubblesGun::soapBubbleTemplate);
    r.add(&SoapBubblesGun::popSounds);
}

void SoapBubblesGun::describeMethods(engine::MethodTable& t) {
    t.add("PlayPopSound", &SoapBubblesGun::PlayPopSound);
}

// ---------------------------------------------------------------- bubble

void SoapBubble::Start() {
    draw();
}

void SoapBubble::Respawn(const SoapBubble& base) {
    upSpeed = base.upSpeed;
    upSpeedFork = base.upSpeedFork;
    sideMagnitude = base.sideMagnitude;
    sideFrequency = base.sideFrequency;
    lifetime = base.lifetime;
    life = 0.0f;
    burstAt_ = -1.0f;
    ended_ = false;
    if (renderer) renderer->setEnabled(true);
    if (collider) collider->setEnabled(true);
    if (explodeParticles) {
        explodeParticles->Stop();
        explodeParticles->Clear();
    }
    draw();
}

void SoapBubble::draw() {
    engine::Random& r = engine().random();
    upSpeed += r.range(-upSpeedFork, upSpeedFork);
    glm::vec3 p = transform().position();
    initialPos = {p.x, p.y};
    sideMagnitude += r.range(-0.5f * sideMagnitude, 0.5f * sideMagnitude);
    sideFrequency += r.range(-0.5f * sideFrequency, 0.5f * sideFrequency);
    float s = r.range(0.3f, 1.0f);
    transform().setLocalScale({s, s, s});
}

void SoapBubble::Update() {
    if (ended_) return;
    float dt = engine().time().deltaTime;
    life += dt;
    // At its end this frame (its lifetime, or its linger after a burst); the step below still
    // runs, as for any frame.
    const bool over = life >= lifetime || (burstAt_ >= 0.0f && life - burstAt_ >= kBurstLinger);
    glm::vec3 p = transform().position();
    // The sway follows the game's clock, not the bubble's age: every bubble with the same
    // frequency swings in step, and a new one starts anywhere in its swing.
    auto t = static_cast<float>(engine().time().time);
    float x = initialPos.x + sideMagnitude * std::sin(t * sideFrequency);
    float y = p.y + upSpeed * dt;
    transform().setPosition({x, y, 0.0f});
    if (over) end();
}

void SoapBubble::end() {
    ended_ = true;
    // An expired bubble shows no particles and makes no sound.
    if (explodeParticles) explodeParticles->Stop();
    if (auto* gun = object().GetComponentInParent<SoapBubblesGun>())
        gun->PutAway(*this);
    else
        engine().Destroy(object());
}

void SoapBubble::OnPointerDown() {
    Explode();
}

void SoapBubble::Explode() {
    if (explodeParticles) explodeParticles->Play();
    if (renderer) renderer->setEnabled(false);
    if (collider) collider->setEnabled(false);
    if (auto* gun = object().GetComponentInParent<SoapBubblesGun>()) gun->PlayPopSound();
    engine::Haptics::Tick(engine());
    // Ageing goes on meanwhile: a lifetime that ends first ends the bubble then.
    if (burstAt_ < 0.0f) burstAt_ = life;
}

void SoapBubble::describeReferences(engine::ReferenceTable& r) {
    r.add(&SoapBubble::explodeParticles);
    r.add(&SoapBubble::renderer);
    r.add(&SoapBubble::collider);
}

std::string SoapBubble::describe() const {
    return collider && !collider->enabled() ? "bursting" : "floating";
}

void SoapBubble::describeMethods(engine::MethodTable& t) {
    t.add("Explode", &SoapBubble::Explode);
}

void BurstOnSlide::OnPointerEnter() {
    // A hovering mouse also enters; only a held pointer (the one whose entry this is) bursts.
    if (!engine().pointers().deliveringHeldEnter()) return;
    if (auto* b = object().GetComponent<SoapBubble>())
        if (!b->collider || b->collider->enabled()) b->Explode();
}

void BubbleFill::OnEnable() {
    if (!gun || !gun->soapBubbleTemplate) return;
    engine::SceneObject& home = gun->object();
    int floating = 0;
    for (int i = 0; i < home.childCount(); ++i) {
        const engine::SceneObject& o = home.child(i);
        auto* b = o.GetComponent<SoapBubble>();
        floating +=
            b && o.activeSelf() && !o.pendingDestroy() && b->collider && b->collider->enabled();
    }
    engine::Random& r = engine().random();
    const float bottom = bottomY;
    for (int k = floating; k < count; ++k) {
        // Evenly up the view, each a little off its slot, in one of the gun's lanes.
        float slot = (static_cast<float>(k - floating) + r.range(0.1f, 0.9f)) /
                     static_cast<float>(std::max(count - floating, 1));
        gun->Spawn({static_cast<float>(r.range(-4, 4)), bottom + slot * (topY - bottom), 0.0f});
    }
}

void BubbleFill::describeReferences(engine::ReferenceTable& r) {
    r.add(&BubbleFill::gun);
}

// ---------------------------------------------------------------- sound

void ParticleSound::OnParticleCollision(engine::SceneObject&) {
    playOneOf(engine(), collisionSounds, lastSound_);
}

void ParticleSound::describeReferences(engine::ReferenceTable& r) {
    r.add(&ParticleSound::collisionSounds);
}

}  // namespace toys
