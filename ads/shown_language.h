#pragma once
#include <cstdint>

namespace ads {

// The language the interface shows: 1 Chinese, 2 English. The language manager's query once the
// game has handed it in (game/subsystem_links.cpp); before that, as that query answers:
// Chinese exactly when the ad manager's region flag is set, read afresh at every call
// (English without an ad manager).
int32_t shownLanguageType();

// The language manager's query, handed in by the game when it builds its scene.
void setLanguageQuery(int (*query)());

}  // namespace ads
