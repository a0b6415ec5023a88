#pragma once
#include <cstdint>

namespace engine {
class Engine;
}

namespace sound {

// The toys' touch feedback, through Vibration: a short tick for each bubble-wrap cell and soap
// bubble that bursts, a soft pulse when a finger first presses the slime, and a grainy pattern
// for as long as the soap is being cut. The menu's "Vibration" switch turns it all off; it is
// kept in the stored preferences, on when never set.
//
// A phone whose Java side refuses (engine::JavaError) costs one log line, and the game goes on
// without feedback.
class Haptics {
  public:
    static constexpr const char* kPrefKey = "VIBRATION";  // 1 on (also when missing), 0 off
    static constexpr int64_t kTickMs = 12;
    static constexpr int64_t kPulseMs = 28;
    // Off, on: 9 ms of buzz every 70 ms, from the start until cancelled.
    static constexpr int64_t kCutPattern[] = {0, 9, 61};

    static bool enabled(engine::Engine& engine);
    // Stores the switch; turning it off also stops a cutting pattern that is running.
    static void setEnabled(engine::Engine& engine, bool on);

    static void Tick(engine::Engine& engine);
    static void Pulse(engine::Engine& engine);
    static void StartCutting(engine::Engine& engine);
    static void StopCutting(engine::Engine& engine);

  private:
    template <class F>
    static void guarded(engine::Engine& engine, F&& call);
    static inline bool cutting_ = false;
};

}  // namespace sound
