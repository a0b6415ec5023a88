#pragma once
#include <functional>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/texture.h"

namespace engine {

// The painting kit every picture drawn by code shares (RGBA, row 0 at the bottom, straight
// alpha): a shader run over the pixels, soft edges, compositing and a few shapes' distances.
namespace pictures {
// Gets the pixel centre in [-1, 1] on both axes (y up) and returns straight RGBA in [0, 1].
using Shader = std::function<glm::vec4(glm::vec2)>;
// A w x h texture filled by the shader.
TextureRef paint(const std::string& name, int w, int h, const Shader& shade);
// 1 inside, 0 outside, a soft edge `soft` wide around distance `edge`.
float inside(float d, float edge, float soft);
// Source-over of straight-alpha colours.
glm::vec4 over(const glm::vec4& top, const glm::vec4& under);
// Distance outside a rectangle of half size `half` with corners rounded by `r` (negative
// inside).
float roundedBox(glm::vec2 p, glm::vec2 half, float r);
// A fully saturated colour of hue `h` (turns; 0 red, 1/3 green, 2/3 blue; wraps around).
glm::vec3 hue(float h);
// A sprite showing all of `texture`.
SpriteRef sprite(std::string name, TextureRef texture, float pixelsPerUnit = 100.0f,
                 glm::vec4 border = {});
}  // namespace pictures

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
