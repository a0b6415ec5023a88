#include "toys/soap_raycast.h"

#include <glm/geometric.hpp>

#include "engine/physics/physics_world.h"
#include "engine/scene/engine.h"
#include "engine/ui/control_at.h"

namespace toys {

void SoapRaycast::Start() {
    mainCamera = engine().mainCamera();
}

void SoapRaycast::Update() {
    const engine::Input& in = engine().sceneInput();
    if (in.mouseHeld || in.touchCount() > 0) {
        ManageRaycasting();
    } else if (in.mouseUpThisFrame) {
        stopParticles();
        emitting = false;
    }
}

// Hidden with its toy, the cutter never sees the release: it stops cutting now, so that the
// soap shown again starts idle. previousPos carries over, as it does from press to press.
void SoapRaycast::OnDisable() {
    emitting = false;
    // Torn down with its object, it leaves the flakes alone: they may be gone already, and a
    // system stops when destroyed.
    if (!object().pendingDestroy()) stopParticles();
}

void SoapRaycast::stopParticles() {
    if (soapParticles) soapParticles->Stop();
}

void SoapRaycast::ManageRaycasting() {
    const engine::Input& in = engine().sceneInput();
    // The primary pointer: the first finger while any is down, else the mouse.
    glm::vec2 screen = in.touchCount() > 0 ? in.touch(0).position : in.mousePosition;
    std::optional<engine::RaycastHit> hit;
    if (mainCamera)
        hit = engine().physics().Raycast(mainCamera->ScreenPointToRay(glm::vec3(screen, 0.0f)));
    // A finger on an interface control (a key, or a panel's backdrop) does not cut the soap.
    if (hit && engine::interfaceControlAt(engine(), screen)) hit.reset();
    if (hit && hit->gameObject && hit->gameObject->CompareTag("Soap")) {
        actualPos = glm::vec3(screen, 0.0f);
        float moved = glm::length(actualPos - previousPos);
        if (moved < emissionThreshold) {
            // Every slow frame, playing or not.
            emitting = false;
            stopParticles();
        } else {
            if (!emitting && soapParticles) soapParticles->Play();
            emitting = true;
        }
        if (soapParticles)
            soapParticles->transform().setPosition({hit->point.x, hit->point.y, kParticleDepth});
        previousPos = actualPos;
    } else if (soapParticles && soapParticles->isPlaying()) {
        soapParticles->Stop();
        emitting = false;
    }
}

void SoapRaycast::describeReferences(engine::ReferenceTable& r) {
    r.add(&SoapRaycast::soapParticles);
}

}  // namespace toys
