#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "engine/prefs/durable_file.h"
#include "engine/prefs/prefs.h"
#include "engine/prefs/prefs_format.h"
#include "engine/scene/engine.h"
#include "prefs_temp_dir.h"

using engine::Prefs;

namespace {

bool anyLineHas(const std::vector<std::string>& lines, std::string_view part) {
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

std::string allLines(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines)
        s += l + "\n";
    return s;
}

// The store as a fresh reader sees the file, bypassing Prefs' own recovery.
engine::prefs_format::ParseResult onDisk(const std::string& path) {
    return engine::prefs_format::parse(readAll(path));
}

struct TraceRecorder : engine::TraceSink {
    std::vector<std::pair<std::string, int>> prefs;
    void pref(std::string_view key, int value) override { prefs.emplace_back(key, value); }
};

}  // namespace

class PrefsStore : public PrefsTempDir {
  protected:
    std::string path() const { return file("prefs.txt"); }

    // A store holding a=1, b=2 on disk (main and backup).
    void writeGoodStore() {
        Prefs p(path());
        p.SetInt("a", 1);
        p.SetInt("b", 2);
        ASSERT_TRUE(p.faults().empty()) << allLines(p.faults());
    }
};

TEST_F(PrefsStore, ValuesSurviveReopening) {
    const std::pair<std::string, int> entries[] = {
        {"GDPR", 1}, {"SOUNDUNLOCKED3", 1},     {"vivo_gamecenter_day", 31},
        {"zero", 0}, {"min", INT_MIN},          {"max", INT_MAX},
        {"", 5},     {"a \"quoted\"\nkey", -7},
    };
    {
        Prefs p(path());
        for (const auto& [k, v] : entries)
            p.SetInt(k, v);
        p.SetInt("gone", 9);
        p.DeleteKey("gone");
        p.SetInt("GDPR", 1);  // rewriting the same value changes nothing
    }
    Prefs again(path());
    EXPECT_TRUE(again.faults().empty()) << allLines(again.faults());
    for (const auto& [k, v] : entries) {
        EXPECT_TRUE(again.HasKey(k)) << k;  // a stored 0 is a key, unlike a missing one
        EXPECT_EQ(again.GetInt(k, 123), v) << k;
    }
    EXPECT_FALSE(again.HasKey("gone"));
    EXPECT_EQ(again.GetInt("gone"), 0);
    EXPECT_EQ(again.GetInt("gone", -4), -4);
    // The backup holds the same store.
    EXPECT_EQ(readAll(again.backupPath()), readAll(path()));
}

TEST_F(PrefsStore, MissingFileAndFoldersAreCreatedEmpty) {
    std::string nested = file("a/b/c/prefs.txt");
    Prefs p(nested);
    EXPECT_TRUE(p.faults().empty()) << allLines(p.faults());
    EXPECT_TRUE(p.writesToFile());
    EXPECT_EQ(p.GetInt("GDPR"), 0);
    EXPECT_FALSE(p.HasKey("GDPR"));
    auto disk = onDisk(nested);
    EXPECT_TRUE(disk.ok) << disk.error;
    EXPECT_TRUE(disk.values.empty());
}

