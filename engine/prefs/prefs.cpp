#include "engine/prefs/prefs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/prefs/durable_file.h"
#include "engine/prefs/prefs_format.h"
#include "engine/scene/engine.h"

namespace engine {
namespace {

// Far beyond any real store (a few dozen keys); a bigger file is not ours to load.
constexpr size_t kMaxFileBytes = 16u << 20;

struct Stored {
    enum class State { Good, Missing, Damaged, Unreadable };
    State state = State::Missing;
    prefs_format::Values values;
    std::string why;  // Damaged: what the check found; Unreadable: the system's reason
};

Stored readStore(const std::string& path) {
    Stored s;
    auto file = durable::readFile(path, kMaxFileBytes);
    switch (file.status) {
        case durable::ReadResult::Status::Missing:
            s.state = Stored::State::Missing;
            break;
        case durable::ReadResult::Status::Failed:
            s.state = Stored::State::Unreadable;
            s.why = file.error;
            break;
        case durable::ReadResult::Status::Ok: {
            auto parsed = prefs_format::parse(file.bytes);
            if (parsed.ok) {
                s.state = Stored::State::Good;
                s.values = std::move(parsed.values);
            } else {
                s.state = Stored::State::Damaged;
                s.why = parsed.error;
            }
            break;
        }
    }
    return s;
}

std::string keyCount(size_t n) {
    return std::to_string(n) + (n == 1 ? " key" : " keys");
}

}  // namespace

Prefs::Prefs() = default;

Prefs::Prefs(std::string filePath, FileWriter writer)
    : path_(std::move(filePath)),
      write_(writer ? std::move(writer) : FileWriter(&durable::replaceFile)) {
    if (path_.empty()) return;
    // The lock before the first read: what is read is then what this game goes on from.
    std::string why;
    bool readOnly = false;
    switch (lock_.tryLock(lockPath(), why)) {
        case durable::FileLock::Status::Held:
            break;
        case durable::FileLock::Status::Busy:
            report("Prefs: " + path_ +
                   " is in use by another running copy of the game; changes stay in memory only");
            writesAllowed_ = false;
            readOnly = true;
            break;
        case durable::FileLock::Status::Failed:
            break;  // reported by the first write, which tries again
    }
    load(readOnly);
}

Prefs::~Prefs() {
    writer_.reset();  // writes what is pending, then stops
}

int Prefs::GetInt(std::string_view key, int defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

bool Prefs::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void Prefs::SetInt(std::string_view key, int value) {
    auto it = values_.find(key);
    bool changed = it == values_.end() || it->second != value;
    if (it == values_.end())
        values_.emplace(std::string(key), value);
    else
        it->second = value;
    if (engine_) engine_->trace().pref(key, value);
    if (changed || dirty_ || (writer_ && writer_->lastWriteFailed())) save();
}

void Prefs::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    save();
}

void Prefs::flush() {
    if (writer_) writer_->flush();
    poll();
}

void Prefs::poll() {
    if (!writer_) return;
    for (std::string& fault : writer_->takeFaults())
        report(std::move(fault));
}

void Prefs::setEngine(Engine* e) {
    engine_ = e;
    logPendingFaults();
}

void Prefs::report(std::string line) {
    faults_.push_back(std::move(line));
    logPendingFaults();
}

void Prefs::logPendingFaults() {
    if (!engine_) return;
    for (; faultsLogged_ < faults_.size(); ++faultsLogged_)
        engine_->log(faults_[faultsLogged_]);
}

bool Prefs::lockForWriting() {
    std::string why;
    switch (lock_.tryLock(lockPath(), why)) {
        case durable::FileLock::Status::Held:
            return true;
        case durable::FileLock::Status::Busy:
            // Taken by another game since we loaded: its file is newer than our memory.
            report("Prefs: " + path_ +
                   " is in use by another running copy of the game; changes stay in memory only");
            writesAllowed_ = false;
            return false;
        case durable::FileLock::Status::Failed:
            report("Prefs: " + why + "; the change is kept in memory");
            return false;
    }
    return false;
}

void Prefs::save() {
    if (!writesToFile()) return;
    if (!lockForWriting()) {
        dirty_ = true;
        return;
    }
    if (!writer_)
        writer_ =
            std::make_unique<StoreWriter>(std::vector<std::string>{path_, backupPath()}, write_);
    writer_->submit(prefs_format::serialize(values_));
    dirty_ = false;  // the writer says when its write fails
}

bool Prefs::saveNow() {
    if (!writesToFile()) return false;
    if (!lockForWriting()) {
        dirty_ = true;
        return false;
    }
    std::string text = prefs_format::serialize(values_);
    for (const std::string& target : {path_, backupPath()}) {
        if (auto err = write_(target, text)) {
            report("Prefs: " + *err + "; the change is kept in memory");
            dirty_ = true;
            return false;
        }
    }
    dirty_ = false;
    return true;
}

void Prefs::load(bool readOnly) {
    using State = Stored::State;
    const std::string bakPath = backupPath();
    Stored main = readStore(path_);
    Stored bak = readStore(bakPath);
    if (readOnly) {
        // Another game writes this store: take what it holds, and touch nothing.
        if (main.state == State::Good)
            values_ = std::move(main.values);
        else if (bak.state == State::Good)
            values_ = std::move(bak.values);
        return;
    }

    struct Copy {
        Stored* stored;
        const std::string* file;
    };
    const Copy copies[] = {{&main, &path_}, {&bak, &bakPath}};
    // Nothing damaged may be overwritten before it is safe under another name.
    for (const Copy& c : copies) {
        if (c.stored->state != State::Damaged) continue;
        std::string movedTo;
        if (auto err = durable::moveAside(*c.file, movedTo)) {
            report("Prefs: " + *c.file + " is damaged (" + c.stored->why + ") and " + *err +
                   "; changes stay in memory only");
            writesAllowed_ = false;
        } else {
            report("Prefs: " + *c.file + " is damaged (" + c.stored->why + "); kept as " + movedTo);
        }
    }
    for (const Copy& c : copies) {
        if (c.stored->state != State::Unreadable) continue;
        report("Prefs: " + c.stored->why + "; changes stay in memory only");
        writesAllowed_ = false;
    }

    // Which files already hold what memory will hold (decided before the values move out).
    const bool mainCurrent = main.state == State::Good;
    const bool bakCurrent = bak.state == State::Good && (!mainCurrent || bak.values == main.values);

    if (main.state == State::Good) {
        values_ = std::move(main.values);
    } else if (bak.state == State::Good) {
        values_ = std::move(bak.values);
        if (main.state == State::Missing)
            report("Prefs: " + path_ + " was missing; restored " + keyCount(values_.size()) +
                   " from " + bakPath);
        else
            report("Prefs: restored " + keyCount(values_.size()) + " from " + bakPath);
    } else if (main.state != State::Missing || bak.state != State::Missing) {
        report("Prefs: no good copy of " + path_ + " was found; starting empty");
    }

    // Bring both files up to what memory holds: this also creates a missing file. At once,
    // not through the writer: the store is whole on disk before the game starts.
    if (!mainCurrent || !bakCurrent) saveNow();
}

std::string Prefs::defaultPath() {
    auto withoutTrailingSlash = [](std::string p) {
        while (!p.empty() && p.back() == '/')
            p.pop_back();
        return p;
    };
    // Relative values are invalid by the XDG rules and must be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return withoutTrailingSlash(xdg) + "/slimetoys/prefs.txt";

    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0]) {
        home = h;
    } else {
        struct passwd pw;
        struct passwd* found = nullptr;
        char buf[4096];
        if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir &&
            found->pw_dir[0])
            home = found->pw_dir;
    }
    if (home.empty()) return {};
    return withoutTrailingSlash(home) + "/.local/share/slimetoys/prefs.txt";
}

}  // namespace engine
