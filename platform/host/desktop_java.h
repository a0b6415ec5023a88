#pragma once
#include <cstdint>

#include "engine/scene/ref.h"
#include "platform/host/simulated_java.h"

namespace engine {
class Engine;
}

namespace platform {

// The simulated phone's Java side in the window: as SimulatedJava, and while the device buzzes
// a small "Vibrating" badge shows at the top of the screen (for the buzz's length, at least a
// tenth of a second so that a tick can be seen; a repeating pattern until it is cancelled). The
// badge is one persistent root object, "VibrationOverlay", above everything.
class DesktopJava : public SimulatedJava {
  public:
    DesktopJava(engine::Engine& engine, bool hasVibrator);
    DesktopJava(const DesktopJava&) = delete;
    DesktopJava& operator=(const DesktopJava&) = delete;
    // Counts the badge down by the frame's unscaled time (the frame driver's host step).
    void advance(double seconds) override;
    bool badgeShown() const;

  protected:
    void onBuzz(int64_t ms, bool repeat, std::span<const int64_t> pattern,
                int32_t repeatFrom) override;
    void onCancel() override;

  private:
    void show(bool on);
    engine::Engine& engine_;
    engine::Ref<engine::SceneObject> badge_;
    double left_ = 0.0;  // seconds the badge still shows
    bool repeat_ = false;
    int64_t shownIn_ = -1;  // the frame the last buzz came in (-1: between frames)
};

}  // namespace platform