// Each way the main file can be damaged: the keys come back from the backup, the damaged bytes
// are kept aside exactly, the fault is logged, and the main file is good again.
TEST_F(PrefsStore, DamagedFileFallsBackToTheBackupAndIsKeptAside) {
    struct Damage {
        const char* name;
        std::string (*apply)(std::string good);
    };
    const Damage damages[] = {
        {"torn in half", [](std::string g) { return g.substr(0, g.size() / 2); }},
        {"empty", [](std::string) { return std::string(); }},
        {"value edited", [](std::string g) { return g.replace(g.find("=2"), 2, "=9"); }},
        {"a key dropped", [](std::string g) { return g.erase(g.find("\"a\""), 6); }},
        {"binary junk", [](std::string) { return std::string("\0\xff\x13junk", 7); }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        writeGoodStore();
        const std::string damaged = d.apply(readAll(path()));
        writeAll(path(), damaged);

        engine::Engine e;
        e.setPrefs(std::make_unique<Prefs>(path()));
        Prefs& p = e.prefs();
        EXPECT_EQ(p.GetInt("a"), 1);
        EXPECT_EQ(p.GetInt("b"), 2);
        const auto& log = e.log().history();
        EXPECT_TRUE(anyLineHas(log, path() + " is damaged")) << allLines(log);
        EXPECT_TRUE(anyLineHas(log, "restored 2 keys from " + p.backupPath())) << allLines(log);
        EXPECT_EQ(readAll(path() + ".corrupt"), damaged);
        auto disk = onDisk(path());
        EXPECT_TRUE(disk.ok) << disk.error;
        EXPECT_EQ(disk.values.size(), 2u);

        std::filesystem::remove(path() + ".corrupt");
    }
}

TEST_F(PrefsStore, MissingMainFileIsRestoredFromTheBackup) {
    writeGoodStore();
    std::filesystem::remove(path());
    Prefs p(path());
    EXPECT_EQ(p.GetInt("b"), 2);
    EXPECT_TRUE(anyLineHas(p.faults(), "was missing; restored 2 keys")) << allLines(p.faults());
    EXPECT_TRUE(onDisk(path()).ok);
}

TEST_F(PrefsStore, StaleBackupIsBroughtUpToDate) {
    // A kill between replacing the main file and the backup leaves the backup one write behind.
    writeGoodStore();
    const std::string older = readAll(path());
    Prefs(path()).SetInt("c", 3);
    writeAll(file("prefs.txt.bak"), older);

    Prefs p(path());
    EXPECT_TRUE(p.faults().empty()) << allLines(p.faults());
    EXPECT_EQ(p.GetInt("c"), 3);
    EXPECT_EQ(readAll(p.backupPath()), readAll(path()));
}

TEST_F(PrefsStore, DamagedFileWithoutAGoodCopyIsKeptAsideNotLost) {
    const std::optional<std::string> backups[] = {std::nullopt, std::string("also \x01 broken")};
    for (const auto& backup : backups) {
        SCOPED_TRACE(backup ? "damaged backup" : "no backup");
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directory(dir_);
        writeAll(path(), "slimetoys-prefs 1\n\"GDPR\"=1\n");  // torn before its checksum
        if (backup) writeAll(file("prefs.txt.bak"), *backup);

        engine::Engine e;
        e.setPrefs(std::make_unique<Prefs>(path()));
        Prefs& p = e.prefs();
        EXPECT_FALSE(p.HasKey("GDPR"));
        EXPECT_TRUE(anyLineHas(e.log().history(), "no good copy")) << allLines(p.faults());
        EXPECT_EQ(readAll(path() + ".corrupt"), "slimetoys-prefs 1\n\"GDPR\"=1\n");
        if (backup) {
            EXPECT_EQ(readAll(file("prefs.txt.bak.corrupt")), *backup);
        }

        // The game goes on writing; the kept copies stay untouched.
        p.SetInt("GDPR", 1);
        p.flush();
        EXPECT_EQ(onDisk(path()).values.at("GDPR"), 1);
        EXPECT_EQ(readAll(path() + ".corrupt"), "slimetoys-prefs 1\n\"GDPR\"=1\n");
    }
}

TEST_F(PrefsStore, EachDamagedCopyGetsItsOwnName) {
    for (const char* bytes : {"first", "second", "third"}) {
        writeAll(path(), bytes);
        Prefs p(path());
    }
    EXPECT_EQ(readAll(path() + ".corrupt"), "first");
    EXPECT_EQ(readAll(path() + ".corrupt.2"), "second");
    EXPECT_EQ(readAll(path() + ".corrupt.3"), "third");
}

TEST_F(PrefsStore, UnreadableFileIsNeverOverwritten) {
    // A folder where the file should be: unreadable even for root, who ignores permissions.
    writeGoodStore();
    std::filesystem::remove(path());
    std::filesystem::create_directory(path());

    Prefs p(path());
    EXPECT_FALSE(p.writesToFile());
    EXPECT_TRUE(anyLineHas(p.faults(), "cannot read " + path())) << allLines(p.faults());
    EXPECT_TRUE(anyLineHas(p.faults(), "changes stay in memory only"));
    EXPECT_EQ(p.GetInt("a"), 1);  // what the backup holds is still used
    const std::string backupBefore = readAll(p.backupPath());
    p.SetInt("a", 5);
    EXPECT_EQ(p.GetInt("a"), 5);
    EXPECT_TRUE(std::filesystem::is_directory(path()));
    EXPECT_EQ(readAll(p.backupPath()), backupBefore);
}

TEST_F(PrefsStore, FailedWriteIsLoggedKeptInMemoryAndRetried) {
    // The store's folder cannot be made while a plain file has its name.
    std::string blocked = file("blocker/prefs.txt");
    writeAll(file("blocker"), "x");
    engine::Engine e;
    e.setPrefs(std::make_unique<Prefs>(blocked));
    Prefs& p = e.prefs();
    size_t before = e.log().history().size();

    p.SetInt("GDPR", 1);
    EXPECT_EQ(p.GetInt("GDPR"), 1);
    ASSERT_GT(e.log().history().size(), before);
    EXPECT_TRUE(anyLineHas(e.log().history(), "cannot make folder " + file("blocker")))
        << allLines(e.log().history());
    EXPECT_TRUE(anyLineHas(e.log().history(), "the change is kept in memory"));

    // Once the folder can be made, even an unchanged value reaches the file.
    std::filesystem::remove(file("blocker"));
    p.SetInt("GDPR", 1);
    p.flush();
    auto disk = onDisk(blocked);
    ASSERT_TRUE(disk.ok) << disk.error;
    EXPECT_EQ(disk.values.at("GDPR"), 1);
}

TEST_F(PrefsStore, EveryWriteIsTracedAndLoadFaultsAreLoggedOnce) {
    writeAll(path(), "junk");
    auto prefs = std::make_unique<Prefs>(path());
    ASSERT_EQ(prefs->faults().size(), 2u);  // damaged + no good copy

    TraceRecorder trace;  // outlives the engine that points at it
    engine::Engine e;
    e.setTrace(&trace);
    e.setPrefs(std::move(prefs));
    e.prefs().setEngine(&e);  // attaching again must not repeat the lines
    EXPECT_EQ(e.log().history().size(), 2u) << allLines(e.log().history());

    e.prefs().SetInt("GDPR", 1);
    e.prefs().SetInt("GDPR", 1);
    e.prefs().SetInt("SOUNDUNLOCKED0", 1);
    e.prefs().DeleteKey("SOUNDUNLOCKED0");
    const std::vector<std::pair<std::string, int>> expected = {
        {"GDPR", 1}, {"GDPR", 1}, {"SOUNDUNLOCKED0", 1}};
    EXPECT_EQ(trace.prefs, expected);
}

TEST_F(PrefsStore, InMemoryStoreTouchesNoFile) {
    Prefs p;
    p.SetInt("a", 1);
    EXPECT_EQ(p.GetInt("a"), 1);
    EXPECT_FALSE(p.writesToFile());
    EXPECT_TRUE(p.faults().empty());
}

TEST(PrefsDefaultPath, FollowsTheUsersDataFolder) {
    struct Case {
        const char* xdg;  // nullptr: unset
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/data/xdg", "/home/u", "/data/xdg/slimetoys/prefs.txt"},
        {"/data/xdg/", "/home/u", "/data/xdg/slimetoys/prefs.txt"},
        {nullptr, "/home/u", "/home/u/.local/share/slimetoys/prefs.txt"},
        {"", "/home/u", "/home/u/.local/share/slimetoys/prefs.txt"},
        {"relative/xdg", "/home/u", "/home/u/.local/share/slimetoys/prefs.txt"},  // invalid
        {nullptr, "/home/u/", "/home/u/.local/share/slimetoys/prefs.txt"},
    };
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v)
            ::setenv(name, v->c_str(), 1);
        else
            ::unsetenv(name);
    };
    const auto xdgBefore = saved("XDG_DATA_HOME"), homeBefore = saved("HOME");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        restore("XDG_DATA_HOME", c.xdg ? std::optional<std::string>(c.xdg) : std::nullopt);
        ::setenv("HOME", c.home, 1);
        EXPECT_EQ(Prefs::defaultPath(), c.expected);
    }
    // Without $HOME the account's home folder is used.
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    std::string fallback = Prefs::defaultPath();
    EXPECT_TRUE(fallback.empty() || fallback.ends_with("/.local/share/slimetoys/prefs.txt"))
        << fallback;
    restore("XDG_DATA_HOME", xdgBefore);
    restore("HOME", homeBefore);
}

