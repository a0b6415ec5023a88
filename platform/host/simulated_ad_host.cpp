/*
 * Turns the method names a game calls into overlay parts shown, hidden and captioned, leaving the
 * drawing to a subclass through show() and caption(). A call enters at onCall(), which may start a
 * countdown or store a confirm action; advance() then spends each frame's time on the countdowns,
 * and the close and confirm methods bring in the player's side. Answers to the game go out through
 * post(). The video's course hangs on videoRunning_, which is true only until the reward is earned
 * or the video is closed, so the game hears either onVideoComplete or onVideoClose for one video,
 * not both.
 */
#include "platform/host/simulated_ad_host.h"

#include <cmath>
#include <string_view>
#include <utility>
#include <variant>

#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"

namespace platform {

// With a shrink factor of 0.5, for example, the strip of 160 reference pixels is 80 pixels high.
float bannerStripPixels(const engine::Screen& screen) {
    return kBannerStripHeight * engine::Canvas::shrinkFactor(screen, kHostReferenceScreen,
                                                             kHostLandscapeReferenceScreen);
}

// Keys are compared by content through string_view, since two equal literals need not share an
// address. An unknown key comes back as the caller's own pointer, so it lives only as long as the
// caller's string.
const char* hostWord(const HostSettings& s, const char* key) {
    for (const HostWord& w : kHostWords)
        if (std::string_view(w.key) == key) return hostText(s, w.english, w.chinese);
    return key;
}

namespace {

// A countdown within a microsecond of its end has ended: frame times are rounded, and 300
// frames of 1/60 s sum to a hair under 5 s.
constexpr double kTimeSlack = 1e-6;

// The last line takes whatever is neither string nor int32_t to be a bool; another alternative
// added to HostArg would make std::get throw there.
std::string argText(const engine::HostArg& a) {
    if (auto* s = std::get_if<std::string>(&a)) return *s;
    if (auto* i = std::get_if<int32_t>(&a)) return std::to_string(*i);
    return std::get<bool>(a) ? "true" : "false";
}

}  // namespace

SimulatedAdHost::SimulatedAdHost(engine::Engine& engine, HostSettings settings,
                                 SimulatedAdOptions options)
    : HeadlessHost(settings), engine_(engine), options_(std::move(options)) {}

// There is one message and one pending action: a new message replaces both, and the earlier action
// is then not run.
void SimulatedAdHost::message(const std::string& text, std::function<void()> onConfirm) {
    caption(Caption::Message, text);
    onConfirm_ = std::move(onConfirm);
    show("Message", true);
}

void SimulatedAdHost::onCall(const Call& c) {
    const std::string& m = c.method;
    // A missing argument reads as an empty string, so a call with too few arguments still goes
    // through.
    auto arg = [&](size_t i) { return i < c.args.size() ? argText(c.args[i]) : std::string(); };
    if (m == "showBanner") {
        show("Banner", true);
    } else if (m == "hideBanner") {
        show("Banner", false);
    } else if (m == "showInsert" || m == "showInsertId" || m == "showInsertIdIndex" ||
               m == "showInsertSzie") {
        caption(Caption::Interstitial, std::string(hostWord(settings(), "interstitial")) +
                                           (c.args.empty() ? "" : " " + arg(0)));
        show("Interstitial", true);
    } else if (m == "FullScreenVideo") {
        show("FullScreenVideo", true);
    } else if (m == "showVideo") {
        // The test is on the overlay, not on videoRunning_: a video whose reward is earned but
        // which is still open refuses a second one too, and its own state stays untouched.
        if (showing("RewardedVideo")) {
            post("onVideoFailed");  // one video at a time, as an ad network has
            return;
        }
        videoRunning_ = true;
        rewardLeft_ = options_.rewardSeconds;
        videoFrom_ = engine_.schedulingFrame();
        // Taking off zero seconds writes the first caption ("Reward in 5 s") before the part is
        // shown. It needs videoRunning_ and rewardLeft_ set first, since countDown() does nothing
        // while no video runs.
        countDown(0.0);
        show("RewardedVideo", true);
        post("onVideoShow");
    } else if (m == "androidToast") {
        caption(Caption::Toast, arg(0));
        toastLeft_ = options_.toastSeconds;
        toastFrom_ = engine_.schedulingFrame();
        show("Toast", true);
    } else if (m == "showNative") {
        show("Native", true);
    } else if (m == "hideNative") {
        show("Native", false);
    } else if (m == "showNativeImage_self" || m == "showNativeImage_selfId") {
        post("onRetrurnBtnStr", options_.nativeDescription);
    } else if (m == "nativeImageBtnClicked_self") {
        message(hostText(settings(), "The native ad's page opens here", "这里会打开广告的详情页"));
    } else if (m == "enterVivoGameCenter") {
        // The answer is queued only when the player confirms; until then it waits in onConfirm_.
        message(hostText(settings(), "Game center", "游戏中心"),
                [this] { post("enterVivoGameCenterSucccess"); });
    } else if (m == "yszc") {
        message(hostText(settings(), "Privacy policy", "隐私政策"));
    } else if (m == "more") {
        message(hostText(settings(), "More games", "更多游戏"));
    } else if (m == "haoping") {
        message(hostText(settings(), "Rate this game", "给游戏评个分吧"));
    } else if (m == "slts") {
        message(hostText(settings(), "Age notice: ", "适龄提示：") + arg(0) + "+\n" + arg(1));
    } else if (m == "exitGame") {
        engine_.Quit();
    }
    // initSDK, engterGame, overGame, onEvent, sendAdAction: SDK bookkeeping, nothing to see.
}

void SimulatedAdHost::advance(double seconds) {
    // The frame's time has passed before anything in it asked: a countdown started in this
    // frame's input waits for the next frame, as one started by a tap in its updates does.
    const int64_t now = engine_.schedulingFrame();
    // A video stamped with frame 120 loses nothing in frame 120 and its first slice in 121. When
    // `now` is negative there is no running frame to compare with, and the time is counted.
    if (videoRunning_ && (now < 0 || videoFrom_ != now)) countDown(seconds);
    // toastLeft_ above zero doubles as the sign that a toast is up, so setting it to zero below
    // hides the part once.
    if (toastLeft_ > 0.0 && (now < 0 || toastFrom_ != now)) {
        toastLeft_ -= seconds;
        if (toastLeft_ <= kTimeSlack) {
            toastLeft_ = 0.0;
            show("Toast", false);
        }
    }
}

void SimulatedAdHost::countDown(double seconds) {
    if (videoRunning_) {
        rewardLeft_ -= seconds;
        if (rewardLeft_ <= kTimeSlack) {
            rewardLeft_ = 0.0;
            // Cleared here so that closing the video afterwards posts no onVideoClose.
            videoRunning_ = false;
            caption(Caption::RewardedVideo, hostText(settings(), "Reward earned: close the video",
                                                     "已获得奖励，可以关闭视频"));
            post("onVideoComplete");
        } else {
            // Rounded up, so 4.98 s left reads 5 and 0.4 s reads 1; a running countdown does not
            // show 0.
            const std::string left = std::to_string(static_cast<int>(std::ceil(rewardLeft_)));
            caption(Caption::RewardedVideo, settings().languageType == 1
                                                ? left + " 秒后获得奖励"
                                                : "Reward in " + left + " s");
        }
    }
}

void SimulatedAdHost::closeInterstitial() {
    show("Interstitial", false);
}

void SimulatedAdHost::closeFullScreenVideo() {
    show("FullScreenVideo", false);
}

void SimulatedAdHost::closeRewardedVideo() {
    if (!showing("RewardedVideo")) return;
    show("RewardedVideo", false);
    // Still running means the player left before the reward; after it, closing just hides the
    // part.
    if (videoRunning_) {
        videoRunning_ = false;
        post("onVideoClose");
    }
}

void SimulatedAdHost::confirmMessage() {
    show("Message", false);
    // The action is taken out of onConfirm_ before it runs, so it runs once, and a message it
    // opens can store its own action without losing it.
    if (auto done = std::exchange(onConfirm_, {})) done();
}

}  // namespace platform
