#pragma once
#include <functional>
#include <string>

namespace engine {
class Engine;
}

namespace platform {

struct Options;

// Parses the command line and runs the game headless (scripted) or in its window.
int runMain(int argc, char** argv);
int runHeadless(const Options& options);

// Back ends that are not always built register themselves here from main().
using ScreenshotFn =
    std::function<bool(engine::Engine&, const std::string& png, std::string& error)>;
ScreenshotFn& screenshotHandler();
using WindowFn = std::function<int(const Options&)>;
WindowFn& windowHandler();

}  // namespace platform
