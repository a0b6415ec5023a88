#pragma once
// The slimes' squish sounds, synthesised at start-up: one voice per kind of slime.
#include <array>

#include "engine/audio/audio_clip.h"

namespace game::sounds {

enum class SlimeVoice { Rubbery, Runny, Jelly, Putty, Crunchy, Fluffy };

inline constexpr std::array<SlimeVoice, 6> kSlimeVoices{SlimeVoice::Rubbery, SlimeVoice::Runny,
                                                        SlimeVoice::Jelly,   SlimeVoice::Putty,
                                                        SlimeVoice::Crunchy, SlimeVoice::Fluffy};

// Lower-case name used in clip names ("rubbery"); throws std::invalid_argument for a value
// outside the enum.
const char* slimeVoiceName(SlimeVoice voice);

struct SlimeSounds {
    engine::AudioClipRef loop;     // squish while pressed and dragged: 1 to 3 s, loops seamlessly
    engine::AudioClipRef release;  // letting go: 0.2 to 1 s, ends in silence
};

// Builds both clips, named "slime_<voice>_loop" and "slime_<voice>_release". The same voice
// gives the same samples every time. Throws std::invalid_argument for a value outside the enum.
SlimeSounds makeSlimeSounds(SlimeVoice voice);

// The wet bubbling of a slime being worked: a dense crackle of tiny bubbles and squelches
// that loops seamlessly (2 s), layered over a slime's own loop while a finger drags, louder
// and brighter the faster it goes. Named "slime_grain".
engine::AudioClipRef makeSquishGrain();

// A glass marble landing in slime: a soft low thud, a small glassy tick and a squelch
// (0.35 s, ends in silence). Named "marble_landing".
engine::AudioClipRef makeMarbleLanding();

// Starts the clips above on other threads; the make functions then hand out those clips.
// First what start-up needs: the `first` slime's voice, the grain and the landing;
void startSlimeSynthesis(SlimeVoice first);
// then, after the rest of start-up is queued, the voices of the slimes not yet chosen.
void startSlimeVoices();

}  // namespace game::sounds
