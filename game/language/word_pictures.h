#pragma once
#include <string>
#include <vector>

#include "engine/render/texture.h"

namespace game {

// Pictures that carry words, drawn by code with the game's CJK-capable face: each language's
// version has the same sprite name, so the language manager swaps one for the other.

// The game's name as a candy wordmark: white letters in a thick pink outline over a plum
// drop shadow, fitted into w x h pixels. Named "wordmark".
engine::SpriteRef makeWordmarkSprite(const std::string& words, int w = 720, int h = 180);

// The game's badge of the ad layer's corner (makeLogoSprite: a pink drop on a white plate) with
// the game's name in plum beside the drop. Named "logo", as the badge without words.
engine::SpriteRef makeNamedLogoSprite(const std::string& words);

// Starts painting the wordmark (at its default size) and the named badge of each of `names` on
// the start-up workers (game/prepared.h), for the calls above to take; once, before the scene
// is built. What they hand out is then the one picture painted ahead.
void startWordPictures(const std::vector<std::string>& names);

}  // namespace game
