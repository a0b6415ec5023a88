#pragma once
// Whole-file text reading and crash-safe, all-or-nothing writing for the build tools.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// A file-system failure (no access, a folder where a file should be, a full disk). The files
// it concerns are as they were before the operation.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The largest file the tools read: a project's settings are a few hundred kilobytes.
constexpr std::size_t kMaxTextFileBytes = std::size_t{256} << 20;

// The file's lines, as text: "\r\n", "\n" and "\r" all end a line, and a line ending at the very
// end does not start another line. A UTF-8 byte-order mark is dropped; UTF-16 text (with its
// mark) is turned into UTF-8. Nothing when the file does not exist; FileError when it cannot be
// read, is not a regular file (a FIFO would block the tool) or is over kMaxTextFileBytes.
std::optional<std::vector<std::string>> readLines(const std::filesystem::path& path);
// The same, the file's bytes as they are.
std::optional<std::string> readBytes(const std::filesystem::path& path);

// The bytes of a file as text: the byte-order mark dropped, UTF-16 turned into UTF-8.
std::string decodeText(std::string_view bytes);
// Splits text into lines by the rule above (the byte-order mark already removed).
std::vector<std::string> splitLines(std::string_view text);
// The lines as the tools write them: each followed by this machine's line ending ("\n").
std::string joinLines(const std::vector<std::string>& lines);

// One file's new text.
struct Replacement {
    std::filesystem::path path;
    std::string text;
};

struct ReplaceOptions {
    // Called before the i-th file is put in place (tests make a failure there).
    std::function<void(std::size_t i)> beforeReplace;
};

// Puts every file's new text in place, all or nothing. First each file is checked: it must be
// a regular file (a symbolic link is followed to one) or missing, with a single name (a hard
// link would be split from its other names), and the running user must be allowed to write it
// and its folder, as access() says. Then each new text goes to a temporary file beside its
// file, with the file's permissions, owner and group, and is flushed to disk. Only when all of
// them are ready are they renamed over their files, one by one; should one of those renames
// fail, the files already replaced are put back. FileError in every failure, and then every
// file is as it was. A kill at any moment leaves each file whole, old or new; the temporaries
// it leaves are removed by the next call for the same file (removeLeftovers).
void replaceFiles(const std::vector<Replacement>& files, const ReplaceOptions& options = {});

// Writes the lines (joinLines) over the file through replaceFiles.
void writeLinesAtomically(const std::filesystem::path& path, const std::vector<std::string>& lines);

// Removes the temporary files that interrupted runs left beside `path` (named after it, with
// the id of a process no longer running) and returns their names.
std::vector<std::filesystem::path> removeLeftovers(const std::filesystem::path& path);

// The name a temporary for `path` starts with, in the same folder.
std::string temporaryPrefix(const std::filesystem::path& path);

}  // namespace tools
