#include "tools/file_manager.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"

namespace tools {

namespace {

// Unicode's decimal digits (category Nd, Unicode 14) come in runs of ten, 0 to 9; these are
// the runs' zeros.
constexpr uint32_t kDigitZeros[] = {
    0x30,    0x660,   0x6F0,   0x7C0,   0x966,   0x9E6,   0xA66,   0xAE6,   0xB66,   0xBE6,
    0xC66,   0xCE6,   0xD66,   0xDE6,   0xE50,   0xED0,   0xF20,   0x1040,  0x1090,  0x17E0,
    0x1810,  0x1946,  0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,
    0xA8D0,  0xA900,  0xA9D0,  0xA9F0,  0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x11066,
    0x110F0, 0x11136, 0x111D0, 0x112F0, 0x11450, 0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0,
    0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x16A60, 0x16AC0, 0x16B50, 0x1D7CE, 0x1D7D8, 0x1D7E2,
    0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E950, 0x1FBF0};

bool isDecimalDigit(uint32_t cp) {
    for (uint32_t zero : kDigitZeros)
        if (cp >= zero && cp < zero + 10) return true;
    return false;
}

// The next code point of UTF-8 text at `i`, advancing it; false for a malformed sequence.
bool nextCodePoint(std::string_view s, size_t& i, uint32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    int extra = 0;
    if (b0 < 0x80)
        extra = 0;
    else if ((b0 >> 5) == 0x6)
        extra = 1;
    else if ((b0 >> 4) == 0xE)
        extra = 2;
    else if ((b0 >> 3) == 0x1E)
        extra = 3;
    else
        return false;
    if (i + static_cast<size_t>(extra) >= s.size()) return false;
    cp = extra == 0 ? b0 : (b0 & (0x3Fu >> extra));
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((b >> 6) != 0x2) return false;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    i += static_cast<size_t>(extra) + 1;
    return true;
}

}  // namespace

bool FileManager::IsNumeric(std::string_view value) {
    // ^[+-]?\d*[.]?\d*$ over code points.
    size_t i = 0;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) ++i;
    bool point = false;
    while (i < value.size()) {
        if (value[i] == '.') {
            if (point) return false;
            point = true;
            ++i;
            continue;
        }
        uint32_t cp = 0;
        if (!nextCodePoint(value, i, cp) || !isDecimalDigit(cp)) return false;
    }
    return true;
}

std::string FileManager::row(std::string_view text) {
    std::string line = "{\"1.0\",\"\",\"";
    line += text;
    line += "\"},";
    return line;
}

namespace {

namespace fs = std::filesystem;

// The largest candidate file the tool appends to: a few thousand rows.
constexpr size_t kMaxOutputBytes = size_t{64} << 20;

// What stands at the output path: the regular file to write (a link followed to it), or the
// reason it is no text file and must be left alone.
struct OutputFile {
    fs::path file;
    bool exists = false;
    mode_t mode = 0;
    std::string refusal;
};

std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

OutputFile outputFile(const std::string& path) {
    OutputFile out;
    out.file = path;
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) != 0) {
        if (errno != ENOENT) out.refusal = std::strerror(errno);
        return out;  // missing: a new file
    }
    if (S_ISLNK(lst.st_mode)) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            out.refusal = "a link to nothing (" + std::string(std::strerror(errno)) +
                          "), not a text file; left as it is";
            return out;
        }
        if (!S_ISREG(st.st_mode)) {
            out.refusal = "a link to " + kindOf(st.st_mode) + ", not a text file; left as it is";
            return out;
        }
        std::error_code ec;
        out.file = fs::canonical(path, ec);
        if (ec) {
            out.refusal = ec.message();
            return out;
        }
        out.exists = true;
        out.mode = st.st_mode & 07777;
        return out;
    }
    if (!S_ISREG(lst.st_mode)) {
        out.refusal = kindOf(lst.st_mode) + ", not a text file; left as it is";
        return out;
    }
    out.exists = true;
    out.mode = lst.st_mode & 07777;
    return out;
}

