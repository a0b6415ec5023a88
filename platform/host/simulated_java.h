#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/java/java_bridge.h"

namespace platform {

// The phone's Java side as far as the game reaches it, for the desktop and headless runs: the
// engine's player class with its "currentActivity", the activity's "getSystemService" and
// "getApplicationContext", the application context's "getSystemService",
// "android.content.Context"."VIBRATOR_SERVICE", and the vibrator service ("vibrate" with a
// long or with a long[] and an int, "cancel", "hasVibrator"). It answers "hasVibrator" from
// its setting and records every call and vibration. Anything else throws the JavaError the
// phone would raise (ClassNotFoundException, NoSuchFieldError, NoSuchMethodError,
// NullPointerException), and the vibrator refuses what Android refuses: a duration that is not
// positive, a negative time in a pattern, or a repeat index outside -1 .. length - 1.
class SimulatedJava : public engine::JavaBridge {
  public:
    static constexpr const char* kPlayerClass = "com.slimetoys.engine.EnginePlayer";
    static constexpr int64_t kDefaultVibrationMs = 50;  // the engine's built-in buzz

    explicit SimulatedJava(bool hasVibrator = true) : hasVibrator_(hasVibrator) {}

    engine::JavaRef findClass(std::string_view className) override;
    engine::JavaValue getStatic(const engine::JavaRef& cls, std::string_view field,
                                engine::JavaType type) override;
    engine::JavaValue call(const engine::JavaRef& target, std::string_view method,
                           engine::JavaType result,
                           const std::vector<engine::JavaArg>& args) override;
    void vibrateDefault() override;

    bool hasVibrator() const { return hasVibrator_; }
    void setHasVibrator(bool v) { hasVibrator_ = v; }

    // What the vibrator was asked, in order: "vibrate 40", "pattern 0,20,40 repeat -1",
    // "cancel", "default 50".
    const std::vector<std::string>& vibrations() const { return vibrations_; }
    // Every call and field read, as "object.method".
    const std::vector<std::string>& calls() const { return calls_; }
    // The last buzz that a device with a vibrator felt, for a drawn indicator: its length
    // (the "on" times of a pattern), whether it repeats until cancelled, and a count that
    // grows with every buzz.
    int64_t lastBuzzMs() const { return lastBuzzMs_; }
    bool repeating() const { return repeating_; }
    uint64_t buzzCount() const { return buzzCount_; }

  protected:
    // What a drawn or real simulation does when the device buzzes (a device with a vibrator
    // only) or is told to stop. `ms` is the buzz's length (a pattern's "on" times); a pattern
    // buzz also gives the pattern as Android takes it (wait, on, off, on, ...) and the index
    // it repeats from (-1: once); a plain one gives an empty pattern.
    virtual void onBuzz(int64_t /*ms*/, bool /*repeat*/, std::span<const int64_t> /*pattern*/,
                        int32_t /*repeatFrom*/) {}
    virtual void onCancel() {}

  private:
    enum class Kind : uint64_t { None, PlayerClass, ContextClass, Activity, AppContext, Vibrator };
    static engine::JavaRef ref(Kind k) { return {static_cast<uint64_t>(k), {}}; }
    void buzz(std::string what, int64_t ms, std::span<const int64_t> pattern = {},
              int32_t repeatFrom = -1);

    bool hasVibrator_ = true;
    std::vector<std::string> vibrations_;
    std::vector<std::string> calls_;
    int64_t lastBuzzMs_ = 0;
    bool repeating_ = false;
    uint64_t buzzCount_ = 0;
};

}  // namespace platform
