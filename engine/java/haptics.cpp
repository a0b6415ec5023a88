/*
 * Sends tap and cutting feedback to the vibrator over the Java bridge. Each request reads the
 * stored switch first, then runs its lookup and call inside guarded(), which turns a JavaError
 * into a log line. Static state remembers the fetched service and the running pattern by bridge
 * serial, so both lapse when the bridge changes.
 */
#include "engine/java/haptics.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/prefs/prefs.h"
#include "engine/scene/engine.h"

namespace engine {

bool Haptics::enabled(Engine& e) {
    return e.prefs().GetInt(kPrefKey, 1) != 0;
}

namespace {
uint64_t serialOf(Engine& e) {
    return e.java() ? e.java()->serial() : 0;
}
}  // namespace

bool Haptics::isCutting(Engine& e) {
    return cuttingEngine_ == &e && cuttingSerial_ == serialOf(e);
}

void Haptics::setEnabled(Engine& e, bool on) {
    if (!on) StopCutting(e);
    e.prefs().SetInt(kPrefKey, on ? 1 : 0);
}

const JavaRef& Haptics::vibrator(Engine& e) {
    const uint64_t serial = serialOf(e);
    // Serial 0 means no bridge and would equal the initial bridgeSerial_, so it is excluded: the
    // lookup below then throws instead of returning an empty handle.
    if (serial != 0 && serial == bridgeSerial_) return vibrator_;
    // A failure on the way leaves it to be fetched again next time.
    bridgeSerial_ = 0;
    JavaRef player = javaFindClass(e, kPlayerClass);
    JavaRef activity = javaObject(javaGetStatic(e, player, "currentActivity", JavaType::Object));
    vibrator_ = javaObject(
        javaCall(e, activity, "getSystemService", JavaType::Object, {std::string("vibrator")}));
    bridgeSerial_ = serial;
    return vibrator_;
}

template <class F>
void Haptics::guarded(Engine& e, F&& call) {
    // The bridge that refused already (0: none at all), logged once.
    static uint64_t failedOn = UINT64_MAX;
    const uint64_t serial = serialOf(e);
    try {
        // The callers fetch the vibrator inside `call`, so a failed lookup is caught here too;
        // exceptions other than JavaError pass through.
        call();
    } catch (const JavaError& err) {
        if (failedOn == serial) return;
        failedOn = serial;
        e.log(std::string("vibration failed: ") + err.what());
    }
}

// The calls' arguments, made once: a tap's feedback allocates nothing.
namespace {
const std::vector<JavaArg>& tickArgs() {
    static const std::vector<JavaArg> args{Haptics::kTickMs};
    return args;
}
const std::vector<JavaArg>& pulseArgs() {
    static const std::vector<JavaArg> args{Haptics::kPulseMs};
    return args;
}
// The final 0 is the index to repeat from, so the pattern loops until cancel; Android takes -1 for
// no repeat.
const std::vector<JavaArg>& cutArgs() {
    static const std::vector<JavaArg> args{
        JavaLongArray(std::begin(Haptics::kCutPattern), std::end(Haptics::kCutPattern)),
        int32_t{0}};
    return args;
}
}  // namespace

void Haptics::Tick(Engine& e) {
    if (enabled(e))
        guarded(e, [&] { javaCall(e, vibrator(e), "vibrate", JavaType::Void, tickArgs()); });
}

void Haptics::Pulse(Engine& e) {
    if (enabled(e))
        guarded(e, [&] { javaCall(e, vibrator(e), "vibrate", JavaType::Void, pulseArgs()); });
}

void Haptics::StartCutting(Engine& e) {
    if (isCutting(e) || !enabled(e)) return;
    // Recorded before the call, so a refused start still counts as running and is not tried again
    // every frame.
    cuttingEngine_ = &e;
    cuttingSerial_ = serialOf(e);
    guarded(e, [&] { javaCall(e, vibrator(e), "vibrate", JavaType::Void, cutArgs()); });
}

void Haptics::StopCutting(Engine& e) {
    // The switch is not consulted here, only whether a pattern runs.
    if (!isCutting(e)) return;
    cuttingEngine_ = nullptr;
    guarded(e, [&] { javaCall(e, vibrator(e), "cancel", JavaType::Void); });
}

}  // namespace engine
