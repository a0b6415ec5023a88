/*
 * Puts the stored switch in front of the toys' buzzes and hands them to Vibration, catching
 * JavaError so that a refusing phone does not interrupt the caller. StopCutting looks at the
 * cutting flag instead of the switch, so a running pattern can be ended in either state.
 */
#include "sound/haptics.h"

#include <cstdint>
#include <vector>

#include "engine/java/java_bridge.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/engine.h"
#include "sound/vibration.h"

namespace sound {

bool Haptics::enabled(engine::Engine& e) {
    return e.prefs().GetInt(kPrefKey, 1) != 0;
}

void Haptics::setEnabled(engine::Engine& e, bool on) {
    if (!on && cutting_) StopCutting(e);
    e.prefs().SetInt(kPrefKey, on ? 1 : 0);
}

template <class F>
void Haptics::guarded(engine::Engine& e, F&& call) {
    // The bridge that refused already (0: none at all), logged once.
    static uint64_t failedOn = UINT64_MAX;
    const uint64_t serial = e.java() ? e.java()->serial() : 0;
    try {
        call();
    } catch (const engine::JavaError& err) {
        if (failedOn == serial) return;
        failedOn = serial;
        e.log(std::string("vibration failed: ") + err.what());
    }
}

void Haptics::Tick(engine::Engine& e) {
    if (enabled(e)) guarded(e, [&] { Vibration::Vibrate(e, kTickMs); });
}

void Haptics::Pulse(engine::Engine& e) {
    if (enabled(e)) guarded(e, [&] { Vibration::Vibrate(e, kPulseMs); });
}

void Haptics::StartCutting(engine::Engine& e) {
    if (!enabled(e)) return;
    // Set before the call, so StopCutting still sends a cancel if the call throws.
    cutting_ = true;
    static const std::vector<int64_t> pattern(std::begin(kCutPattern), std::end(kCutPattern));
    // The 0 is the pattern index Android repeats from, so the whole pattern loops until cancelled.
    guarded(e, [&] { Vibration::Vibrate(e, pattern, 0); });
}

void Haptics::StopCutting(engine::Engine& e) {
    // Without a running pattern no cancel goes out, which leaves a Tick or Pulse to finish.
    if (!cutting_) return;
    cutting_ = false;
    guarded(e, [&] { Vibration::Cancel(e); });
}

}  // namespace sound
