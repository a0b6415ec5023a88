#include "game/slime/impact_sound.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"

namespace game {

void ImpactSound::describeReferences(engine::ReferenceTable& r) {
    r.add(&ImpactSound::sound);
    r.add(&ImpactSound::volumeSlider);
}

void ImpactSound::Update() {
    // The speed it had coming in: by the time a contact is reported the body has already
    // bounced or stopped.
    if (auto* body = object().GetComponent<engine::Rigidbody>())
        speed_ = glm::length(body->velocity);
}

void ImpactSound::OnCollisionEnter(const engine::Collision&) {
    engine::AudioSource* source = sound;
    if (!source || speed_ < minSpeed) return;
    const double now = engine().time().time;
    if (now - lastPlay_ < static_cast<double>(gap)) return;
    lastPlay_ = now;
    float level = 1.0f;
    if (engine::Slider* slider = volumeSlider) level = std::clamp(slider->value(), 0.0f, 1.0f);
    source->setVolume(std::clamp(speed_ / std::max(fullSpeed, 1e-3f), 0.15f, 1.0f) * level);
    source->Play();
}

}  // namespace game
