#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/headless/script.h"

namespace engine {
class Engine;
}

namespace platform {

class FrameDriver;
class HeadlessHost;

// Plays a script of the runner's form through a frame driver, one frame at a time, so that a
// loop (the headless runner) or a browser's animation callback (a page's ?script=URL) runs it
// alike. Per frame, in the driver's order:
//   double seconds = player.beginFrame(driver, host);  // pointers and host lines; its length
//   driver.frame(seconds);  // the back end calls applyInput() and afterDraw() from its steps
//   player.endFrame(driver);
class ScriptPlayer {
  public:
    // Writes the PNG of the frame as drawn; false with `error` set when it cannot.
    using ScreenshotFn =
        std::function<bool(engine::Engine&, const std::string& png, std::string& error)>;

    // `script` as parseScript gives it; `frames`: how many to run (default: up to the last
    // line's frame); each frame lasts 1/fps s unless a stall line says otherwise.
    ScriptPlayer(std::vector<ScriptCommand> script, int fps, std::optional<int64_t> frames);

    // Every frame run, or a quit line or the game has ended the run.
    bool finished() const;

    // The next frame's pointer lines as driver events and its host lines posted to `host`
    // (none: the lines are logged as unanswered). Returns how long the frame lasts.
    double beginFrame(FrameDriver& driver, HeadlessHost* host);
    // The frame's clicks and sends: from the back end's applyInput.
    void applyInput(engine::Engine& engine);
    // The frame's dumps, screenshots and quit: from the back end's draw, after drawing.
    void afterDraw(engine::Engine& engine, const ScreenshotFn& screenshot);
    void endFrame(const FrameDriver& driver);

  private:
    void pointer(const ScriptCommand& c, FrameDriver& driver);
    void click(engine::Engine& e, const ScriptCommand& c);
    void send(engine::Engine& e, const ScriptCommand& c);

    std::vector<ScriptCommand> script_;  // by frame, in file order within a frame
    int64_t frames_;
    double period_;
    int64_t frame_ = 0;  // the driver's next frame, as the last beginFrame or endFrame saw it
    size_t first_ = 0, next_ = 0;  // this frame's lines
    bool quit_ = false;
    std::map<int, glm::vec2> fingers_;  // script finger -> where it is down
    bool mouseHeld_ = false;
};

}  // namespace platform
