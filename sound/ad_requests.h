#pragma once

namespace sound {

class SoundContainer;

// What the mixer asks of the game's ads. The mixer knows no ad manager: the game hands the
// request in when it builds its scene (game/subsystem_links.cpp); unset, a locked row stays
// locked.
//
// A rewarded video for `row`: watched to its end, the row's RewardStep runs. The ad side holds
// one reward at a time, so a later row's request replaces an earlier one.
using RewardedVideoRequest = void (*)(SoundContainer& row);
inline RewardedVideoRequest showRewardedVideo = nullptr;

}  // namespace sound
