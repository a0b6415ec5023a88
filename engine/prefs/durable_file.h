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

// Reads the whole file. A file longer than `maxBytes` is Failed (it is not ours to load).
ReadResult readFile(const std::string& path, size_t maxBytes);

// Replaces `path` with `bytes` so that a crash at any moment leaves either the old file or the
// new one, never a mix: write PATH.tmp, fsync it, rename it over PATH, fsync the folder. Makes
// missing folders. Hazard: PATH.tmp is a fixed name, so two processes must not replace the
// same file at once.
std::optional<std::string> replaceFile(const std::string& path, std::string_view bytes);

// Makes `folder` and its missing parents, each new one made durable in its parent.
std::optional<std::string> makeFolders(const std::string& folder);

// Renames `path` to the first free name of PATH.corrupt, PATH.corrupt.2, PATH.corrupt.3, ...,
// so that no earlier copy is overwritten. On success `movedTo` holds the new name.
std::optional<std::string> moveAside(const std::string& path, std::string& movedTo);

// The folder part of a path ("." for a bare file name).
std::string parentFolder(const std::string& path);

}  // namespace engine::durable
