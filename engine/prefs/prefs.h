#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;

// The persistent key-to-integer store; a missing key reads as 0. With a file, every write is
// durable once it returns: the whole store goes to FILE and then to FILE.bak, each replaced
// atomically (see durable_file.h), so a kill at any moment leaves a complete old or new copy.
//
// Loading never loses a key silently. A damaged file (torn, edited, bit-flipped: the format
// carries a checksum, see prefs_format.h) is renamed to FILE.corrupt (or .corrupt.2, ...)
// before anything is written, and the keys come from FILE.bak when that is good. A file that
// exists but cannot be read (FILE or FILE.bak) stops all writing, so that nothing is replaced
// unseen: changes then stay in memory. A write that fails (full disk, no folder) is kept in
// memory and the next write retries the whole store. Every fault is logged through the
// engine's log once an engine is attached, and kept in faults() either way.
//
// One process owns a store file at a time; not for use from several threads.
class Prefs {
  public:
    Prefs() = default;  // in memory only
    // Loads FILE; creates it (and its folder) when missing.
    explicit Prefs(std::string filePath);
    virtual ~Prefs() = default;
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    void SetInt(std::string_view key, int value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);

    // For the log and the trace; faults met before this are logged now.
    void setEngine(Engine* e);
    const std::string& path() const { return path_; }
    std::string backupPath() const { return path_ + ".bak"; }
    // True while writes reach the file; false in memory or when the file could not be read.
    bool writesToFile() const { return !path_.empty() && writesAllowed_; }
    // Called after every write that reached the file (a browser copies the file system to
    // its durable storage there).
    void setOnWrite(std::function<void()> fn) { onWrite_ = std::move(fn); }
    // Every fault met so far, as the log lines that report it.
    const std::vector<std::string>& faults() const { return faults_; }

    // ($XDG_DATA_HOME or ~/.local/share)/slimetoys/prefs.txt; empty when the user has no home
    // folder that can be found.
    static std::string defaultPath();

  private:
    void save();
    void load();
    void report(std::string line);
    void logPendingFaults();

    std::string path_;
    std::map<std::string, int, std::less<>> values_;
    Engine* engine_ = nullptr;
    std::vector<std::string> faults_;
    size_t faultsLogged_ = 0;    // faults_ already written to the engine's log
    bool writesAllowed_ = true;  // false: the file holds something we could not read
    bool dirty_ = false;         // memory is ahead of the files (the last save failed)
    std::function<void()> onWrite_;
};

}  // namespace engine