// ------------------------------------------------------------ off the game thread

namespace {

// A disk that takes as long as the test says: each file write waits until the gate opens.
struct SlowDisk {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    bool timedOut = false;  // a write waited so long that it was let through
    int filesStarted = 0;

    Prefs::FileWriter writer() {
        return [this](const std::string& path, std::string_view bytes) {
            {
                std::unique_lock lk(m);
                ++filesStarted;
                cv.notify_all();
                if (!cv.wait_for(lk, std::chrono::seconds(10), [&] { return open; }))
                    timedOut = true;
            }
            return engine::durable::replaceFile(path, bytes);
        };
    }
    bool waitForStart(int files) {
        std::unique_lock lk(m);
        return cv.wait_for(lk, std::chrono::seconds(10), [&] { return filesStarted >= files; });
    }
    void release() {
        std::lock_guard lk(m);
        open = true;
        cv.notify_all();
    }
};

// Writes a preference from its Update, as the game's components do.
struct PrefSetter : engine::Behaviour<PrefSetter> {
    static constexpr const char* kTypeName = "PrefSetter";
    int next = 1;
    void Update() override { engine().prefs().SetInt("SOUNDUNLOCKED0", next++); }
};

}  // namespace

TEST_F(PrefsStore, FramesDoNotWaitForASlowWriteAndChangesMeanwhileAreCoalesced) {
    writeGoodStore();
    SlowDisk disk;
    {
        engine::Engine e;
        e.setPrefs(std::make_unique<Prefs>(path(), disk.writer()));
        auto* setter = e.CreateObject("Setter").AddComponent<PrefSetter>();
        e.tick(1.0f / 60.0f);  // sets 1; its write starts and hangs on the disk
        ASSERT_TRUE(disk.waitForStart(1));
        for (int i = 0; i < 5; ++i)
            e.tick(1.0f / 60.0f);  // sets 2..6 while the first write is held
        // Had a frame waited for the disk, the gate would have timed out by now.
        EXPECT_FALSE(disk.timedOut);
        EXPECT_EQ(e.prefs().GetInt("SOUNDUNLOCKED0"), 6);  // memory has it at once
        EXPECT_FALSE(onDisk(path()).values.contains("SOUNDUNLOCKED0"));
        EXPECT_EQ(setter->next, 7);

        disk.release();
        e.prefs().flush();
        auto stored = onDisk(path());
        ASSERT_TRUE(stored.ok) << stored.error;
        EXPECT_EQ(stored.values.at("SOUNDUNLOCKED0"), 6);
        EXPECT_EQ(stored.values.at("a"), 1);
        // The first write, then one for everything that came while it ran.
        EXPECT_EQ(e.prefs().writesStarted(), 2u);
        EXPECT_EQ(readAll(e.prefs().backupPath()), readAll(path()));
        e.tick(1.0f / 60.0f);  // sets 7, left to the shutdown
    }
    EXPECT_FALSE(disk.timedOut);
    EXPECT_EQ(onDisk(path()).values.at("SOUNDUNLOCKED0"), 7);  // flushed on shutdown
}

