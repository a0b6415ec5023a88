#pragma once
#include <string>

#include <glm/vec3.hpp>

#include "engine/render/texture.h"

namespace engine {

// A soft studio wall for behind a glossy object: `top` above, `bottom` below and a `glow`
// in the middle falling off toward the corners, so that gels have a bright world to reflect
// and clear ones something to show through. 16 x 32 world units at its pixels-per-unit.
SpriteRef makeBackdropSprite(const std::string& name, glm::vec3 top, glm::vec3 bottom,
                             glm::vec3 glow);

// Pictures made by code for interfaces: a rounded rectangle (white, anti-aliased, with its
// corners as a sliced border) and a soft disc.
SpriteRef makeRoundedRectSprite(int size = 96, int radius = 36, std::string name = "RoundedRect");
SpriteRef makeDiscSprite(int size = 128, float softness = 1.5f, std::string name = "Disc");

}  // namespace engine
