#pragma once
#include <cstdio>
#include <string>

#include "engine/core/trace.h"

namespace engine {
class Engine;
}

namespace platform {

// Writes the runner's trace: JSON Lines, one event a line, each with the current frame.
class TraceWriter : public engine::TraceSink {
  public:
    TraceWriter(engine::Engine& engine, std::FILE* out) : engine_(engine), out_(out) {}

    void log(std::string_view text) override;
    void hostCall(std::string_view method, const std::vector<engine::HostArg>& args) override;
    void query(std::string_view method, int result) override;
    void audio(std::string_view source, bool play, std::string_view clip) override;
    void volume(std::string_view source, float v) override;
    void particles(std::string_view source, bool play) override;
    void pref(std::string_view key, int value) override;
    void download(std::string_view url, int status, size_t bytes, std::string_view error) override;

  private:
    template <class J>
    void emit(J& event);
    engine::Engine& engine_;
    std::FILE* out_;
};

// The scene tree as text: one object a line, indented by depth.
std::string dumpScene(engine::Engine& engine);

}  // namespace platform
