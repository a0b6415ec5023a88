#pragma once
// The ambient mixer's loops, made by code: long, seamless, evenly loud textures that a player
// leaves on for an hour. Each is a periodic track (every event that runs past the end rings on
// at the start, every filter runs around the seam), so the loop point is as smooth as any other
// moment, and every event in it is drawn afresh, so nothing inside a loop repeats.
#include <span>
#include <string>
#include <vector>

namespace game::sounds {

inline constexpr int kAmbientCount = 8;

struct AmbientInfo {
    const char* id;     // clip name "ambient_<id>"
    const char* label;  // the mixer row's caption (English; translated by the language tables)
    double seconds;     // loop length
    float trimDb;       // its loudness beside the others': 0 is kAmbientLufs
};

// 0 rain, 1 ocean waves, 2 campfire, 3 wind, 4 stream, 5 night insects, 6 birdsong,
// 7 brown noise. Throws std::out_of_range for any other index.
const AmbientInfo& ambientInfo(int index);

// Every loop is mastered to this gated, K-weighted loudness (plus its trim), in stereo: the
// level the toys' sounds are matched to as well, so a player who turns the phone up to hear
// the rain is not startled by a pop. Loops carry no ceiling of their own: layered at full
// volume they sum past full scale, and the master's true-peak limiter holds the sum.
inline constexpr float kAmbientLufs = -20.0f;

// The finished loop, stereo (interleaved L R) at 48 kHz, exactly samplesFor(seconds) frames. The
// same index gives the same samples every time. Several seconds of sound: run it off the main
// thread.
std::vector<float> makeAmbientLoop(int index);

// Integrated loudness in LUFS (ITU-R BS.1770: K-weighting, 400 ms blocks with 75 % overlap,
// the absolute gate at -70 and the relative gate 10 LU below) of a signal at 48 kHz that
// loops (blocks wrap around its end), interleaved with `channels` channels that each weigh 1.
// -inf (as -200) for silence.
float loudnessLufs(std::span<const float> samples, int channels = 1);

}  // namespace game::sounds
