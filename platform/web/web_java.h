#pragma once
#include <cstdint>
#include <span>

#include "platform/host/simulated_java.h"

namespace platform {

// The phone's Java side in the page: the same calls and refusals as the simulated one, with the
// buzzes felt through the browser's vibration interface. "hasVibrator" answers what the
// browser offers (a phone's browser with navigator.vibrate; desktops and iPhones have none).
// A repeating pattern goes on, from its repeat index, until it is cancelled.
class WebJava : public SimulatedJava {
  public:
    WebJava();
    ~WebJava() override;
    WebJava(const WebJava&) = delete;
    WebJava& operator=(const WebJava&) = delete;

  protected:
    void onBuzz(int64_t ms, bool repeat, std::span<const int64_t> pattern,
                int32_t repeatFrom) override;
    void onCancel() override;
};

}  // namespace platform
