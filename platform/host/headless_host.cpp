/*
 * Records what the game asks of its host and hands back the answers posted to it. callStatic
 * stores a trimmed copy of the call, counts it and passes the full one to onCall, where a subclass
 * may post answers. These wait in inbound_ until deliverInbound sends them to "ADManager" in the
 * order they were posted.
 */
#include "platform/host/headless_host.h"

#include <variant>

#include "engine/core/log.h"
#include "engine/scene/engine.h"

namespace platform {

int languageTypeForLocale(std::string_view locale) {
    return locale == "CN" || locale == "APP" ? 1 : 2;
}

void HeadlessHost::callStatic(std::string_view className, std::string_view method,
                              const std::vector<engine::HostArg>& args) {
    Call call{std::string(className), std::string(method), args};
    Call kept{engine::cutText(className, kArgBytes), engine::cutText(method, kArgBytes), args};
    for (engine::HostArg& a : kept.args)
        if (auto* s = std::get_if<std::string>(&a); s && s->size() > kArgBytes)
            *s = engine::cutText(*s, kArgBytes);
    // Dropping the oldest entry before adding one keeps the record at kKeptCalls; counts_ still
    // includes dropped calls.
    if (calls_.size() == kKeptCalls) calls_.erase(calls_.begin());
    calls_.push_back(std::move(kept));
    auto it = counts_.find(method);
    if (it == counts_.end()) it = counts_.emplace(std::string(method), 0).first;
    ++it->second;
    // Runs last, so the call is already in the record and the counts when a simulation reacts to
    // it.
    onCall(call);
}

std::optional<int> HeadlessHost::queryInt(std::string_view method) {
    if (queries_.size() == kKeptCalls) queries_.erase(queries_.begin());
    // Recorded before the answer is chosen, so unknown queries show up in queries() too.
    queries_.push_back(engine::cutText(method, kArgBytes));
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
    auto it = counts_.find(method);
    return it == counts_.end() ? 0 : it->second;
}

// Leaves the settings and the messages still waiting in inbound_ as they are.
void HeadlessHost::clearRecord() {
    calls_.clear();
    queries_.clear();
    counts_.clear();
}

}  // namespace platform
