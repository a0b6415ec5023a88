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

}  // namespace engine
