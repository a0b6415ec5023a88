#pragma once
#include <functional>
#include <string>

#include <vector>

#include "platform/host/simulated_ad_host.h"

namespace engine {
class Engine;
}

namespace platform {

// What the page shows of the host's overlays: a part by name on or off, a part's caption, and
// the overlays' fixed words (kHostWords) by key.
struct WebHostView {
    std::function<void(const std::string& part, bool shown)> show;
    std::function<void(const std::string& part, const std::string& text)> text;
    std::function<void(const char* key, const char* text)> word;
};

// The simulated host (platform/host/simulated_ad_host.h) drawn in the page over the canvas,
// through `view`.
class WebHost : public SimulatedAdHost {
  public:
    WebHost(engine::Engine& engine, HostSettings settings, WebHostView view,
            SimulatedAdOptions options = {});

    // The player's actions on the page's buttons, by name: "close-interstitial",
    // "close-fullscreen", "close-rewarded", "confirm-message". False for an unknown name.
    bool action(const std::string& name);
    bool showing(const std::string& part) const override;

  protected:
    void show(const std::string& part, bool on) override;
    void caption(Caption part, const std::string& text) override;

  private:
    WebHostView view_;
    std::vector<std::string> shown_;
};

}  // namespace platform
