#pragma once
// The other toys' sounds, synthesised at start-up.
#include "engine/audio/audio_clip.h"

namespace game::sounds {

inline constexpr int kWrapPopVariants = 4;
inline constexpr int kBubblePopVariants = 3;

// A bubble-wrap cell bursting: a sharp snap of plastic. Variants 0 to 3 differ a little in
// pitch, length and snap, so a sweep of pops does not machine-gun. Named "wrap_pop_<n>".
// Throws std::out_of_range for any other variant.
engine::AudioClipRef makeWrapPop(int variant);

// A soap bubble bursting: a light, airy pip. Variants 0 to 2, named "bubble_pop_<n>".
// Throws std::out_of_range for any other variant.
engine::AudioClipRef makeBubblePop(int variant);

// A blade cutting through soap: a crisp, crumbly scrape that loops seamlessly, starting and
// ending at a calm point so it can also be played once. Named "soap_scrape".
engine::AudioClipRef makeSoapScrape();

// A knife shaving soap: a soft, even, waxy rasp with a fine crumble in it, for as long as the
// blade moves (a seamless 1.6 s loop; the game sets its level and pitch from the stroke's
// speed). Named "soap_carve".
engine::AudioClipRef makeSoapCarve();

// Starts every clip above on other threads; the make functions then hand out those clips.
void startToySynthesis();

}  // namespace game::sounds
