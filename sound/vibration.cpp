/*
 * Looks up the Java handles once per bridge and sends vibration calls through them. The operations
 * that need the handles call init first, which returns at once while the bridge's serial matches
 * the one they were made from.
 */
#include "sound/vibration.h"

#include "engine/scene/engine.h"

namespace sound {

using engine::JavaType;

void Vibration::init(engine::Engine& e) {
    const uint64_t serial = e.java() ? e.java()->serial() : 0;
    // Serial 0 means there is no bridge, so it cannot count as a match with the initial 0.
    if (serial != 0 && serial == bridgeSerial_) return;
    // Filled in the order of the fields; a failure leaves them to be made again next time.
    bridgeSerial_ = 0;
    // Each step needs the one before: the class gives the activity, and the activity gives the
    // service and the context.
    kilnPlayer = engine::javaFindClass(e, kPlayerClass);
    currentActivity = engine::javaObject(
        engine::javaGetStatic(e, kilnPlayer, "currentActivity", JavaType::Object));
    vibrator = engine::javaObject(engine::javaCall(e, currentActivity, "getSystemService",
                                                   JavaType::Object, {std::string("vibrator")}));
    context = engine::javaObject(
        engine::javaCall(e, currentActivity, "getApplicationContext", JavaType::Object));
    // Stored last, so a JavaError in any lookup above leaves 0 and the next call starts over.
    bridgeSerial_ = serial;
}

void Vibration::Vibrate(engine::Engine& e, int64_t milliseconds) {
    init(e);
    engine::javaCall(e, vibrator, "vibrate", JavaType::Void, {milliseconds});
}

void Vibration::Vibrate(engine::Engine& e, const std::vector<int64_t>& pattern, int32_t repeat) {
    init(e);
    // For Android, repeat is the pattern index to loop from, and -1 plays the pattern once.
    engine::javaCall(e, vibrator, "vibrate", JavaType::Void, {pattern, repeat});
}

void Vibration::Cancel(engine::Engine& e) {
    init(e);
    engine::javaCall(e, vibrator, "cancel", JavaType::Void);
}

bool Vibration::HasVibrator(engine::Engine& e) {
    init(e);
    engine::JavaRef contextClass = engine::javaFindClass(e, "android.content.Context");
    std::string name = engine::javaString(
        engine::javaGetStatic(e, contextClass, "VIBRATOR_SERVICE", JavaType::String));
    engine::JavaRef service = engine::javaObject(
        engine::javaCall(e, context, "getSystemService", JavaType::Object, {name}));
    return engine::javaBool(engine::javaCall(e, service, "hasVibrator", JavaType::Boolean));
}

void Vibration::Vibrate(engine::Engine& e) {
    // Skips init, so it needs none of the handles.
    engine::javaVibrateDefault(e);
}

}  // namespace sound
