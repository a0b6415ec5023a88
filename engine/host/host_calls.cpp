/*
 * Passes calls and queries to the engine's host and records them: a call is traced before the host
 * sees it, a query afterwards, once there is a value to show.
 */
#include "engine/host/host_calls.h"

#include <string>

#include "engine/scene/engine.h"

namespace engine {

void callHostStatic(Engine& engine, std::string_view className, std::string_view method,
                    const std::vector<HostArg>& args) {
    engine.trace().hostCall(method, args);
    if (HostBridge* host = engine.host()) host->callStatic(className, method, args);
}

std::optional<int> queryHost(Engine& engine, std::string_view method) {
    HostBridge* host = engine.host();
    std::optional<int> result = host ? host->queryInt(method) : std::nullopt;
    // Tests for an answer, not its value: a 0 is traced like any other.
    if (result)
        engine.trace().query(method, *result);
    else
        engine.log("host query " + std::string(method) + " failed: no answer");
    return result;
}

}  // namespace engine
