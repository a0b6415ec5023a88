#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "engine/host/host.h"

namespace engine {

class Engine;

// The one road from the game to the host. Every static call and every answered query is shown
// to the engine's trace (hostCall, query) and then goes to the engine's host. Without a host a
// call is traced and dropped, and a query fails.
void callHostStatic(Engine& engine, std::string_view className, std::string_view method,
                    const std::vector<HostArg>& args = {});
// Empty when there is no host or it gives no answer; the failure is written to the log.
std::optional<int> queryHost(Engine& engine, std::string_view method);

}  // namespace engine
