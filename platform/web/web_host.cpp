#include "platform/web/web_host.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "engine/scene/engine.h"

namespace platform {

namespace {

std::string argText(const engine::HostArg& a) {
    if (auto* s = std::get_if<std::string>(&a)) return *s;
    if (auto* i = std::get_if<int32_t>(&a)) return std::to_string(*i);
    return std::get<bool>(a) ? "true" : "false";
}

}  // namespace

WebHost::WebHost(engine::Engine& engine, HostSettings settings, WebHostView view,
                 WebHostOptions options)
    : HeadlessHost(settings),
      engine_(engine),
      view_(std::move(view)),
      options_(std::move(options)) {
    for (const char* p : {"Banner", "Interstitial", "FullScreenVideo", "RewardedVideo", "Native",
                          "Message", "Toast"})
        if (view_.show) view_.show(p, false);
}

bool WebHost::showing(const std::string& part) const {
    return std::find(shown_.begin(), shown_.end(), part) != shown_.end();
}

void WebHost::show(const std::string& part, bool on) {
    std::erase(shown_, part);
    if (on) shown_.push_back(part);
    if (view_.show) view_.show(part, on);
}

void WebHost::message(const std::string& text, std::function<void()> onConfirm) {
    if (view_.text) view_.text("Message", text);
    onConfirm_ = std::move(onConfirm);
    show("Message", true);
}

void WebHost::onCall(const Call& c) {
    const std::string& m = c.method;
    auto arg = [&](size_t i) { return i < c.args.size() ? argText(c.args[i]) : std::string(); };
    if (m == "showBanner") {
        show("Banner", true);
    } else if (m == "hideBanner") {
        show("Banner", false);
    } else if (m == "showInsert" || m == "showInsertId" || m == "showInsertIdIndex" ||
               m == "showInsertSzie") {
        if (view_.text)
            view_.text("Interstitial",
                       c.args.empty() ? "Interstitial ad" : "Interstitial ad " + arg(0));
        show("Interstitial", true);
    } else if (m == "FullScreenVideo") {
        show("FullScreenVideo", true);
    } else if (m == "showVideo") {
        if (showing("RewardedVideo")) {
            post("onVideoFailed");  // one video at a time, as an ad network has
            return;
        }
        videoRunning_ = true;
        rewardLeft_ = options_.rewardSeconds;
        advance(0.0f);
        show("RewardedVideo", true);
        post("onVideoShow");
    } else if (m == "androidToast") {
        if (view_.text) view_.text("Toast", arg(0));
        toastLeft_ = options_.toastSeconds;
        show("Toast", true);
    } else if (m == "showNative") {
        show("Native", true);
    } else if (m == "hideNative") {
        show("Native", false);
    } else if (m == "showNativeImage_self" || m == "showNativeImage_selfId") {
        post("onRetrurnBtnStr", options_.nativeDescription);
    } else if (m == "nativeImageBtnClicked_self") {
        message("The native ad's page opens here");
    } else if (m == "enterVivoGameCenter") {
        message("Game center", [this] { post("enterVivoGameCenterSucccess"); });
    } else if (m == "yszc") {
        message("Privacy policy");
    } else if (m == "more") {
        message("More games");
    } else if (m == "haoping") {
        message("Rate this game");
    } else if (m == "slts") {
        message("Age notice: " + arg(0) + "+\n" + arg(1));
    } else if (m == "exitGame") {
        engine_.Quit();
    }
}

void WebHost::advance(float seconds) {
    if (videoRunning_) {
        rewardLeft_ -= seconds;
        if (rewardLeft_ <= 0.0f) {
            rewardLeft_ = 0.0f;
            videoRunning_ = false;
            if (view_.text) view_.text("RewardedVideo", "Reward earned: close the video");
            post("onVideoComplete");
        } else if (view_.text) {
            view_.text(
                "RewardedVideo",
                "Reward in " + std::to_string(static_cast<int>(std::ceil(rewardLeft_))) + " s");
        }
    }
    if (toastLeft_ > 0.0f) {
        toastLeft_ -= seconds;
        if (toastLeft_ <= 0.0f) show("Toast", false);
    }
}

bool WebHost::action(const std::string& name) {
    if (name == "close-interstitial") {
        show("Interstitial", false);
    } else if (name == "close-fullscreen") {
        show("FullScreenVideo", false);
    } else if (name == "close-rewarded") {
        if (!showing("RewardedVideo")) return true;
        show("RewardedVideo", false);
        if (videoRunning_) {
            videoRunning_ = false;
            post("onVideoClose");
        }
    } else if (name == "confirm-message") {
        show("Message", false);
        if (auto done = std::exchange(onConfirm_, {})) done();
    } else {
        return false;
    }
    return true;
}

}  // namespace platform
