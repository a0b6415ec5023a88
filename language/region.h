#pragma once

namespace language {

// Whether the player is in the home region (the ad manager's region setting is CN or APP), read
// afresh at every call: the interface then shows Chinese. The language manager knows no ad
// manager: the game hands the question in when it builds its scene
// (game/subsystem_links.cpp); unset, the player is abroad.
using RegionQuestion = bool (*)();
inline RegionQuestion homeRegion = nullptr;

}  // namespace language
