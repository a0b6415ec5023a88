#pragma once
#include "engine/render/texture.h"

namespace game {

// Pictures of the small toys, drawn by code (RGBA, row 0 at the bottom, straight alpha).
// Each call draws afresh; the scene builders share one of each among their objects.

// A bubble-wrap cell, one world unit square at its pixels per unit: a clear dome on a strip
// of film; popped, a creased flat disc.
engine::SpriteRef makeWrapCellSprite(bool popped);
// A soap bubble one world unit across: nearly clear in the middle, thin-film colours towards
// the rim, two window highlights.
engine::SpriteRef makeSoapBubbleSprite();
// A soft round dot for particles (white: the particle colour tints it).
engine::TextureRef makeSoftDotTexture();
// The reset button: a rounded plate with a circular arrow.
engine::SpriteRef makeResetButtonSprite();

}  // namespace game
