/*
 * Reads a text file into lines and writes lines back by replacing the file whole. Reading checks
 * the path, takes the raw bytes, decodes them to UTF-8 by their byte order mark and splits them;
 * the lines carry no endings, so the original kind is not remembered. Writing joins the lines with
 * \n in a temporary file beside the target and renames it into place, so a reader opening the path
 * finds the old text or the new, not a part.
 */
#include "tools/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace tools {
namespace fs = std::filesystem;

namespace {

// Reads errno, so it has to run before any other call that may change it.
std::string errnoText(const std::string& what, const fs::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

// Expects a valid code point; utf16ToUtf8 replaces lone surrogates first. U+20AC, for example,
// takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 (after its mark) to UTF-8; an unpaired surrogate becomes U+FFFD, as readers of text do.
std::string utf16ToUtf8(const std::string& bytes, size_t start, bool bigEndian) {
    std::string out;
    auto unit = [&](size_t i) {
        auto a = static_cast<unsigned char>(bytes[i]);
        auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    // Needs two whole bytes per unit, so an odd byte at the end is dropped.
    for (size_t i = start; i + 1 < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                // The extra step skips the low half.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                // The index is not advanced here, so the unit that failed to pair is decoded on
                // its own next.
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::string decode(const std::string& bytes) {
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        return utf16ToUtf8(bytes, 2, false);
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF')
        return utf16ToUtf8(bytes, 2, true);
    // Without a mark the bytes pass through as they are, with no check that they are UTF-8.
    return bytes;
}

// Writes all of `data` to `fd`, through short writes and interrupted calls.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back(text.substr(start, i - start));
        // Takes \r\n as one ending, so "a\r\nb\rc" gives a, b and c with no empty line between.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // Text after the last ending is a line too, but "a\n" gives just one line and empty text gives
    // none.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::optional<std::vector<std::string>> readLines(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Only a missing path gives nullopt; a refused permission, for example, throws.
        if (errno == ENOENT) return std::nullopt;
        throw FileError(errnoText("cannot read", path));
    }
    // Checked before opening, since opening a pipe could block; stat follows links, so a link to a
    // regular file passes.
    if (!S_ISREG(st.st_mode)) throw FileError("cannot read " + path.string() + ": not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileError(errnoText("cannot open", path));
    std::ostringstream bytes;
    // For an empty file this sets the fail bit on bytes, not on in, so the result is an empty list
    // rather than an error.
    bytes << in.rdbuf();
    if (in.bad()) throw FileError(errnoText("cannot read", path));
    return splitLines(decode(bytes.str()));
}

void writeLinesAtomically(const fs::path& path, const std::vector<std::string>& lines) {
    std::error_code ec;
    // A link is resolved first, or the rename would replace the link instead of the file it points
    // to. A dangling link fails here.
    fs::path target = fs::exists(fs::symlink_status(path)) ? fs::canonical(path, ec) : path;
    if (ec) throw FileError("cannot resolve " + path.string() + ": " + ec.message());

    struct stat st {};
    mode_t mode = 0644;
    // An existing file's permission bits are carried over, because mkstemp creates its file for
    // the owner alone.
    if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;

    // The temporary file shares the target's folder because rename cannot cross file systems; a
    // bare file name has an empty parent.
    fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::string tmpl = (dir / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
    // Fills in the X's inside tmpl, which from here on is the real name used by unlink and rename.
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) throw FileError(errnoText("cannot write beside", target));
    auto fail = [&](const std::string& what) {
        // Built before close and unlink, which may overwrite errno.
        std::string message = errnoText(what, target);
        ::close(fd);
        ::unlink(tmpl.c_str());
        throw FileError(message);
    };

    std::string text;
    size_t total = 0;
    for (const auto& line : lines)
        total += line.size() + 1;
    text.reserve(total);
    for (const auto& line : lines) {
        text += line;
        text += '\n';  // this machine's line ending
    }
    if (!writeAll(fd, text.data(), text.size())) fail("cannot write");
    if (::fchmod(fd, mode) != 0) fail("cannot set the permissions of");
    // Flushed before the rename, so that after a crash the final name does not lead to unwritten
    // data.
    if (::fsync(fd) != 0) fail("cannot flush");
    // close can still report a failed write. The descriptor must not be closed again, so fail is
    // not used from here on.
    if (::close(fd) != 0) {
        std::string message = errnoText("cannot write", target);
        ::unlink(tmpl.c_str());
        throw FileError(message);
    }
    if (::rename(tmpl.c_str(), target.c_str()) != 0) {
        std::string message = errnoText("cannot replace", target);
        ::unlink(tmpl.c_str());
        throw FileError(message);
    }
    // The rename itself is durable once the folder is flushed.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    // By now the new file is in place, so failing to open or flush the folder is not reported as
    // an error.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

}  // namespace tools
