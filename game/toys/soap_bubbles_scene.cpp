#include <memory>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/particles/particle_system.h"
#include "engine/physics2d/collider2d.h"
#include "engine/ui/widgets.h"
#include "game/sound/toy_sounds.h"
#include "game/toys/toy_pictures.h"
#include "game/toys/toy_scenes.h"
#include "toys/soap_bubbles.h"

namespace game {

namespace {
// The bubble picture is drawn this many world units across at scale 1; the bubble's own
// random scale (0.3 to 1) shrinks it from there.
constexpr float kBubbleDiameter = 1.6f;
// Below the bottom edge of the view (8.66 below the centre at z = 0), so that bubbles rise
// into sight rather than pop up in it.
constexpr float kGunY = -9.6f;

// Gives the bubbles their picture before the toy's first frame on screen: its Start waits for
// the group's first showing (the shell hides the toy while the scene wakes), so that a game
// starting with another toy never waits for it. Painted on the start-up workers meanwhile.
class BubblePicture : public engine::Behaviour<BubblePicture> {
  public:
    static constexpr const char* kTypeName = "BubblePicture";
    std::shared_ptr<engine::Sprite> sprite;  // shared by the template and all its copies

    void Start() override {
        if (!sprite || sprite->texture) return;
        engine::SpriteRef picture = makeSoapBubbleSprite();
        *sprite = *picture;
        sprite->pixelsPerUnit = static_cast<float>(picture->texture->width) / kBubbleDiameter;
        sprite.reset();
    }
};

}  // namespace

engine::SceneObject& buildSoapBubbles(engine::Engine& e, engine::SceneObject* parent) {
    engine::SceneObject& group = e.CreateObject("SoapBubbles", parent);
    // A dusk sky: deep blue above, a warm glow low down, where the film colours read well.
    addToyBackdrop(e, &group, "bubbles_backdrop", {0.14f, 0.18f, 0.4f}, {0.55f, 0.34f, 0.5f},
                   {0.34f, 0.42f, 0.68f});

    engine::SceneObject& sounds = e.CreateObject("BubblePopSounds", &group);
    std::vector<engine::AudioSource*> pops;
    for (int i = 0; i < sounds::kBubblePopVariants; ++i) {
        engine::SceneObject& s = e.CreateObject("Pop" + std::to_string(i), &sounds);
        auto* src = s.AddComponent<engine::AudioSource>();
        src->clip = sounds::makeBubblePop(i);
        // No two pops alike: a little higher or lower, a little softer, each time.
        src->randomPitch = 0.07f;
        src->randomVolume = 0.3f;
        pops.push_back(src);
    }

    // The template sits under an inactive holder: it never runs itself, and its copies (made
    // active, as the template is) run under the gun.
    engine::SceneObject& holder = e.CreateObject("BubbleTemplates", &group);
    holder.SetActive(false);
    engine::SceneObject& tmpl = e.CreateObject("SoapBubble", &holder);
    auto* look = tmpl.AddComponent<engine::SpriteRenderer>();
    auto scaled = std::make_shared<engine::Sprite>();
    scaled->name = kSoapBubbleSpriteName;
    group.AddComponent<BubblePicture>()->sprite = scaled;
    look->sprite = scaled;
    look->sortingOrder = 5;
    auto* hit = tmpl.AddComponent<engine::CircleCollider2D>();
    hit->radius = 0.5f * kBubbleDiameter;

    engine::SceneObject& burst = e.CreateObject("Burst", &tmpl);
    auto* puff = burst.AddComponent<engine::ParticleSystem>();
    // A ring of film droplets in the bubble's colours, big enough to read on the dark backdrop.
    puff->maxParticles = 40;
    puff->looping = false;
    puff->duration = 0.2f;
    puff->rateOverTime = 0.0f;
    puff->burstCount = 36;
    puff->startLifetime = {0.35f, 0.8f};
    puff->startSpeed = {1.5f, 3.5f};
    puff->startSize = {0.10f, 0.24f};
    puff->startColorMin = {0.70f, 0.92f, 1.0f, 1.0f};
    puff->startColorMax = {1.0f, 0.80f, 0.96f, 0.85f};
    puff->gravity = {0.0f, -4.0f, 0.0f};
    puff->drag = 2.0f;
    puff->endSizeFactor = 0.4f;
    puff->shape = engine::ParticleSystem::Shape::Sphere;
    puff->shapeRadius = 0.3f;
    puff->texture = makeSoftDotTexture();

    auto* bubble = tmpl.AddComponent<toys::SoapBubble>();
    tmpl.AddComponent<toys::BurstOnSlide>();
    bubble->upSpeed = 1.8f;
    bubble->upSpeedFork = 0.4f;
    bubble->sideMagnitude = 0.5f;
    bubble->sideFrequency = 1.2f;
    // The slowest bubble (1.4 units/s) clears the top of the view (about 18.8 units up) just
    // before its lifetime ends.
    bubble->lifetime = 14.0f;
    bubble->explodeParticles = puff;
    bubble->renderer = look;
    bubble->collider = hit;

    engine::SceneObject& gunObj = e.CreateObject("BubbleGun", &group);
    gunObj.transform().setLocalPosition({0.0f, kGunY, 0.0f});
    auto* gun = gunObj.AddComponent<toys::SoapBubblesGun>();
    gun->soapBubbleTemplate = &tmpl;
    gun->rate = 1.2f;  // about 17 bubbles in the air at once
    gun->popSounds = pops;
    // Bubbles already in the air whenever the toy is shown.
    gunObj.AddComponent<toys::BubbleFill>()->gun = gun;
    return group;
}

}  // namespace game
