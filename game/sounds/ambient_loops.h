#pragma once
// The ambient mixer's loops, made by code: long, seamless, evenly loud textures that a player
// leaves on for an hour. Each is a periodic track (every event that runs past the end rings on
// at the start, every filter runs around the seam), so the loop point is as smooth as any other
// moment, and every event in it is drawn afresh, so nothing inside a loop repeats.
#include <span>
#include <string>
#include <vector>

namespace sounds {

inline constexpr int kAmbientCount = 8;

struct AmbientInfo {
    const char* id;     // clip name "ambient_<id>"
    const char* label;  // the mixer row's caption (English; translated by the language tables)
    double seconds;     // loop length
    float peak;         // ceiling of its samples: its share of the headroom
};

// 0 rain, 1 ocean waves, 2 campfire, 3 wind, 4 stream, 5 night insects, 6 birdsong,
// 7 brown noise. Throws std::out_of_range for any other index.
const AmbientInfo& ambientInfo(int index);

// Every loop is mastered to this gated, K-weighted loudness and held under its own ceiling
// (AmbientInfo::peak). The ceilings share out the headroom: they add up to at most
// kAmbientHeadroom, under the mixer's knee, so the eight loops at full volume never reach it,
// whatever their alignment. Deep sounds, which K-weighting hears least, get the most of it.
inline constexpr float kAmbientLufs = -30.0f;
inline constexpr float kAmbientHeadroom = 0.88f;

// The finished loop, mono at 48 kHz, exactly samplesFor(seconds) long. The same index gives the
// same samples every time. Several seconds of sound: run it off the main thread.
std::vector<float> makeAmbientLoop(int index);

// Integrated loudness in LUFS (ITU-R BS.1770: K-weighting, 400 ms blocks with 75 % overlap,
// the absolute gate at -70 and the relative gate 10 LU below) of a mono signal at 48 kHz that
// loops: blocks wrap around its end. -inf (as -200) for silence.
float loudnessLufs(std::span<const float> samples);

}  // namespace sounds
