#pragma once
// Where a player reaches for the slime toy at the default 1080x1920 screen.
#include <string>

namespace slimetest {

// The picker button of catalogue slime `k`, as a script's `click` names it.
inline std::string pickerButton(int k) {
    return "SlimeToy/SlimeCanvas/SlimeScrollView/Viewport/Content/SlimeButton" + std::to_string(k);
}
// A point on the slime's upper left (screen pixels, origin bottom left): where a player presses.
constexpr int kPressX = 430, kPressY = 1130;

}  // namespace slimetest
