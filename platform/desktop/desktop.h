#pragma once
#include <functional>
#include <string>

namespace engine {
class Engine;
}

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
    // Every frame after the input is read and before engine.tick, with the frame's unscaled
    // seconds (host answers and host countdowns go here).
    std::function<void(engine::Engine&, float seconds)> beforeFrame;
    // After the last frame, while the engine still lives (let go of what points into it).
    std::function<void(engine::Engine&)> beforeExit;
};

// Reads the window options from a command line: --size WxH, --frames N, --screenshot FILE,
// --screenshot-frame N (default: the last frame when --frames is given, else 60),
// --samples N, --no-audio. Anything else is an error naming the argument.
bool parseDesktopArgs(int argc, char** argv, DesktopOptions& options, std::string* error);

// Opens the window, makes an engine, calls `buildScene` on it (set it up there: services, then
// engine.LoadScene), and runs frames at engine.time().targetFrameRate (60 when unset) until the
// window closes, engine.Quit() is called or `frames` have run. Interface pointers are handled
// by engine::UiEvents (installed before `buildScene`). The mixer's output for each frame is
// queued to the audio device; without a device the game runs silent, with a warning.
// Returns the process exit code: 0, or 1 when the window or GL cannot be made (the reason on
// stderr).
int runDesktop(const DesktopOptions& options,
               const std::function<void(engine::Engine&)>& buildScene);

}  // namespace platform
