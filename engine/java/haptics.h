#pragma once
#include <cstdint>

#include "engine/java/java_bridge.h"

namespace engine {

class Engine;

// The toys' touch feedback, across the bridge to the phone's vibrator: a short tick for each
// bubble-wrap cell and soap bubble that bursts, a soft pulse when a finger first presses the
// slime, and a grainy pattern for as long as the soap is being carved. The menu's "Vibration"
// switch turns it all off; it is kept in the stored preferences, on when never set.
//
// The cutting pattern has one owner at a time in mind: StartCutting while it runs, and
// StopCutting while it is off, make no call, so a caller may ask every frame without the
// vibrator chattering.
//
// A phone whose Java side refuses (JavaError) costs one log line, and the game goes on without
// feedback.
class Haptics {
  public:
    static constexpr const char* kPrefKey = "VIBRATION";  // 1 on (also when missing), 0 off
    static constexpr const char* kPlayerClass = "com.slimetoys.engine.EnginePlayer";
    static constexpr int64_t kTickMs = 12;
    static constexpr int64_t kPulseMs = 28;
    // Off, on: 9 ms of buzz every 70 ms, from the start until cancelled.
    static constexpr int64_t kCutPattern[] = {0, 9, 61};

    static bool enabled(Engine& engine);
    // Stores the switch; turning it off also stops a cutting pattern that is running.
    static void setEnabled(Engine& engine, bool on);

    static void Tick(Engine& engine);
    static void Pulse(Engine& engine);
    static void StartCutting(Engine& engine);
    static void StopCutting(Engine& engine);
    // Whether this engine's cutting pattern runs (on the bridge it was started on).
    static bool isCutting(Engine& engine);

  private:
    template <class F>
    static void guarded(Engine& engine, F&& call);
    // The vibrator service, fetched once per bridge: the player class's current activity's
    // "vibrator".
    static const JavaRef& vibrator(Engine& engine);
    // The engine and bridge whose cutting pattern runs: another engine (a test's next scene)
    // or a new bridge starts with none.
    static inline const Engine* cuttingEngine_ = nullptr;
    static inline uint64_t cuttingSerial_ = 0;
    static inline uint64_t bridgeSerial_ = 0;
    static inline JavaRef vibrator_;
};

}  // namespace engine
