#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/texture.h"
#include "slime/slime.h"

namespace game {

// The game's slimes in picker order, each with its own feel, look, icon and sounds:
//   0 Rubber Ruby      stiff and rubbery: small firm dent, quick tight rebound
//   1 Lagoon Ooze      soft and runny: deep, wide, slow dent that slides with the finger
//   2 Berry Jelly      bouncy jelly: springy dent that wobbles for seconds
//   3 Peach Putty      thick putty: heavy dent that creeps back without a wobble
//   4 Crystal Crunch   crunchy: sharp, narrow, shallow dent, snappy
//   5 Cloud Fluff      fluffy: broad, gentle, soft dent
// Sounds are synthesised here (a few tens of milliseconds for all six).
std::vector<slime::Slime> makeSlimeCatalogue();

// A round glossy blob of `color` (linear 0..1) on a transparent square, `size` pixels.
engine::SpriteRef makeBlobIcon(const glm::vec3& color, const std::string& name, int size = 128);

}  // namespace game
