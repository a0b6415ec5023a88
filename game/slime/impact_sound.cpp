/*
 * Update samples the body's speed each frame, and OnCollisionEnter turns the latest sample into a
 * volume. Landings that are too slow or come too soon return early and leave the gap timer
 * untouched.
 */
#include "game/slime/impact_sound.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"

namespace game {

void ImpactSound::remapReferences(const engine::CloneMap& map) {
    map.remap(sound);
    map.remap(volumeSlider);
}

void ImpactSound::Awake() {
    sliderId_ = volumeSlider ? volumeSlider->id() : 0;
}

void ImpactSound::Update() {
    // The speed it had coming in: by the time a contact is reported the body has already
    // bounced or stopped.
    if (auto* body = object().GetComponent<engine::Rigidbody>())
        speed_ = glm::length(body->velocity);
}

void ImpactSound::OnCollisionEnter(const engine::Collision&) {
    if (!sound || speed_ < minSpeed) return;
    const double now = engine().time().time;
    if (now - lastPlay_ < static_cast<double>(gap)) return;
    lastPlay_ = now;
    float level = 1.0f;
    if (sliderId_)
        if (auto* slider = dynamic_cast<engine::Slider*>(engine().componentById(sliderId_)))
            level = std::clamp(slider->value(), 0.0f, 1.0f);
    // At the defaults a landing at 0.6 gives 0.1, raised to the 0.15 floor. The slider multiplies
    // after that floor, so a slider at 0 still silences it.
    sound->setVolume(std::clamp(speed_ / std::max(fullSpeed, 1e-3f), 0.15f, 1.0f) * level);
    sound->Play();
}

}  // namespace game
