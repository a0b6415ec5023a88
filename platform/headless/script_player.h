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
class SceneObject;
}  // namespace engine

namespace platform {

class FrameDriver;
class HeadlessHost;

// The text extraction tool, as main() hands it to the runner beside the scene builder: collects
// the texts of the subtree at `root`; `first` (the run's first collect-texts line) starts its
// output afresh.
using TextCollector = std::function<void(engine::Engine&, engine::SceneObject& root, bool first)>;

// Plays a script of the runner's form through a frame driver, one frame at a time, so that a
// loop (the headless runner) or a browser's animation callback (a page's ?script=URL) runs it
// alike. Per frame:
//   driver.frame(player.frameSeconds(driver));  // the next frame, as long as the script says
//   player.endFrame(driver);
// and inside the frame the back end calls applyInput() from its input step and afterDraw()
// from its drawing: every line of a frame is applied inside it.
class ScriptPlayer {
  public:
    // Writes the PNG of the frame as drawn; false with `error` set when it cannot.
    using ScreenshotFn =
        std::function<bool(engine::Engine&, const std::string& png, std::string& error)>;

    // `script` as parseScript gives it; `frames`: how many to run (default: up to the last
    // line's frame); each frame lasts 1/fps s unless a stall line says otherwise. Host lines
    // go to `host` (none: they are logged as unanswered); collect-texts lines to `texts`
    // (none: logged as missing).
    ScriptPlayer(std::vector<ScriptCommand> script, int fps, std::optional<int64_t> frames,
                 HeadlessHost* host = nullptr, TextCollector texts = {});

    // Every frame run, or a quit line or the game has ended the run.
    bool finished() const;

    // Takes up the lines of the driver's next frame; returns how long that frame lasts.
    double frameSeconds(const FrameDriver& driver);
    // The frame's lines, in file order, from the back end's applyInput: pointers as driver
    // events, clicks, sends, collect-texts, and host lines posted for the frame's host step.
    void applyInput(FrameDriver& driver);
    // The frame's dumps, screenshots and quit: from the back end's draw, after drawing.
    void afterDraw(engine::Engine& engine, const ScreenshotFn& screenshot);
    void endFrame(const FrameDriver& driver);

  private:
    void pointer(const ScriptCommand& c, FrameDriver& driver);
    void click(engine::Engine& e, const ScriptCommand& c);
    void send(engine::Engine& e, const ScriptCommand& c);
    void collectTexts(engine::Engine& e, const ScriptCommand& c);

    std::vector<ScriptCommand> script_;  // by frame, in file order within a frame
    int64_t frames_;
    double period_;
    HeadlessHost* host_;  // not owned
    TextCollector texts_;
    bool textsStarted_ = false;  // a collect-texts line has run
    int64_t frame_ = 0;  // the driver's next frame, as the last frameSeconds or endFrame saw it
    size_t first_ = 0, next_ = 0;  // this frame's lines
    bool quit_ = false;
    std::map<int, glm::vec2> fingers_;  // script finger -> where it is down
    bool mouseHeld_ = false;
};

}  // namespace platform