TEST_F(PrefsStore, FailedBackgroundWriteIsLoggedAtTheNextFrameAndRetried) {
    bool failing = true;
    std::mutex m;
    auto writer = [&](const std::string& p, std::string_view bytes) -> std::optional<std::string> {
        std::lock_guard lk(m);
        if (failing) return "cannot write " + p + ".tmp: No space left on device";
        return engine::durable::replaceFile(p, bytes);
    };
    writeGoodStore();
    engine::Engine e;
    e.setPrefs(std::make_unique<Prefs>(path(), writer));
    e.prefs().SetInt("GDPR", 1);
    while (e.prefs().writesStarted() < 1)
        std::this_thread::yield();
    e.prefs().flush();  // the write has failed by now; the next frame would log it too
    EXPECT_TRUE(
        anyLineHas(e.log().history(), "No space left on device; the change is kept in memory"))
        << allLines(e.log().history());
    EXPECT_EQ(e.prefs().GetInt("GDPR"), 1);
    {
        std::lock_guard lk(m);
        failing = false;
    }
    e.prefs().SetInt("GDPR", 1);  // unchanged, but memory is ahead of the file
    e.prefs().flush();
    EXPECT_EQ(onDisk(path()).values.at("GDPR"), 1);
}

// ------------------------------------------------------------ what stands at the store's path

