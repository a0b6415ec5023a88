#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/host/host.h"

namespace engine {

// Observer of what the game does that a test or bug report wants to see: the runner writes
// these as trace events. Every method has an empty default.
class TraceSink {
  public:
    virtual ~TraceSink() = default;
    virtual void log(std::string_view) {}
    virtual void hostCall(std::string_view /*method*/, const std::vector<HostArg>&) {}
    virtual void query(std::string_view /*method*/, int /*result*/) {}
    virtual void audio(std::string_view /*sourcePath*/, bool /*play*/, std::string_view /*clip*/) {}
    virtual void volume(std::string_view /*sourcePath*/, float) {}
    virtual void particles(std::string_view /*sourcePath*/, bool /*play*/) {}
    virtual void pref(std::string_view /*key*/, int /*value*/) {}
    // A download that ended: its HTTP status and body size, or (error not empty) why it failed.
    virtual void download(std::string_view /*url*/, int /*status*/, size_t /*bytes*/,
                          std::string_view /*error*/) {}
};

}  // namespace engine
