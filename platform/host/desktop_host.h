#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/host/ad_picture_server.h"
#include "platform/host/headless_host.h"

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine

namespace platform {

struct DesktopHostOptions {
    float rewardSeconds = 5.0f;  // a rewarded video pays after this many unscaled seconds
    float toastSeconds = 2.5f;
    // What the native ad network "delivers" for a self-rendered native ad. Empty: the host's
    // own ad, whose pictures its loopback picture server gives out.
    std::string nativeDescription;
    bool servePictures = true;  // start the loopback picture server
};

// The host as it behaves on a phone, drawn with the engine's interface objects so that every
// ad flow can be seen on the desktop: a banner strip at the bottom while shown, interstitials
// and full-screen videos the player closes, a rewarded video with a countdown (onVideoShow,
// then onVideoComplete, or onVideoClose when closed early), toasts for a few seconds, and the
// game center, privacy policy, more games, rating and age notice as a message. exitGame ends
// the game. Answers are queued and handed over between frames (deliverInbound).
//
// The overlay is one persistent root object, "HostOverlay", drawn above the game's canvases.
// It may outlive this host or die before it: both sides check.
class DesktopHost : public HeadlessHost {
  public:
    explicit DesktopHost(engine::Engine& engine, HostSettings settings = {},
                         DesktopHostOptions options = {});
    ~DesktopHost() override;
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    engine::SceneObject* overlay() const;
    // A named part of the overlay ("Banner", "Interstitial", "FullScreenVideo", "RewardedVideo",
    // "Native", "Message", "Toast"), or nothing when the overlay is gone.
    engine::SceneObject* part(const std::string& name) const;
    bool showing(const std::string& name) const;

    // The player's actions; the overlay's buttons call these.
    void closeInterstitial();
    void closeFullScreenVideo();
    void closeRewardedVideo();
    void confirmMessage();

    double rewardSecondsLeft() const { return rewardLeft_; }

  protected:
    void onCall(const Call& call) override;

  private:
    // The host's one clock: the overlay's own component advances the countdowns of the
    // rewarded video and the toast by each frame's unscaled time, inside the frame. Nothing
    // else may (a second caller made the video pay in half its time).
    friend class HostOverlayClock;
    void advance(double seconds);
    void build();
    void show(const std::string& name, bool on);
    void setText(const std::string& name, const std::string& text);
    void message(const std::string& text, std::function<void()> onConfirm = {});
    void toast(const std::string& text);

    engine::Engine& engine_;
    DesktopHostOptions options_;
    uint64_t rootId_ = 0;
    std::shared_ptr<DesktopHost*> self_;  // cleared on destruction; the overlay holds copies
    bool videoRunning_ = false;           // counting down, reward not yet given
    double rewardLeft_ = 0.0;             // seconds, summed in double: 300 frames of 1/60 s are 5 s
    double toastLeft_ = 0.0;
    std::function<void()> onConfirm_;
    std::unique_ptr<AdPictureServer> pictures_;
};

}  // namespace platform
