#pragma once
// Whole-file text reading and crash-safe writing for the build tools.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tools {

// A file-system failure (no access, a folder where a file should be, a full disk). The file
// it names is as it was before the operation.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The file's lines, as text: "\r\n", "\n" and "\r" all end a line, and a line ending at the very
// end does not start another line. A UTF-8 byte-order mark is dropped; UTF-16 text (with its
// mark) is turned into UTF-8. Nothing when the file does not exist; FileError when it cannot be
// read or is not a regular file (a FIFO would block the tool).
std::optional<std::vector<std::string>> readLines(const std::filesystem::path& path);

// Splits text into lines by the rule above (the byte-order mark already removed).
std::vector<std::string> splitLines(const std::string& text);

// Writes the lines as UTF-8 without a byte-order mark, each followed by this machine's line
// ending (the last one too). The new text goes to a temporary file beside the original, is
// flushed to disk and renamed over it, so a failure or a kill at any moment leaves either the
// old file or the new one. A symbolic link is written through, to the file it names; the
// file's permissions are kept.
void writeLinesAtomically(const std::filesystem::path& path, const std::vector<std::string>& lines);

}  // namespace tools
