#pragma once
#include <functional>

namespace engine {
class Component;
}

namespace shell {

// What the shell asks of the game's ads. The shell knows no ad manager: the game hands the
// request in when it builds its scene (game/subsystem_links.cpp); unset, nothing is asked.
//
// An interstitial asked for by `owner`. When the ad waits (a finger is down), it still goes
// only if `stillWanted` (when given) says so then.
using InterstitialRequest = void (*)(const engine::Component& owner,
                                     std::function<bool()> stillWanted);
inline InterstitialRequest showInsertFor = nullptr;

}  // namespace shell
