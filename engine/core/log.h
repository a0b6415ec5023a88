#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The engine's developer log. Every line also reaches each sink (the runner's trace, stderr).
class Log {
  public:
    using Sink = std::function<void(std::string_view)>;

    void write(std::string_view line);
    void addSink(Sink sink) { sinks_.push_back(std::move(sink)); }
    const std::vector<std::string>& history() const { return history_; }
    void keepHistory(bool keep) { keepHistory_ = keep; }

  private:
    std::vector<Sink> sinks_;
    std::vector<std::string> history_;
    bool keepHistory_ = true;
};

// "General" float text as the game writes it: at most seven significant digits, whole numbers
// below ten million without a decimal point (880), others rounded (one third gives 0.3333333).
std::string formatFloat(float value);

}  // namespace engine
