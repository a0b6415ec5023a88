#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Whole-file reads and crash-safe whole-file replacement (POSIX). Every fault comes back as a
// sentence naming the file and the system's reason, ready for the log.
namespace engine::durable {

struct ReadResult {
    enum class Status { Ok, Missing, Failed };
    Status status = Status::Failed;
    std::string bytes;
    std::string error;  // set when Failed
};

// Reads the whole file. A file longer than `maxBytes`, or anything but a regular file (a
// FIFO, a device, a folder), is Failed at once, without waiting on it.
ReadResult readFile(const std::string& path, size_t maxBytes);

// Replaces `path` with `bytes` so that a crash at any moment leaves either the old file or the
// new one, never a mix: write PATH.tmp, fsync it, rename it over PATH, fsync the folder. Makes
// missing folders. Whatever has the name PATH.tmp is removed first (a file left by a kill;
// a FIFO there would block the open). Hazard: PATH.tmp is a fixed name, so two processes must
// not replace the same file at once: hold a FileLock.
std::optional<std::string> replaceFile(const std::string& path, std::string_view bytes);

// Makes `folder` and its missing parents, each new one made durable in its parent.
std::optional<std::string> makeFolders(const std::string& folder);

// Renames `path` to the first free name of PATH.corrupt, PATH.corrupt.2, PATH.corrupt.3, ...,
// so that no earlier copy is overwritten. On success `movedTo` holds the new name.
std::optional<std::string> moveAside(const std::string& path, std::string& movedTo);

// The folder part of a path ("." for a bare file name).
std::string parentFolder(const std::string& path);

// An exclusive advisory lock (flock) on a lock file of its own, held until destruction; the
// system drops it when the process dies, so a killed game never leaves its store locked.
// The lock file is never replaced, unlike the store, whose renames would lose a lock on it.
class FileLock {
  public:
    enum class Status { Held, Busy, Failed };
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock without waiting (making missing folders): Busy when another process, or
    // another open of the same file, holds it; Failed with `error` set when it cannot be made.
    Status tryLock(const std::string& lockPath, std::string& error);
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace engine::durable
