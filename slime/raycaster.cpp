#include "slime/raycaster.h"

#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "shell/game_state.h"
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
    if (shell::gameState == shell::GameState::MENU) {
        if (engine::AudioSource* loop = source(0)) loop->Stop();
        playingSound = false;
        return;
    }
    if (in.touchCount() >= 2) {
        // The count is read again before every pass, as a press may not change it but the
        // loop should not assume so.
        for (int i = 0; i < in.touchCount(); ++i)
            pressAt(in.touch(i).position);
    } else if (in.touchCount() == 1 || in.mouseHeld) {
        pressAt(in.touchCount() == 1 ? in.touch(0).position : in.mousePosition);
    } else if (playingSound) {
        if (engine::AudioSource* loop = source(0)) loop->Stop();
        engine::AudioSource* release = source(1);
        if (release && release->clip) release->Play();
        playingSound = false;
    }
}

void Raycaster::pressAt(const glm::vec2& screenPoint) {
    engine::Camera* cam = camera();
    if (!cam) return;
    engine::Ray ray = cam->ScreenPointToRay({screenPoint.x, screenPoint.y, 0.0f});
    auto hit = engine().physics().Raycast(ray);
    // A ray that misses, or hits something that is not a slime, presses nothing; a finger
    // that slides off the slime leaves the loop playing.
    if (!hit || !hit->collider) return;
    auto* jelly = hit->collider->object().GetComponent<Jellyfier>();
    if (!jelly) return;
    jelly->ApplyPressureToPoint(hit->point, pressure, targetElevation, followFactor, maxFollow, aoe,
                                sum);
    if (!playingSound) {
        if (engine::AudioSource* loop = source(0)) loop->Play();
        playingSound = true;
    }
}

void Raycaster::ChangeSlimeVolume() {
    if (!slimeSoundSlider) return;
    for (engine::AudioSource* s : loopReleaseSounds)
        if (s) s->setVolume(slimeSoundSlider->value());
}

}  // namespace slime
