#pragma once
#include <glm/vec4.hpp>

#include "engine/render/texture.h"

namespace game {

// Pictures of the small toys, drawn by code with the engine's painting kit
// (engine/render/sprite_makers.h).
// Each call draws afresh, but for those that startToyPictures() painted ahead (handed out as
// painted) and the wrap's cells and the reset key (painted once a process, shared by all who
// ask); the scene builders share one of each among their objects.

// A bubble-wrap cell, one world unit square at its pixels per unit: a clear dome on a strip
// of film; popped, a creased flat disc.
engine::SpriteRef makeWrapCellSprite(bool popped);
// A soap bubble one world unit across: nearly clear in the middle, thin-film colours towards
// the rim, two window highlights.
engine::SpriteRef makeSoapBubbleSprite();
inline constexpr const char* kSoapBubbleSpriteName = "soap_bubble";
// A soft round dot for particles (white: the particle colour tints it).
engine::TextureRef makeSoftDotTexture();
// A curled soap shaving for the cutting flakes (white-ish: the particle colour tints it).
engine::TextureRef makeSoapShavingTexture();
// The soaps on offer for cutting, each a look of its own.
inline constexpr int kSoapLooks = 4;
// The face of soap bar `look` (0 rose with fine speckles, 1 lavender with buds, 2 mint marbled
// with white, 3 honey with tiny trapped bubbles), a square spread over each face. Throws
// std::out_of_range for another look.
engine::TextureRef makeSoapBarTexture(int look);
// Its name ("rose", "lavender", "mint", "honey") and the colour of its curls.
const char* soapLookName(int look);
glm::vec4 soapCurlColor(int look);
// Start painting on the start-up workers (game/prepared.h), for the scene to take; each called
// once, before the scene is built: the wrap's cells and the reset key; the soap bubble and the
// soap bars (taken when their toys are first shown).
void startToyPictures();
void startLaterToyPictures();
// The reset button: a pink rounded plate with a circular arrow.
engine::SpriteRef makeResetButtonSprite();

}  // namespace game
