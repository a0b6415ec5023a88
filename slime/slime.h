#pragma once
#include <functional>
#include <string>
#include <utility>

#include "engine/audio/audio_clip.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

namespace slime {

// One entry of the slime catalogue, filled in by the game's authors.
struct Slime {
    std::string name;               // not shown
    engine::SpriteRef icon;         // picture on the picker button; may be empty
    engine::MaterialRef material;   // given to the slime's renderer
    bool requiresVIP = false;       // no operation reads it
    float bounceSpeed = 60.0f;      // Jellyfier spring rate, 1/s^2
    float stiffness = 6.0f;         // Jellyfier damping rate, 1/s
    float pressure = 10.0f;         // the touch input's pressure parameters
    float targetElevation = 0.05f;  // forward push per unit of pressure
    float follow = 0.05f;
    float maxFollow = 0.03f;
    float aoe = 2.0f;              // fall-off exponent
    float sum = 1.0f;              // fall-off softening, > 0
    engine::AudioClipRef loop;     // squish, looped while pressed
    engine::AudioClipRef release;  // played once when let go
    // Where loop and release are not given: makes them, when the slime is first chosen (the
    // first slime's at start-up, the others' not before the player picks them).
    std::function<std::pair<engine::AudioClipRef, engine::AudioClipRef>()> makeSounds;
};

}  // namespace slime
