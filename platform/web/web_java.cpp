/*
 * Passes the simulated Java side's buzzes to the page's st_ vibration functions, after limiting
 * the times to what fits their 32-bit arguments.
 */
#include "platform/web/web_java.h"

#include <algorithm>
#include <vector>

extern "C" {
int st_has_vibrator();
int st_vibrate(int ms);
int st_vibrate_pattern(const int32_t* pattern, int count, int repeatFrom);
void st_vibrate_cancel();
}

namespace platform {

WebJava::WebJava() : SimulatedJava(st_has_vibrator() != 0) {}

// A repeating pattern would otherwise outlast this object.
WebJava::~WebJava() {
    st_vibrate_cancel();
}

void WebJava::onBuzz(int64_t ms, bool, std::span<const int64_t> pattern, int32_t repeatFrom) {
    static constexpr int64_t kLongest = 60000;  // what one call can ask; the browser clamps too
    if (pattern.empty()) {
        // 0 ms becomes 1 and 90000 becomes 60000.
        st_vibrate(static_cast<int>(std::clamp<int64_t>(ms, 1, kLongest)));
        return;
    }
    // Zero entries are kept, not dropped, so repeatFrom still points at the same step.
    std::vector<int32_t> times(pattern.size());
    std::transform(pattern.begin(), pattern.end(), times.begin(), [](int64_t t) {
        return static_cast<int32_t>(std::clamp<int64_t>(t, 0, kLongest));
    });
    st_vibrate_pattern(times.data(), static_cast<int>(times.size()), repeatFrom);
}

void WebJava::onCancel() {
    st_vibrate_cancel();
}

}  // namespace platform
