#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Engine;

// The persistent key-to-integer store; a missing key reads as 0. With a file, every write is
// durable once it returns.
class Prefs {
  public:
    Prefs() = default;  // in memory only
    explicit Prefs(std::string filePath);
    virtual ~Prefs() = default;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    void SetInt(std::string_view key, int value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);

    void setEngine(Engine* e) { engine_ = e; }  // for the log and the trace
    const std::string& path() const { return path_; }
    // The user's data folder: $XDG_DATA_HOME (or ~/.local/share)/slimetoys/prefs.json.
    static std::string defaultPath();

  private:
    void save();
    void load();

    std::string path_;
    std::map<std::string, int, std::less<>> values_;
    Engine* engine_ = nullptr;
};

}  // namespace engine
