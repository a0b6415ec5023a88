#pragma once
#include <vector>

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
// Sounds are synthesised here (a few tens of milliseconds for all six).
std::vector<slime::Slime> makeSlimeCatalogue();
// Starts painting the catalogue's icons on other threads (see game/prepared.h).
void startCatalogueIcons();

}  // namespace game
