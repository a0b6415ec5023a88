#include "engine/prefs/durable_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace engine::durable {
namespace {

std::string fault(std::string_view what, const std::string& path, int err) {
    std::string s(what);
    s += ' ';
    s += path;
    s += ": ";
    s += std::strerror(err);
    return s;
}

// Closes on every path out, so an early return cannot leak the descriptor.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // close(2) reports delayed write errors on some file systems: the caller must see them.
    // Hands the descriptor over, open.
    int keep() { return std::exchange(fd_, -1); }
    int release() {
        int r = ::close(fd_);
        fd_ = -1;
        return r;
    }

  private:
    int fd_;
};

int fsyncRetrying(int fd) {
    int r;
    do
        r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    return r;
}

// A rename or a new entry is durable only once its folder is synced.
std::optional<std::string> syncFolder(const std::string& folder) {
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return fault("cannot open folder", folder, errno);
    // Some file systems cannot sync a folder (EINVAL); there is nothing more to do there.
    if (fsyncRetrying(fd.get()) != 0 && errno != EINVAL)
        return fault("cannot sync folder", folder, errno);
    return std::nullopt;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

}  // namespace

std::string parentFolder(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

ReadResult readFile(const std::string& path, size_t maxBytes) {
    ReadResult r;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer, forever.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        // ENOTDIR: a part of the path is a plain file, so this file cannot exist either.
        if (errno == ENOENT || errno == ENOTDIR) {
            r.status = ReadResult::Status::Missing;
            return r;
        }
        r.error = fault("cannot read", path, errno);
        return r;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        r.error = fault("cannot read", path, errno);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.error = "cannot read " + path + ": not a regular file";
        return r;
    }
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            r.error = fault("cannot read", path, errno);
            r.bytes.clear();
            return r;
        }
        if (n == 0) break;
        if (r.bytes.size() + static_cast<size_t>(n) > maxBytes) {
            r.error =
                "cannot read " + path + ": larger than " + std::to_string(maxBytes) + " bytes";
            r.bytes.clear();
            return r;
        }
        r.bytes.append(buf, static_cast<size_t>(n));
    }
    r.status = ReadResult::Status::Ok;
    return r;
}

std::optional<std::string> makeFolders(const std::string& folder) {
    if (folder.empty() || folder == "." || folder == "/") return std::nullopt;
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return std::nullopt;
        return fault("cannot make folder", folder, ENOTDIR);
    }
    std::string parent = parentFolder(folder);
    if (parent != folder)
        if (auto err = makeFolders(parent)) return err;
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
        return fault("cannot make folder", folder, errno);
    return syncFolder(parent);
}

std::optional<std::string> replaceFile(const std::string& path, std::string_view bytes) {
    std::string folder = parentFolder(path);
    if (auto err = makeFolders(folder)) return err;

    std::string tmp = path + ".tmp";
    if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) return fault("cannot remove", tmp, errno);
    {
        // A new file of our own: nothing that appears under the name meanwhile is written into.
        Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (fd.get() < 0) return fault("cannot write", tmp, errno);
        auto giveUp = [&](int err) {
            ::unlink(tmp.c_str());
            return fault("cannot write", tmp, err);
        };
        const char* p = bytes.data();
        size_t left = bytes.size();
        while (left > 0) {
            ssize_t n = ::write(fd.get(), p, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                return giveUp(errno);
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        if (fsyncRetrying(fd.get()) != 0) return giveUp(errno);
        if (fd.release() != 0) return giveUp(errno);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return fault("cannot replace", path, err);
    }
    return syncFolder(folder);
}

std::optional<std::string> moveAside(const std::string& path, std::string& movedTo) {
    std::string base = path + ".corrupt";
    for (int n = 1; n <= 1000; ++n) {
        std::string candidate = n == 1 ? base : base + "." + std::to_string(n);
        if (exists(candidate)) continue;
        if (::rename(path.c_str(), candidate.c_str()) != 0)
            return fault("cannot move aside", path, errno);
        movedTo = candidate;
        // Were the folder sync to fail and the rename be undone by a crash, the damaged file
        // would just be found and moved again: nothing is lost either way.
        (void)syncFolder(parentFolder(path));
        return std::nullopt;
    }
    return "cannot move aside " + path + ": " + base + " .. " + base + ".1000 all exist";
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // releases the lock
}

FileLock::Status FileLock::tryLock(const std::string& lockPath, std::string& error) {
    if (fd_ >= 0) return Status::Held;
    if (auto err = makeFolders(parentFolder(lockPath))) {
        error = *err;
        return Status::Failed;
    }
    Fd fd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    if (fd.get() < 0) {
        error = fault("cannot open lock file", lockPath, errno);
        return Status::Failed;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "cannot open lock file " + lockPath + ": not a regular file";
        return Status::Failed;
    }
    int r;
    do
        r = ::flock(fd.get(), LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        if (errno == EWOULDBLOCK) return Status::Busy;
        error = fault("cannot lock", lockPath, errno);
        return Status::Failed;
    }
    fd_ = fd.keep();
    return Status::Held;
}

}  // namespace engine::durable
