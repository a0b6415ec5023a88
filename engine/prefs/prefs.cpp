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

Prefs::Prefs(std::string filePath) : path_(std::move(filePath)) {
    if (!path_.empty()) load();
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
    if (changed || dirty_) save();
}

void Prefs::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    save();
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

void Prefs::save() {
    if (!writesToFile()) return;
    std::string text = prefs_format::serialize(values_);
    // The main file first: once it is replaced the change is durable. The backup follows with
    // the same text; a kill in between leaves it one write behind, which a load repairs.
    for (const std::string& target : {path_, backupPath()}) {
        if (auto err = durable::replaceFile(target, text)) {
            report("Prefs: " + *err + "; the change is kept in memory");
            dirty_ = true;
            return;
        }
    }
    dirty_ = false;
    if (onWrite_) onWrite_();
}

void Prefs::load() {
    using State = Stored::State;
    const std::string bakPath = backupPath();
    Stored main = readStore(path_);
    Stored bak = readStore(bakPath);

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

    // Bring both files up to what memory holds: this also creates a missing file.
    if (!mainCurrent || !bakCurrent) save();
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
