/*
 * Drives the page's overlays through the callbacks in view_, any of which may be empty. The base
 * class's show and caption calls go out to the page, and button names come back through action to
 * the base's close and confirm methods. shown_ is kept here so that showing can answer without
 * asking the page.
 */
#include "platform/web/web_host.h"

#include <algorithm>
#include <utility>

namespace platform {

WebHost::WebHost(engine::Engine& engine, HostSettings settings, WebHostView view,
                 SimulatedAdOptions options)
    : SimulatedAdHost(engine, settings, std::move(options)), view_(std::move(view)) {
    for (const char* p : kParts)
        if (view_.show) view_.show(p, false);
    // The constructor's parameter hides the inherited settings(), hence this->.
    for (const HostWord& w : kHostWords)
        if (view_.word) view_.word(w.key, hostWord(this->settings(), w.key));
}

bool WebHost::showing(const std::string& part) const {
    return std::find(shown_.begin(), shown_.end(), part) != shown_.end();
}

void WebHost::show(const std::string& part, bool on) {
    // Erasing first keeps each part in the list at most once, even when it is shown twice.
    std::erase(shown_, part);
    if (on) shown_.push_back(part);
    if (view_.show) view_.show(part, on);
}

void WebHost::caption(Caption part, const std::string& text) {
    // Indexed by the Caption value, so the names must stay in the enum's order.
    static constexpr const char* kNames[] = {"Interstitial", "RewardedVideo", "Message", "Toast"};
    if (view_.text) view_.text(kNames[static_cast<int>(part)], text);
}

bool WebHost::action(const std::string& name) {
    if (name == "close-interstitial")
        closeInterstitial();
    else if (name == "close-fullscreen")
        closeFullScreenVideo();
    else if (name == "close-rewarded")
        closeRewardedVideo();
    else if (name == "confirm-message")
        confirmMessage();
    else
        return false;
    return true;
}

}  // namespace platform
