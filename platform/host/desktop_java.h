#pragma once
#include <cstdint>
#include <memory>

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
    ~DesktopJava() override;
    DesktopJava(const DesktopJava&) = delete;
    DesktopJava& operator=(const DesktopJava&) = delete;
    // Counts the badge down; the overlay calls it every frame with the unscaled frame time.
    void advance(float seconds);
    bool badgeShown() const;

  protected:
    void onBuzz(int64_t ms, bool repeat, std::span<const int64_t> pattern,
                int32_t repeatFrom) override;
    void onCancel() override;

  private:
    void show(bool on);
    engine::Engine& engine_;
    std::shared_ptr<DesktopJava*> self_;  // cleared on destruction; the overlay holds a copy
    uint64_t badgeId_ = 0;
    float left_ = 0.0f;
    bool repeat_ = false;
};

}  // namespace platform
