#include "platform/host/headless_host.h"

#include <algorithm>

#include "engine/scene/engine.h"

namespace platform {

int languageTypeForLocale(std::string_view locale) {
    return locale == "CN" || locale == "APP" ? 1 : 2;
}

void HeadlessHost::callStatic(std::string_view className, std::string_view method,
                              const std::vector<engine::HostArg>& args) {
    calls_.push_back({std::string(className), std::string(method), args});
    onCall(calls_.back());
}

std::optional<int> HeadlessHost::queryInt(std::string_view method) {
    queries_.emplace_back(method);
    if (method == "getGGtype") return settings_.ggtype;
    if (method == "getLanguageType") return settings_.languageType;
    return std::nullopt;
}

void HeadlessHost::post(std::string method, std::string arg) {
    inbound_.emplace_back(std::move(method), std::move(arg));
}

void HeadlessHost::deliverInbound(engine::Engine& engine) {
    // Taken out first: a handler that calls the host again may post more, for the next gap.
    auto batch = std::exchange(inbound_, {});
    for (auto& [method, arg] : batch)
        engine.SendMessage("ADManager", method, arg);
}

int HeadlessHost::count(std::string_view method) const {
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(),
                                          [&](const Call& c) { return c.method == method; }));
}

void HeadlessHost::clearRecord() {
    calls_.clear();
    queries_.clear();
}

}  // namespace platform
