#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/prefs/durable_file.h"
#include "engine/prefs/store_writer.h"

namespace engine {

class Engine;

// The persistent key-to-integer store; a missing key reads as 0. Reads and writes act on
// memory at once; with a file, every change is then written off the game thread (see
// store_writer.h), so that a slow disk never holds up a frame: the whole store goes to FILE
// and then to FILE.bak, each replaced atomically (see durable_file.h), so a kill at any moment
// leaves a complete old or new copy. Changes made while a write runs are coalesced into the
// next one. flush() waits until every change so far is on disk; destruction flushes.
//
// Loading never loses a key silently. A damaged file (torn, edited, bit-flipped: the format
// carries a checksum, see prefs_format.h) is renamed to FILE.corrupt (or .corrupt.2, ...)
// before anything is written, and the keys come from FILE.bak when that is good. A file that
// exists but cannot be read (FILE or FILE.bak; a folder or a FIFO in its place) stops all
// writing, so that nothing is replaced unseen: changes then stay in memory. A write that fails
// (full disk, no folder) is kept in memory and the next write retries the whole store. Every
// fault is logged through the engine's log once an engine is attached (writer faults at the
// next frame or flush), and kept in faults() either way.
//
// One process writes a store at a time: a store is locked (FILE.lock, an advisory lock the
// system drops when the process dies). A second game on the same store reads it as it is and
// keeps its own changes in memory, with a log line that says so; nothing it does can replace
// or empty the first one's file. The object itself belongs to the game thread.
class Prefs {
  public:
    // Replaces one file durably, or says why it could not (the default: durable::replaceFile).
    using FileWriter = StoreWriter::FileWriter;

    Prefs();  // in memory only
    // Loads FILE; creates it (and its folder) when missing. Repairs made while loading are
    // written before this returns.
    explicit Prefs(std::string filePath, FileWriter writer = {});
    virtual ~Prefs();  // writes what is pending first
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    void SetInt(std::string_view key, int value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);

    // Waits until every change so far is on disk, or its write has failed; its faults are
    // then in faults() and the log.
    void flush();
    // Takes the writer's faults into faults() and the log; the engine calls it every frame.
    void poll();
    // False when memory is ahead of the files because a write failed (a full disk, a lost
    // folder) or the store could not be locked: changes that would be lost with the game.
    // Meaningful after flush().
    bool saved() const { return !dirty_ && !(writer_ && writer_->lastWriteFailed()); }
    // Whole-store writes started so far by the writer (coalesced changes start none).
    uint64_t writesStarted() const { return writer_ ? writer_->writesStarted() : 0; }

    // For the log and the trace; faults met before this are logged now.
    void setEngine(Engine* e);
    const std::string& path() const { return path_; }
    std::string backupPath() const { return path_ + ".bak"; }
    std::string lockPath() const { return path_ + ".lock"; }
    // True while writes reach the file; false in memory or when the file could not be read.
    bool writesToFile() const { return !path_.empty() && writesAllowed_; }
    // Every fault met so far, as the log lines that report it.
    const std::vector<std::string>& faults() const { return faults_; }

    // ($XDG_DATA_HOME or ~/.local/share)/slimetoys/prefs.txt; empty when the user has no home
    // folder that can be found.
    static std::string defaultPath();

  private:
    void save();
    bool saveNow();
    bool lockForWriting();
    void load(bool readOnly);
    void report(std::string line);
    void logPendingFaults();

    std::string path_;
    FileWriter write_;
    durable::FileLock lock_;
    std::unique_ptr<StoreWriter> writer_;  // started by the first change
    std::map<std::string, int, std::less<>> values_;
    Engine* engine_ = nullptr;
    std::vector<std::string> faults_;
    size_t faultsLogged_ = 0;    // faults_ already written to the engine's log
    bool writesAllowed_ = true;  // false: the file holds something we could not read
    bool dirty_ = false;         // memory is ahead of the files (the last save failed)
};

}  // namespace engine
