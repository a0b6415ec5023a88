#pragma once
#include <vector>

#include "game/sound/slime_sounds.h"
#include "slime/slime.h"

namespace game {

// The game's slimes in picker order, each with its own feel, look, icon and sounds:
//   0 Rubber Ruby      stiff and rubbery: small firm dent, quick tight rebound
//   1 Lagoon Ooze      soft and runny: deep, wide, slow dent that slides with the finger
//   2 Berry Jelly      bouncy jelly: springy dent that wobbles for seconds
//   3 Peach Putty      thick putty: heavy dent that creeps back without a wobble
//   4 Crystal Crunch   crunchy: sharp, narrow, shallow dent, snappy
//   5 Cloud Fluff      fluffy: broad, gentle, soft dent
// Each wears one of the renderer's gel looks (metallic, swirl, clear jelly, matte putty,
// glitter, pearly, in that order) and its picker icon is drawn in the same finish.
// Sounds are synthesised here (a few milliseconds each).
// The slimes' sounds: made now, or each when its slime is first chosen (Slime::makeSounds;
// the game's, so that start-up makes only the first slime's voice).
enum class CatalogueSounds { Now, WhenChosen };
std::vector<slime::Slime> makeSlimeCatalogue(CatalogueSounds sounds = CatalogueSounds::Now);
// Starts painting the catalogue's icons on other threads (see game/prepared.h).
void startCatalogueIcons();
// The voice of the catalogue's first slime: the one chosen at start-up.
sounds::SlimeVoice firstSlimeVoice();

}  // namespace game
