#pragma once
#include <functional>
#include <string>

#include "platform/host/headless_host.h"

namespace engine {
class Engine;
}

namespace platform {

struct WebHostOptions {
    float rewardSeconds = 5.0f;  // a rewarded video pays after this many unscaled seconds
    float toastSeconds = 2.5f;
    std::string nativeDescription = "clickBnText,Open;logo,;img,;icon,";
};

// What the page shows of the host's overlays: a part by name on or off, a part's caption.
struct WebHostView {
    std::function<void(const std::string& part, bool shown)> show;
    std::function<void(const std::string& part, const std::string& text)> text;
};

// The simulated host of the page, as the desktop one behaves, drawn in the page over the canvas
// (through `view`): a banner strip, interstitials and full-screen videos the player closes, a
// rewarded video with its countdown (onVideoShow, then onVideoComplete, or onVideoClose when
// closed early), toasts for a few seconds, and messages for the game center, privacy policy,
// more games, rating and the age notice. exitGame ends the game. Answers are queued and handed
// over between frames (deliverInbound).
class WebHost : public HeadlessHost {
  public:
    WebHost(engine::Engine& engine, HostSettings settings, WebHostView view,
            WebHostOptions options = {});

    // The player's actions on the page's buttons, by name: "close-interstitial",
    // "close-fullscreen", "close-rewarded", "confirm-message". False for an unknown name.
    bool action(const std::string& name);
    // Countdowns of the rewarded video and the toast, by unscaled frame time.
    void advance(float seconds);

    bool showing(const std::string& part) const;
    float rewardSecondsLeft() const { return rewardLeft_; }

  protected:
    void onCall(const Call& call) override;

  private:
    void show(const std::string& part, bool on);
    void message(const std::string& text, std::function<void()> onConfirm = {});

    engine::Engine& engine_;
    WebHostView view_;
    WebHostOptions options_;
    std::vector<std::string> shown_;
    bool videoRunning_ = false;
    float rewardLeft_ = 0.0f;
    float toastLeft_ = 0.0f;
    std::function<void()> onConfirm_;
};

}  // namespace platform
