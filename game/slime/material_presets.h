#pragma once
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/material.h"

namespace game::materials {

// Looks for soft, glossy gels (slimes, jellies, putty), all in the renderer's lit model (shader
// "gel"). Colours are sRGB. Each returns a new material; change a copy, never a shared one.
//
// Parameters the model reads (Material::params; absent ones take neutral defaults):
//   "subsurface"   rgb deep colour seen through thick parts, a: how strongly
//   "surface"      roughness, metallic, clear coat (wet film), clear coat roughness
//   "translucency" transmission (0 opaque .. 1 clear), wrap, back scatter, refraction
//   "rim"          rgb fresnel rim colour, a: strength
//   "pearl"        strength, film scale, hue offset (thin-film sheen)
//   "glitter"      flakes per unit, flake radius (share of a cell), intensity, tilt;
//                  "glitterColor" rgb
//   "swirl"        scale, band softness, twist, amount; "swirlColor" rgb (the second colour)
engine::MaterialRef clearJelly(const glm::vec3& tint = {0.45f, 0.85f, 1.0f},
                               std::string name = "ClearJelly");
engine::MaterialRef pearly(const glm::vec3& color = {0.98f, 0.82f, 0.9f},
                           std::string name = "Pearly");
engine::MaterialRef glitter(const glm::vec3& base = {0.62f, 0.32f, 0.95f},
                            const glm::vec3& flakes = {1.0f, 0.92f, 0.75f},
                            std::string name = "Glitter");
engine::MaterialRef metallic(const glm::vec3& color = {0.95f, 0.78f, 0.42f},
                             std::string name = "Metallic");
engine::MaterialRef mattePutty(const glm::vec3& color = {1.0f, 0.62f, 0.42f},
                               std::string name = "MattePutty");
engine::MaterialRef swirl(const glm::vec3& first = {1.0f, 0.5f, 0.7f},
                          const glm::vec3& second = {0.5f, 0.82f, 1.0f},
                          std::string name = "Swirl");

// Every preset above with its default colours, in the order listed.
std::vector<engine::MaterialRef> allPresets();

}  // namespace game::materials