namespace {

// Runs `open` on a thread of its own; if it has not returned after a few seconds, something
// (a FIFO's open) is waiting, and the watchdog opens the FIFO's other end to let it go.
bool returnsWithoutWaiting(const std::function<void()>& open, const std::string& fifo) {
    std::atomic<bool> done = false;
    std::thread t([&] {
        open();
        done = true;
    });
    bool waited = false;
    for (int i = 0; i < 500 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done) {
        waited = true;
        while (!done) {
            int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    t.join();
    return !waited;
}

}  // namespace

// A FIFO (or another non-regular file) where a store file belongs: the game starts at once,
// says why in the log, and plays on in memory; nothing is written through or over it.
TEST_F(PrefsStore, FifoAtTheStorePathNeitherBlocksNorIsWrittenThrough) {
    struct Case {
        const char* name;
        const char* fifo;     // which of the store's names is a FIFO
        bool writesToFile;    // whether the store can still be written
        const char* logLine;  // what the log says (empty: nothing)
    };
    const Case cases[] = {
        {"the store", "prefs.txt", false,
         "prefs.txt: not a regular file; changes stay in memory only"},
        {"its backup", "prefs.txt.bak", false,
         "prefs.txt.bak: not a regular file; changes stay in memory only"},
        {"its temporary file", "prefs.txt.tmp", true, ""},
        {"its lock file", "prefs.txt.lock", true,
         "prefs.txt.lock: not a regular file; the change is kept in memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directory(dir_);
        writeGoodStore();
        const std::string fifo = file(c.fifo);
        std::filesystem::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);

        std::unique_ptr<Prefs> p;
        EXPECT_TRUE(returnsWithoutWaiting([&] { p = std::make_unique<Prefs>(path()); }, fifo));
        bool wrote = returnsWithoutWaiting(
            [&] {
                p->SetInt("b", 7);
                p->flush();
            },
            fifo);
        EXPECT_TRUE(wrote);
        EXPECT_EQ(p->GetInt("a"), 1);
        EXPECT_EQ(p->GetInt("b"), 7);  // the game plays on with the change in memory
        EXPECT_EQ(p->writesToFile(), c.writesToFile);
        if (*c.logLine)
            EXPECT_TRUE(anyLineHas(p->faults(), c.logLine)) << allLines(p->faults());
        else
            EXPECT_TRUE(p->faults().empty()) << allLines(p->faults());
        const bool stillFifo = std::filesystem::is_fifo(fifo);
        EXPECT_EQ(stillFifo, std::string(c.fifo) != "prefs.txt.tmp");
        if (std::string(c.fifo) == "prefs.txt.tmp") {
            EXPECT_EQ(onDisk(path()).values.at("b"), 7);
        }
        p.reset();
    }
}

// Two games on one store: the first keeps writing; the second reads what the first has
// written, says so, and keeps its own changes in memory, so it can neither replace the first
// one's acknowledged changes nor leave the file empty or torn.
TEST_F(PrefsStore, SecondGameOnTheSameStoreReadsButNeverWrites) {
    writeGoodStore();
    auto checkSecond = [&](Prefs& second) {
        EXPECT_FALSE(second.writesToFile());
        EXPECT_TRUE(anyLineHas(second.faults(),
                               path() + " is in use by another running copy of the game; changes "
                                        "stay in memory only"))
            << allLines(second.faults());
        EXPECT_EQ(second.GetInt("a"), 10);  // what the first one had written
        second.SetInt("a", 99);
        second.SetInt("z", 1);
        second.flush();
        EXPECT_EQ(second.GetInt("a"), 99);
    };

    {
        SCOPED_TRACE("in this process");
        Prefs first(path());
        first.SetInt("a", 10);
        first.flush();
        {
            Prefs second(path());
            checkSecond(second);
        }
        first.SetInt("b", 20);
        first.flush();
        EXPECT_TRUE(first.faults().empty()) << allLines(first.faults());
        auto disk = onDisk(path());
        ASSERT_TRUE(disk.ok) << disk.error;
        EXPECT_EQ(disk.values, (engine::prefs_format::Values{{"a", 10}, {"b", 20}}));
    }
    {
        SCOPED_TRACE("in another process");
        int toChild[2], fromChild[2];
        ASSERT_EQ(::pipe(toChild), 0);
        ASSERT_EQ(::pipe(fromChild), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The first game: writes, says so, waits, writes again.
            Prefs first(path());
            first.SetInt("a", 10);
            first.SetInt("b", 30);
            first.flush();
            char c = first.faults().empty() ? 'w' : 'f';
            if (::write(fromChild[1], &c, 1) != 1 || ::read(toChild[0], &c, 1) != 1) ::_exit(3);
            first.SetInt("c", 40);
            first.flush();
            ::_exit(first.faults().empty() ? 0 : 4);
        }
        char c = 0;
        ASSERT_EQ(::read(fromChild[0], &c, 1), 1);
        ASSERT_EQ(c, 'w');
        {
            Prefs second(path());
            checkSecond(second);
            ASSERT_EQ(::write(toChild[1], "g", 1), 1);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            second.SetInt("a", 98);  // the first game has gone; this one still must not write
            second.flush();
        }
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
            ::close(fd);
        auto disk = onDisk(path());
        ASSERT_TRUE(disk.ok) << disk.error;
        EXPECT_EQ(disk.values, (engine::prefs_format::Values{{"a", 10}, {"b", 30}, {"c", 40}}));
        // Once nobody holds it, the store is writable again.
        Prefs third(path());
        EXPECT_TRUE(third.writesToFile());
        EXPECT_TRUE(third.faults().empty()) << allLines(third.faults());
    }
}