// Removes what runs killed while writing left beside the file: temporaries named after it
// with the id of a process no longer running.
void removeLeftovers(const fs::path& file) {
    const std::string prefix = "." + file.filename().string() + ".texts-";
    std::error_code ec;
    fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        long long pid = std::atoll(name.c_str() + prefix.size());
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        ::unlink(it->path().c_str());
    }
}

// Puts `text` in the file's place through a temporary beside it, flushed and renamed, so that
// the file is always whole. The error text is errno's.
bool replaceWith(const OutputFile& out, const std::string& text, std::string* error) {
    removeLeftovers(out.file);
    fs::path dir = out.file.parent_path().empty() ? fs::path(".") : out.file.parent_path();
    std::string tmp = (dir / ("." + out.file.filename().string() + ".texts-" +
                              std::to_string(::getpid()) + "-XXXXXX"))
                          .string();
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    mode_t mode = out.mode;
    if (!out.exists) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const char* p = text.data();
    size_t left = text.size();
    int err = 0;
    while (left > 0 && !err) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno != EINTR) err = errno;
        if (n > 0) {
            p += n;
            left -= static_cast<size_t>(n);
        }
    }
    if (!err && ::fchmod(fd, mode) != 0) err = errno;
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(tmp.c_str(), out.file.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(tmp.c_str());
        if (error) *error = std::strerror(err);
        return false;
    }
    return true;
}

}  // namespace

std::string FileManager::outputProblem(const std::string& path) {
    return outputFile(path).refusal;
}

void FileManager::addRootText(engine::SceneObject* gopart) {
    OutputFile out = outputFile(outputPath);
    std::string error;
    if (!out.refusal.empty()) {
        error = out.refusal;
    } else if (out.exists && out.file == fs::path(outputPath)) {
        if (::unlink(out.file.c_str()) != 0 && errno != ENOENT) error = std::strerror(errno);
    } else if (out.exists) {
        // A link to the file: the link stays, and the file it names starts empty.
        replaceWith(out, std::string(), &error);
    }
    if (!error.empty() && gopart)
        gopart->engine().log("FileManager: cannot start " + outputPath + ": " + error);
}

bool FileManager::WriteFile(const std::string& Path, const std::string& Strings,
                            std::string* error) {
    if (!textsSwitchOn || !textsSwitchOn()) return true;
    OutputFile out = outputFile(Path);
    if (!out.refusal.empty()) {
        if (error) *error = out.refusal;
        return false;
    }
    std::string text;
    if (out.exists) {
        std::FILE* f = std::fopen(out.file.c_str(), "rb");
        if (!f) {
            if (error) *error = std::strerror(errno);
            return false;
        }
        char buffer[1 << 14];
        size_t n = 0;
        while (text.size() <= kMaxOutputBytes && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        const bool bad = std::ferror(f) != 0;
        std::fclose(f);
        if (bad || text.size() > kMaxOutputBytes) {
            if (error) *error = bad ? "cannot be read" : "over 64 MiB, not a candidate file";
            return false;
        }
    }
    // A file with nothing in it yet starts with the byte-order mark.
    if (text.empty()) text = "\xEF\xBB\xBF";
    text += Strings;
    text += '\n';
    return replaceWith(out, text, error);
}

void FileManager::partText(engine::SceneObject* gopart) {
    if (!gopart) return;
    std::vector<std::string> texts;
    gopart->walk([&](engine::SceneObject& o) {
        if (auto* label = o.GetComponent<engine::Text>()) texts.push_back(label->text);
    });
    for (const std::string& text : texts) {
        if (addht.count(text) || IsNumeric(text)) continue;
        addht.emplace(text, std::string());
        std::string error;
        if (!WriteFile(outputPath, row(text), &error)) {
            // The lines written so far stay; this text is not marked, so a later collection
            // in the same run can still write it.
            addht.erase(text);
            gopart->engine().log("FileManager: cannot write " + outputPath + ": " + error);
            return;
        }
    }
}

}  // namespace tools
