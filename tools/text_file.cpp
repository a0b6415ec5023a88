#include "tools/text_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tools {
namespace fs = std::filesystem;

namespace {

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
std::string utf16ToUtf8(std::string_view bytes, size_t start, bool bigEndian) {
    std::string out;
    auto unit = [&](size_t i) {
        auto a = static_cast<unsigned char>(bytes[i]);
        auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    for (size_t i = start; i + 1 < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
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

std::string errnoText(const std::string& what, const fs::path& path, int err) {
    return what + " " + path.string() + ": " + std::strerror(err);
}

// The file a replacement lands on: a symbolic link followed to its file.
struct Target {
    fs::path file;  // the regular file, or where it will be made
    fs::path dir;
    bool exists = false;
    struct stat st {};
};

Target resolve(const fs::path& path) {
    Target t;
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) != 0) {
        if (errno != ENOENT) throw FileError(errnoText("cannot reach", path, errno));
        t.file = path;
    } else if (S_ISLNK(lst.st_mode)) {
        std::error_code ec;
        t.file = fs::canonical(path, ec);
        if (ec) throw FileError("cannot follow the link " + path.string() + ": " + ec.message());
    } else {
        t.file = path;
    }
    t.dir = t.file.parent_path().empty() ? fs::path(".") : t.file.parent_path();
    if (::stat(t.file.c_str(), &t.st) == 0) {
        t.exists = true;
        if (!S_ISREG(t.st.st_mode))
            throw FileError("cannot write " + path.string() + ": not a file");
        if (t.st.st_nlink > 1)
            throw FileError("will not write " + t.file.string() + ": it has " +
                            std::to_string(t.st.st_nlink) +
                            " hard links, and its new text would reach only this one of its "
                            "names (give it a single name, or copy it, and run again)");
        if (::access(t.file.c_str(), W_OK) != 0)
            throw FileError(errnoText("may not write", t.file, errno) +
                            " (its permissions or owner forbid it): left as it was");
    } else if (errno != ENOENT) {
        throw FileError(errnoText("cannot reach", t.file, errno));
    }
    if (::access(t.dir.c_str(), W_OK | X_OK) != 0)
        throw FileError(errnoText("may not write in the folder", t.dir, errno) +
                        " (the new text is made there before it takes the file's place)");
    return t;
}

// A temporary beside the target holding the new text, ready to be renamed over it.
struct Prepared {
    Target target;
    std::string temporary;
    std::string backup;  // a second name of the old file, while several files are replaced
    bool replaced = false;
};

mode_t newFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void prepare(Prepared& p, const std::string& text) {
    const Target& t = p.target;
    std::string name = temporaryPrefix(t.file) + std::to_string(::getpid()) + "-XXXXXX";
    int fd = ::mkstemp(name.data());
    if (fd < 0) throw FileError(errnoText("cannot write beside", t.file, errno));
    p.temporary = name;
    auto fail = [&](const std::string& what) {
        std::string message = errnoText(what, t.file, errno);
        ::close(fd);
        ::unlink(p.temporary.c_str());
        p.temporary.clear();
        throw FileError(message);
    };
    if (t.exists && (t.st.st_uid != ::geteuid() || t.st.st_gid != ::getegid()) &&
        ::fchown(fd, t.st.st_uid, t.st.st_gid) != 0) {
        std::string message = "will not write " + t.file.string() +
                              ": it belongs to another user or group (" +
                              std::to_string(t.st.st_uid) + ":" + std::to_string(t.st.st_gid) +
                              "), and its new text would belong to you: left as it was";
        ::close(fd);
        ::unlink(p.temporary.c_str());
        p.temporary.clear();
        throw FileError(message);
    }
    if (!writeAll(fd, text.data(), text.size())) fail("cannot write the new text of");
    if (::fchmod(fd, t.exists ? (t.st.st_mode & 07777) : newFileMode()) != 0)
        fail("cannot set the permissions of");
    if (::fsync(fd) != 0) fail("cannot flush the new text of");
    if (::close(fd) != 0) {
        std::string message = errnoText("cannot write the new text of", t.file, errno);
        ::unlink(p.temporary.c_str());
        p.temporary.clear();
        throw FileError(message);
    }
}

void flushFolder(const fs::path& dir) {
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

}  // namespace

std::string temporaryPrefix(const fs::path& path) {
    fs::path dir = path.parent_path();
    return (dir / ("." + path.filename().string() + ".project-identity-")).string();
}

std::vector<fs::path> removeLeftovers(const fs::path& path) {
    std::vector<fs::path> removed;
    const std::string prefix = "." + path.filename().string() + ".project-identity-";
    fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        // The process that made it: alive (or another user's), and it is still at work.
        size_t digits = prefix.size();
        while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits])))
            ++digits;
        if (digits == prefix.size() || digits >= name.size() || name[digits] != '-') continue;
        long long pid = std::atoll(name.substr(prefix.size(), digits - prefix.size()).c_str());
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(it->path().c_str()) == 0) removed.push_back(it->path());
    }
    return removed;
}

