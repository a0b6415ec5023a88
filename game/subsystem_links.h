#pragma once

namespace game {

// Hands each subsystem what it asks of another, so that none includes another: the shell's and
// the mixer's ad requests go to the ad manager, the language manager reads the ad manager's
// region, the ads ask the language manager which language is shown, and the slime reads the
// shell's game state. Each answer is looked up when asked (the ad manager of the moment, the
// state of the moment), as a direct call would; calling this again changes nothing.
void linkSubsystems();

}  // namespace game
