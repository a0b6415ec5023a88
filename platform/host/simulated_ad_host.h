#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/host/headless_host.h"

#include <glm/vec2.hpp>

namespace engine {
class Engine;
struct Screen;
}  // namespace engine

namespace platform {

// The host's own words in the phone's language: Chinese when it reports 1, else English.
inline const char* hostText(const HostSettings& s, const char* english, const char* chinese) {
    return s.languageType == 1 ? chinese : english;
}

// The words printed on the host's overlays, by key, in both languages: the desktop window
// draws them, the page sets them on its elements marked data-host-word="key".
struct HostWord {
    const char* key;
    const char* english;
    const char* chinese;
};
inline constexpr HostWord kHostWords[] = {
    {"ad", "Ad", "广告"},
    {"banner", "Banner ad", "横幅广告"},
    {"open", "Open", "查看"},
    {"native", "Native ad", "原生广告"},
    {"interstitial", "Interstitial ad", "插屏广告"},
    {"install", "Install", "立即下载"},
    {"fullscreen", "Full-screen video ad", "全屏视频广告"},
    {"rewarded", "Rewarded video ad", "激励视频广告"},
    {"ok", "OK", "确定"},
    {"close", "Close", "关闭"},
};
// The word for `key` in the phone's language; the key itself for a key not in kHostWords.
const char* hostWord(const HostSettings& s, const char* key);

// The banner's strip at the foot of the screen's safe rectangle, across its width:
// kBannerStripHeight pixels of the game's reference screens (portrait kHostReferenceScreen,
// landscape kHostLandscapeReferenceScreen), shrunk to fit as the game's canvases are. The game
// leaves this strip free; the desktop window and the page draw their banner in it.
inline constexpr float kBannerStripHeight = 160.0f;
inline constexpr glm::vec2 kHostReferenceScreen{1080.0f, 1920.0f};
inline constexpr glm::vec2 kHostLandscapeReferenceScreen{1920.0f, 1080.0f};
// The strip's height in pixels on `screen`.
float bannerStripPixels(const engine::Screen& screen);

struct SimulatedAdOptions {
    double rewardSeconds = 5.0;  // a rewarded video pays after this many unscaled seconds
    double toastSeconds = 2.5;
    // What the native ad network "delivers" for a self-rendered native ad.
    std::string nativeDescription = "clickBnText,Open;logo,;img,;icon,";
};

// The host as it behaves on a phone, for the hosts that draw it (the desktop window's and the
// page's): a banner strip while shown, interstitials and full-screen videos the player closes,
// a rewarded video with a countdown (onVideoShow, then onVideoComplete, or onVideoClose when
// closed early; a second one while one plays fails at once with onVideoFailed), toasts for a
// few seconds, and the game center, privacy policy, more games, rating and age notice as a
// message. exitGame ends the game. Its own words follow the phone's language (Chinese when
// it reports 1). Answers are queued and handed over in the next host step (deliverInbound).
//
// A drawing host says how its parts are shown and captioned; the rules are all here.
class SimulatedAdHost : public HeadlessHost {
  public:
    // The overlay's parts, by name.
    static constexpr const char* kParts[] = {
        "Banner", "Interstitial", "FullScreenVideo", "RewardedVideo", "Native", "Message", "Toast"};
    // The parts that carry a caption.
    enum class Caption { Interstitial, RewardedVideo, Message, Toast };

    SimulatedAdHost(engine::Engine& engine, HostSettings settings, SimulatedAdOptions options);

    virtual bool showing(const std::string& part) const = 0;
    double rewardSecondsLeft() const { return rewardLeft_; }

    // The countdowns of the rewarded video and the toast, by the frame's unscaled time (from
    // the frame driver's host step). A countdown started in the frame that is running counts
    // from the next one, as the engine's delays do.
    void advance(double seconds) override;

    // The player's actions on the overlay's keys.
    void closeInterstitial();
    void closeFullScreenVideo();
    void closeRewardedVideo();
    void confirmMessage();

  protected:
    void onCall(const Call& call) final;

    virtual void show(const std::string& part, bool on) = 0;
    virtual void caption(Caption part, const std::string& text) = 0;

    engine::Engine& engine_;
    SimulatedAdOptions options_;

  private:
    void message(const std::string& text, std::function<void()> onConfirm = {});
    void countDown(double seconds);

    bool videoRunning_ = false;  // counting down, reward not yet given
    double rewardLeft_ = 0.0;    // seconds, summed in double: 300 frames of 1/60 s are 5 s
    double toastLeft_ = 0.0;
    int64_t videoFrom_ = -1, toastFrom_ = -1;  // the frames they started in (-1: between frames)
    std::function<void()> onConfirm_;
};

}  // namespace platform