void replaceFiles(const std::vector<Replacement>& files, const ReplaceOptions& options) {
    std::vector<Prepared> prepared(files.size());
    auto discard = [&] {
        for (auto& p : prepared) {
            if (!p.temporary.empty()) ::unlink(p.temporary.c_str());
            if (!p.backup.empty()) ::unlink(p.backup.c_str());
        }
    };
    try {
        for (size_t i = 0; i < files.size(); ++i)
            prepared[i].target = resolve(files[i].path);
        for (size_t i = 0; i < files.size(); ++i)
            prepare(prepared[i], files[i].text);
        // With several files, each old one keeps a second name until all are in place, so
        // that a failure part-way can put back the ones already replaced.
        if (files.size() > 1) {
            for (auto& p : prepared) {
                if (!p.target.exists) continue;
                std::string backup = p.temporary + ".old";
                if (::link(p.target.file.c_str(), backup.c_str()) != 0)
                    throw FileError(errnoText("cannot keep a copy of", p.target.file, errno));
                p.backup = backup;
            }
        }
    } catch (...) {
        discard();
        throw;
    }
    for (size_t i = 0; i < prepared.size(); ++i) {
        Prepared& p = prepared[i];
        if (options.beforeReplace) options.beforeReplace(i);
        if (::rename(p.temporary.c_str(), p.target.file.c_str()) != 0) {
            std::string message = errnoText("cannot replace", p.target.file, errno);
            for (size_t j = 0; j < i; ++j) {
                Prepared& done = prepared[j];
                if (!done.backup.empty()) {
                    ::rename(done.backup.c_str(), done.target.file.c_str());
                    done.backup.clear();
                } else {
                    ::unlink(done.target.file.c_str());  // it was made by this call
                }
            }
            for (size_t j = 0; j < i; ++j)
                prepared[j].temporary.clear();
            discard();
            if (i > 0) message += "; the files replaced before it are put back";
            throw FileError(message);
        }
        p.temporary.clear();
        p.replaced = true;
    }
    // The renames are durable once the folders are flushed.
    for (auto& p : prepared)
        flushFolder(p.target.dir);
    discard();
}

void writeLinesAtomically(const fs::path& path, const std::vector<std::string>& lines) {
    replaceFiles({{path, joinLines(lines)}});
}

std::string decodeText(std::string_view bytes) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return std::string(bytes.substr(3));
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        return utf16ToUtf8(bytes, 2, false);
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF')
        return utf16ToUtf8(bytes, 2, true);
    return std::string(bytes);
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    size_t total = 0;
    for (const auto& line : lines)
        total += line.size() + 1;
    std::string text;
    text.reserve(total);
    for (const auto& line : lines) {
        text += line;
        text += '\n';  // this machine's line ending
    }
    return text;
}

std::optional<std::string> readBytes(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        throw FileError(errnoText("cannot read", path, errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileError("cannot read " + path.string() + ": not a file");
    }
    if (static_cast<unsigned long long>(st.st_size) > kMaxTextFileBytes) {
        ::close(fd);
        throw FileError("cannot read " + path.string() + ": over " +
                        std::to_string(kMaxTextFileBytes >> 20) + " MiB, not a project's file");
    }
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            throw FileError(errnoText("cannot read", path, err));
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
        if (bytes.size() > kMaxTextFileBytes) {
            ::close(fd);
            throw FileError("cannot read " + path.string() + ": it grows while it is read");
        }
    }
    ::close(fd);
    return bytes;
}

std::optional<std::vector<std::string>> readLines(const fs::path& path) {
    auto bytes = readBytes(path);
    if (!bytes) return std::nullopt;
    return splitLines(decodeText(*bytes));
}

}  // namespace tools
