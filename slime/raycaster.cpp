#include "slime/raycaster.h"

#include "engine/audio/audio_source.h"
#include "engine/java/haptics.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/control_at.h"
#include "slime/jellyfier.h"

namespace slime {

void Raycaster::describeMethods(engine::MethodTable& m) {
    m.add("ChangeSlimeVolume", &Raycaster::ChangeSlimeVolume);
}

void Raycaster::remapReferences(const engine::CloneMap& map) {
    map.remap(loopReleaseSounds);
    map.remap(slimeSoundSlider);
}

void Raycaster::Start() {
    // The one place the game sets it; it holds for the whole game.
    engine().time().targetFrameRate = 60;
    engine::Camera* cam = engine().mainCamera();
    mainCamera = cam ? cam->id() : 0;
    if (slimeSoundSlider) {
        // By id: the slider may outlive this component.
        slimeSoundSlider->addListener([&e = engine(), self = id()](float) {
            if (auto* r = dynamic_cast<Raycaster*>(e.componentById(self))) r->ChangeSlimeVolume();
        });
    }
}

engine::Camera* Raycaster::camera() const {
    return mainCamera ? dynamic_cast<engine::Camera*>(engine().componentById(mainCamera)) : nullptr;
}

// Shown (at start, or switched to from another toy): the fingers already down belong to what
// they came down on, not to the slime.
void Raycaster::OnEnable() {
    fingerCount_ = 0;
    const engine::Input& in = engine().input();
    for (const engine::Touch& t : in.touches)
        if (fingerCount_ < kFingers)
            fingers_[static_cast<size_t>(fingerCount_++)] = {t.fingerId, true};
    if (in.touches.empty() && in.mouseHeld)
        fingers_[static_cast<size_t>(fingerCount_++)] = {kMouseId, true};
}

void Raycaster::trackFingers(const engine::Input& in) {
    std::array<Finger, kFingers + 1> now{};
    int count = 0;
    auto carry = [&](int id) {
        Finger f{id};
        if (const Finger* old = finger(id)) f = *old;
        now[static_cast<size_t>(count++)] = f;
    };
    for (const engine::Touch& t : in.touches)
        if (count < kFingers) carry(t.fingerId);
    if (in.touches.empty() && in.mouseHeld) carry(kMouseId);
    fingers_ = now;
    fingerCount_ = count;
}

Raycaster::Finger* Raycaster::finger(int id) {
    for (int k = 0; k < fingerCount_; ++k)
        if (fingers_[static_cast<size_t>(k)].id == id) return &fingers_[static_cast<size_t>(k)];
    return nullptr;
}

// Hidden with the slime (another toy chosen mid-squish): the loop stops, with no release
// sound now or when the slime comes back.
void Raycaster::OnDisable() {
    playingSound = false;
    // Torn down with its object, it leaves the sources alone: they may be gone already, and a
    // source stops when destroyed.
    if (object().pendingDestroy()) return;
    if (engine::AudioSource* loop = source(0)) loop->Stop();
}

void Raycaster::Update() {
    const engine::Input& in = engine().sceneInput();
    // Every frame, also with the menu open: a finger's slot lives from its landing to its lift.
    trackFingers(engine().input());
    if (menuIsOpen && menuIsOpen()) {
        if (engine::AudioSource* loop = source(0)) loop->Stop();
        playingSound = false;
        for (int k = 0; k < fingerCount_; ++k)
            fingers_[static_cast<size_t>(k)].onSlime = false;
        return;
    }
    if (in.touchCount() >= 2) {
        // The count is read again before every pass, as a press may not change it but the
        // loop should not assume so.
        for (int i = 0; i < in.touchCount(); ++i)
            pressAt(in.touch(i).position, finger(in.touch(i).fingerId));
    } else if (in.touchCount() == 1 || in.mouseHeld) {
        if (in.touchCount() == 1)
            pressAt(in.touch(0).position, finger(in.touch(0).fingerId));
        else
            pressAt(in.mousePosition, finger(kMouseId));
    } else if (playingSound) {
        if (engine::AudioSource* loop = source(0)) loop->Stop();
        engine::AudioSource* release = source(1);
        if (release && release->clip) release->Play();
        playingSound = false;
    }
}

void Raycaster::pressAt(const glm::vec2& screenPoint, Finger* f) {
    // A finger that came down on another toy stays with it until it is lifted.
    if (f && f->foreign) return;
    const bool wasOnSlime = f && f->onSlime;
    if (f) f->onSlime = false;
    engine::Camera* cam = camera();
    if (!cam) return;
    // A finger on an interface control (a key, or a panel's backdrop) does not reach the slime.
    if (engine::interfaceControlAt(engine(), screenPoint)) return;
    engine::Ray ray = cam->ScreenPointToRay({screenPoint.x, screenPoint.y, 0.0f});
    auto hit = engine().physics().Raycast(ray);
    // A ray that misses, or hits something that is not a slime, presses nothing; a finger
    // that slides off the slime leaves the loop playing.
    if (!hit || !hit->collider) return;
    auto* jelly = hit->collider->object().GetComponent<Jellyfier>();
    if (!jelly) return;
    // A finger that pressed the slime last frame too drags it along at its speed over it; one
    // that just came onto it holds still.
    glm::vec3 velocity(0.0f);
    const float dt = engine().time().deltaTime;
    if (wasOnSlime && dt > 0.0f) velocity = (hit->point - f->hit) / dt;
    if (f) {
        f->onSlime = true;
        f->hit = hit->point;
    }
    jelly->ApplyPressureToPoint(hit->point, pressure, targetElevation, followFactor, maxFollow, aoe,
                                sum, velocity);
    if (!playingSound) {
        if (engine::AudioSource* loop = source(0)) loop->Play();
        playingSound = true;
        engine::Haptics::Pulse(engine());  // the first press of a touch: a soft pulse
    }
}

void Raycaster::ChangeSlimeVolume() {
    if (!slimeSoundSlider) return;
    for (engine::AudioSource* s : loopReleaseSounds)
        if (s) s->setVolume(slimeSoundSlider->value());
}

}  // namespace slime
