#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The engine's developer log. Every line reaches each sink whole (the runner's trace, which
// streams to its file). The log itself keeps only a bounded history, the last kHistoryLines
// lines, each cut to kLineBytes: a run that logs 64 messages of a megabyte each must not keep
// them all.
class Log {
  public:
    using Sink = std::function<void(std::string_view)>;
    static constexpr std::size_t kHistoryLines = 1000;
    static constexpr std::size_t kLineBytes = 4096;

    void write(std::string_view line);
    void addSink(Sink sink) { sinks_.push_back(std::move(sink)); }
    // The last lines written (oldest first), as cutText(line, kLineBytes) keeps them.
    const std::vector<std::string>& history() const { return history_; }
    // Lines written since the start; the history holds the last of them.
    uint64_t written() const { return written_; }
    void keepHistory(bool keep) { keepHistory_ = keep; }

  private:
    std::vector<Sink> sinks_;
    std::vector<std::string> history_;
    uint64_t written_ = 0;
    bool keepHistory_ = true;
};

// `text` when it is at most `maxBytes` long; otherwise its first `maxBytes` bytes, cut back to
// a character boundary (UTF-8), then "..." and the whole length: "abc... (1048576 bytes)".
std::string cutText(std::string_view text, std::size_t maxBytes);

// "General" float text as the game writes it: at most seven significant digits, whole numbers
// below ten million without a decimal point (880), others rounded (one third gives 0.3333333).
std::string formatFloat(float value);

}  // namespace engine
