#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/driver/input_event.h"
#include "platform/driver/pointer_tracker.h"

namespace engine {
class Engine;
}

namespace platform {

class FrameDriver;

// The game as main() hands it to a back end: what builds its scene, once the engine's services
// are in place. The back ends never see the game itself.
using SceneBuilder = std::function<void(engine::Engine&)>;

// What one back end does its own way inside the frame. The driver calls these, on the game
// thread, at their places in FrameDriver::frame.
class BackEnd {
  public:
    virtual ~BackEnd() = default;
    // The frame's own input beyond the window's events, first in its input step: a script's
    // pointers (handed to driver.event, so that they shape this frame's pointers), its clicks
    // and sends, and its host lines (posted to the host, whose step comes next). The frame is
    // open: what the input starts is scheduled in this frame, as what a tap starts is.
    virtual void applyInput(FrameDriver&) {}
    // Some of the frame's sound: `frames` stereo frames, interleaved, 48 kHz 16-bit (the
    // driver hands a long frame over in several blocks). A back end that queues the sound for
    // a device drops the block when more than `queueSeconds` are queued already
    // (FrameDriver::soundQueueLimit of this frame).
    virtual void playSound(const int16_t* /*samples*/, int /*frames*/, double /*queueSeconds*/) {}
    // The frame's picture, and whatever looks at the frame as drawn (screenshots, dumps).
    virtual void draw(engine::Engine&) {}
};

// One frame driver for every back end (the desktop window, the headless runner, the browser).
// The back end owns the loop, or the browser does: it calls init once, event whenever the
// window system has something, frame once per displayed frame with that frame's time (from
// its own loop or an animation callback; nothing here blocks or waits), and shutdown at the
// end. So the order of a frame is written down once, in frame().
class FrameDriver {
  public:
    explicit FrameDriver(BackEnd& backEnd);
    ~FrameDriver();
    FrameDriver(const FrameDriver&) = delete;
    FrameDriver& operator=(const FrameDriver&) = delete;

    // The engine, for the back end to set up its services before init: screen size, seed,
    // host, preferences, trace, log sinks. Gone after shutdown.
    engine::Engine& engine() { return *engine_; }

    // The interface's pointer handling, the scene, and every object's start-up steps, so that
    // frame 0 is the first frame after start-up.
    void init(const SceneBuilder& build);
    // A pointer or window event; pointers shape the next frame's input (or, from the back
    // end's applyInput, this frame's).
    void event(const InputEvent& e);
    // One frame that lasts `seconds` (unscaled).
    void frame(double seconds);

    // The longest frame a clock-driven back end hands on: a hitch (the window dragged, the tab
    // hidden, a debugger) moves the game on by this much at most, while a steadily slow
    // machine (a weak phone's GPU, a loaded desktop) still plays in real time.
    static constexpr double kLongestClockFrame = 0.25;
    // The time of a frame measured on a clock (`measured` seconds since the last one) for
    // frame(): one frame period (1 / `rate`) for the first frame and for a clock that stood
    // still or went back; the measured time up to kLongestClockFrame otherwise.
    static double clockFrame(double measured, int rate, bool first);

    // How much sound a clock-driven back end keeps queued for its device: at most a frame's
    // worth (the frame being mixed) and kSoundLead beyond it, so that a touch is heard soon
    // after it lands, a stall's sound is cut rather than played late, and a steadily slow
    // machine (frames longer than the lead) still plays without a gap between frames.
    static constexpr double kSoundLead = 0.12;
    static double soundQueueLimit(double frameSeconds) {
        return kSoundLead + (frameSeconds > 0.0 ? frameSeconds : 0.0);
    }
    // The scene torn down (OnDisable, OnDestroy) while the back end's services still live.
    // Returns the faults of preference writes that left changes unsaved at the end (empty
    // when everything reached the disk), for the back end to report and exit with a failure.
    std::vector<std::string> shutdown();

    bool quitRequested() const;
    // The number of the frame that frame() runs next (the engine's one frame counter).
    int64_t nextFrame() const;
    // Stereo frames of sound mixed so far: the run's time at 48 kHz, without drift at any
    // frame rate.
    int64_t soundFrames() const { return soundFrames_; }

  private:
    void readInput();
    void deliverHostMessages(double seconds);
    void pollDownloads();
    void tickEngine(double seconds);
    void mixSound(double seconds);
    void draw();

    BackEnd& backEnd_;
    std::unique_ptr<engine::Engine> engine_;
    PointerTracker pointers_;
    double elapsed_ = 0.0;  // seconds of all frames run, the clock the sound follows
    int64_t soundFrames_ = 0;
    std::vector<int16_t> block_;  // one block of mixed sound, made once
};

}  // namespace platform
