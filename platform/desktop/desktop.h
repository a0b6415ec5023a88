#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/driver/frame_driver.h"
#include "platform/host/headless_host.h"

namespace platform {

// The game in a desktop window (SDL2): GL drawing, mouse and touch input, the audio device.
struct DesktopOptions {
    std::string title = "slimetoys";
    int width = 540;   // window size in points (a portrait phone); the drawable may be larger
    int height = 960;  // on high-DPI screens, and the engine's screen follows the drawable
    bool resizable = true;
    bool highDpi = true;
    int samples = 4;  // multisampling of the scene
    bool audio = true;
    bool logToStderr = true;  // every engine log line also goes to stderr, as a player log
    int frames = -1;  // end after this many frames; -1: when the window closes or the game quits
    // The frame `screenshotFrame` (0 the first) as drawn in the window, written to this PNG.
    std::string screenshot;
    int screenshotFrame = -1;
    // The simulated phone host (platform::DesktopHost) with these answers, its ads drawn over
    // the game; none when empty.
    std::optional<HostSettings> host;
    // The stored preferences' file; empty: in memory only.
    std::string prefs;
    uint64_t seed = 0;
};

// Reads the window options from a command line: --size WxH, --frames N, --screenshot FILE,
// --screenshot-frame N (default: the last frame when --frames is given, else 60),
// --samples N, --no-audio. Anything else is an error naming the argument.
bool parseDesktopArgs(int argc, char** argv, DesktopOptions& options, std::string* error);

// Opens the window and runs the game in it through the frame driver: sets up the engine's
// services (screen, seed, host, preferences), has `build` make the scene, and runs frames at
// engine.time().targetFrameRate (60 when unset) until the window closes, the game quits or
// `frames` have run. Each frame's sound is queued to the audio device; without a device the
// game runs silent, with a warning. Returns the process exit code: 0, or 1 when the window or
// GL cannot be made (the reason on stderr).
int runDesktop(const DesktopOptions& options, const SceneBuilder& build);

}  // namespace platform
