#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/host/host.h"

namespace engine {
class Engine;
}

namespace platform {

// What a simulated host answers to the two queries.
struct HostSettings {
    int ggtype = 1;        // "getGGtype" (the command line's --ggtype)
    int languageType = 2;  // "getLanguageType": 1 Chinese, 2 English
};

// The language the host reports for a region of the command line: 1 for the domestic regions
// CN and APP, 2 for EN and anything else.
int languageTypeForLocale(std::string_view locale);

// The host of headless runs and tests. It records every static call and query, answers the
// two queries from its settings and never answers a request by itself: its answers are the
// ones posted to it (the runner's script, a test), handed to the scene in the next host step.
// The record is bounded: the last kKeptCalls calls and queries, each text argument cut to
// kArgBytes (a simulation still sees the whole call); count() counts every call.
class HeadlessHost : public engine::HostBridge {
  public:
    struct Call {
        std::string className;
        std::string method;
        std::vector<engine::HostArg> args;
    };

    static constexpr std::size_t kKeptCalls = 1000;
    static constexpr std::size_t kArgBytes = 4096;

    explicit HeadlessHost(HostSettings settings = {}) : settings_(settings) {}

    void callStatic(std::string_view className, std::string_view method,
                    const std::vector<engine::HostArg>& args) override;
    // "getGGtype" and "getLanguageType"; any other query fails.
    std::optional<int> queryInt(std::string_view method) override;
    void deliverInbound(engine::Engine& engine) override;

    // An inbound message for the next host step of the frame driver (deliverInbound).
    void post(std::string method, std::string arg = {});
    size_t pendingCount() const { return inbound_.size(); }

    const std::vector<Call>& calls() const { return calls_; }
    // Calls of `method` since the start (or the last clearRecord), kept or not.
    int count(std::string_view method) const;
    const std::vector<std::string>& queries() const { return queries_; }
    void clearRecord();
    HostSettings& settings() { return settings_; }

  protected:
    // What a richer simulation does with a call, after it is recorded.
    virtual void onCall(const Call&) {}

  private:
    HostSettings settings_;
    std::vector<Call> calls_;
    std::vector<std::string> queries_;
    std::map<std::string, int, std::less<>> counts_;            // method -> calls
    std::vector<std::pair<std::string, std::string>> inbound_;  // method, argument
};

}  // namespace platform
