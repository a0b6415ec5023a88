#pragma once
#include <cstdint>
#include <vector>

#include "engine/java/java_bridge.h"

namespace engine {
class Engine;
}

namespace sound {

// Makes the phone vibrate through the engine's bridge to the Java side: for a number of
// milliseconds, following a pattern, or with the engine's own short buzz; cancels a vibration
// and asks whether the device has a vibrator. The arguments go to the Android vibrator service
// unchanged, with the meaning Android gives them.
//
// No instances. The static handles are made on the first use of any operation but Vibrate():
// the player class, its "currentActivity", the activity's "vibrator" service and its
// application context, in that order, and kept for the rest of the game. (They belong to the
// engine's bridge that gave them: another bridge, as in a test that makes a second engine,
// makes them afresh.) Errors raised on the Java side (engine::JavaError) are not caught here
// and reach the caller.
class Vibration {
  public:
    static constexpr const char* kPlayerClass = "com.slimetoys.engine.EnginePlayer";

    static void Vibrate(engine::Engine& engine, int64_t milliseconds);
    static void Vibrate(engine::Engine& engine, const std::vector<int64_t>& pattern,
                        int32_t repeat);
    static void Cancel(engine::Engine& engine);
    // Asks the application context (not the activity) for the service named by
    // "android.content.Context"."VIBRATOR_SERVICE", read afresh on every call.
    static bool HasVibrator(engine::Engine& engine);
    // The engine's built-in short vibration; no Java call of its own.
    static void Vibrate(engine::Engine& engine);

  private:
    static void init(engine::Engine& engine);

    static inline engine::JavaRef kilnPlayer;
    static inline engine::JavaRef currentActivity;
    static inline engine::JavaRef vibrator;
    static inline engine::JavaRef context;
    static inline uint64_t bridgeSerial_ = 0;  // the bridge the handles came from; 0: none yet
};

}  // namespace sound
