#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class Engine;

// One boxed argument of a host static call.
using HostArg = std::variant<std::string, int32_t, bool>;

// The boundary towards the Android host activity: static calls by method name on a named
// class, and integer queries on the current activity. Answers come back later as inbound
// messages (Engine::SendMessage to the object "ADManager"), in the frame driver's host step.
class HostBridge {
  public:
    virtual ~HostBridge() = default;
    virtual void callStatic(std::string_view className, std::string_view method,
                            const std::vector<HostArg>& args) = 0;
    // An integer query on the host's current activity; empty when the query fails.
    virtual std::optional<int> queryInt(std::string_view method) = 0;
    // Hands the answers that arrived since the last call to the scene, each as
    // Engine::SendMessage("ADManager", method, arg), in arrival order. The frame driver calls
    // it once a frame, in its host step (after the frame's input, before its tick), never from
    // inside the tick. Answers that arrive while it runs (a handler that asks the host again)
    // wait for the next frame, so a chatty host cannot stall a frame.
    virtual void deliverInbound(Engine&) {}
    // The host's own time (a video's countdown, a toast's) moves on by one frame's unscaled
    // `seconds`. The frame driver calls it once a frame, in its host step, just before
    // handing over the answers; nothing else may, so that the host has one clock.
    virtual void advance(double /*seconds*/) {}
};

}  // namespace engine
