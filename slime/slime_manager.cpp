#include "slime/slime_manager.h"

#include <tuple>

#include "engine/audio/audio_source.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "slime/jellyfier.h"
#include "slime/raycaster.h"
#include "slime/slime_button.h"

namespace slime {

void SlimeManager::describeMethods(engine::MethodTable& m) {
    m.add("SetSlime", &SlimeManager::SetSlime);
    m.add("UnlockSlimes", &SlimeManager::UnlockSlimes);
}

void SlimeManager::remapReferences(const engine::CloneMap& map) {
    map.remap(slime);
    map.remap(slimeRenderer);
    map.remap(raycaster);
    map.remap(slimeContentParent);
    map.remap(slimeButtonTemplate);
}

void SlimeManager::Start() {
    if (slimeContentParent && slimeButtonTemplate) {
        for (size_t k = 0; k < slimes.size(); ++k) {
            engine::SceneObject& copy =
                engine().Instantiate(*slimeButtonTemplate, slimeContentParent);
            // Numbered, so that a script can click one: "SlimeButton0", "SlimeButton1", ...
            copy.setName(slimeButtonTemplate->name() + std::to_string(k));
            if (slimes[k].icon)
                if (auto* b = copy.GetComponent<SlimeButton>()) b->Configure(slimes[k].icon, false);
            if (auto* button = copy.GetComponent<engine::Button>()) {
                // By id: the button may outlive this manager.
                button->addListener([&e = engine(), self = id(), k = static_cast<int>(k)] {
                    if (auto* m = dynamic_cast<SlimeManager*>(e.componentById(self)))
                        m->SetSlime(k);
                });
            }
        }
    }
    SetSlime(0);
}

void SlimeManager::SetSlime(int slimeIndex) {
    if (slimeIndex < 0 || static_cast<size_t>(slimeIndex) >= slimes.size()) return;
    Slime& s = slimes[static_cast<size_t>(slimeIndex)];
    if (!s.loop && !s.release && s.makeSounds) {
        std::tie(s.loop, s.release) = s.makeSounds();
        s.makeSounds = nullptr;
    }
    if (slime) {
        slime->bounceSpeed = s.bounceSpeed;
        slime->stiffness = s.stiffness;
    }
    if (raycaster) {
        raycaster->pressure = s.pressure;
        raycaster->targetElevation = s.targetElevation;
        raycaster->followFactor = s.follow;
        raycaster->maxFollow = s.maxFollow;
        raycaster->aoe = s.aoe;
        raycaster->sum = s.sum;
    }
    if (slimeRenderer) slimeRenderer->material = s.material;
    if (raycaster) {
        auto& sources = raycaster->loopReleaseSounds;
        if (sources.size() > 0 && sources[0]) {
            engine::AudioSource& loop = *sources[0];
            loop.clip = s.loop;
            // A source sounds the clip of its last Play(): mid-squish, the finger on the slime
            // would go on hearing the slime it left. The new one's squish takes over now (the
            // old one fades out under it), or stops if it has none.
            if (loop.isPlaying() && loop.playingClip() != s.loop.get()) loop.Play();
        }
        if (sources.size() > 1 && sources[1]) sources[1]->clip = s.release;
    }
}

void SlimeManager::UnlockSlimes() {
    if (!slimeContentParent) return;
    for (int i = 0; i < slimeContentParent->childCount(); ++i)
        if (auto* b = slimeContentParent->child(i).GetComponent<SlimeButton>()) b->Unlock();
}

std::string SlimeManager::describe() const {
    return std::to_string(slimes.size()) + " slimes";
}

}  // namespace slime
