#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine {

// Writes the preference store off the game thread, so that a slow disk (a write with its
// fsyncs can take a tenth of a second on a busy phone) never holds up a frame.
//
// The game thread hands over the whole store as text; the writer replaces the main file and
// then the backup with it, each durably (see durable_file.h). Texts handed over while a write
// runs are coalesced: only the latest is written next, since each one holds the whole store.
// Destruction writes what is still pending before the thread ends.
//
// The browser build has no threads (a page may not share memory between threads unless it is
// served cross-origin isolated, which a phone on the local network does not get): there the
// write runs inside submit(), into the page's in-memory file system, which is copied to
// IndexedDB afterwards without holding up the frame.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define SLIMETOYS_STORE_WRITER_INLINE 1
#endif
class StoreWriter {
  public:
    // Replaces one file durably; a sentence for the log on failure.
    using FileWriter =
        std::function<std::optional<std::string>(const std::string& path, std::string_view)>;

    StoreWriter(std::vector<std::string> targets, FileWriter write);
    ~StoreWriter();
    StoreWriter(const StoreWriter&) = delete;
    StoreWriter& operator=(const StoreWriter&) = delete;

    // Queues the store's text; returns at once.
    void submit(std::string text);
    // Waits until everything submitted so far is written (or its write has failed).
    void flush();
    // Faults met since the last call, oldest first (each a line for the log).
    std::vector<std::string> takeFaults();
    // Whether the newest finished write failed, so that memory is ahead of the files.
    bool lastWriteFailed() const;
    // Whole-store writes started so far (coalesced texts are never started).
    uint64_t writesStarted() const;

  private:
    void run();
    // Writes the pending text (the lock held on entry and on return, released meanwhile).
    void writePending(std::unique_lock<std::mutex>& lk);

    const std::vector<std::string> targets_;  // main file, then backup
    const FileWriter write_;
    mutable std::mutex m_;
    std::condition_variable wake_;  // work or stop for the thread
    std::condition_variable done_;  // a write finished
    std::optional<std::string> pending_;
    uint64_t submitted_ = 0;  // sequence number of the latest text handed over
    uint64_t finished_ = 0;   // sequence number of the latest text written or failed
    uint64_t started_ = 0;
    bool lastFailed_ = false;
    bool stop_ = false;
    std::vector<std::string> faults_;
    std::thread thread_;  // last: starts once everything above exists
};

}  // namespace engine
