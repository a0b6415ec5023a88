#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "engine/prefs/prefs.h"
#include "prefs_temp_dir.h"

namespace {

constexpr std::array<const char*, 4> kKeys = {"GDPR", "SOUNDUNLOCKED0", "SOUNDUNLOCKED1",
                                              "vivo_gamecenter_day"};
using State = std::array<int, kKeys.size()>;

// The child's writes, in order: write i sets key i % 4 to first + i / 4.
State afterWrites(State s, int first, int count) {
    for (int i = 0; i < count; ++i)
        s[i % kKeys.size()] = first + i / static_cast<int>(kKeys.size());
    return s;
}

std::string show(const State& s) {
    std::string out;
    for (int v : s)
        out += std::to_string(v) + " ";
    return out;
}

// Runs in the forked child until it is killed: rewrites every key, round after round, and
// acknowledges each change on the pipe after SetInt has returned: once it is on disk
// (`durable`), or at once, leaving the writer to coalesce what comes while it writes.
[[noreturn]] void rewriteForever(const std::string& path, int first, int ackFd, bool durable) {
    engine::Prefs prefs(path);
    char ready = prefs.faults().empty() && prefs.writesToFile() ? 'r' : 'f';
    if (::write(ackFd, &ready, 1) != 1) ::_exit(3);
    for (int value = first;; ++value) {
        for (const char* key : kKeys) {
            prefs.SetInt(key, value);
            if (durable) prefs.flush();
            char ack = prefs.faults().empty() ? 'a' : 'f';
            if (::write(ackFd, &ack, 1) != 1) ::_exit(3);
        }
    }
}

// Seconds per durable write on this disk now, from a few writes of the same store.
double measureWriteSeconds(const std::string& path) {
    using Clock = std::chrono::steady_clock;
    engine::Prefs p(path);
    const int kWrites = 8;
    const auto start = Clock::now();
    for (int i = 0; i < kWrites; ++i) {
        p.SetInt(kKeys[0], i + 1);
        p.flush();
    }
    p.SetInt(kKeys[0], 0);
    p.flush();
    return std::chrono::duration<double>(Clock::now() - start).count() / (kWrites + 1);
}

}  // namespace

class PrefsKill : public PrefsTempDir {};

// A writer killed at random moments: after each kill a fresh reader finds the whole store as
// it was at some moment of the writer's life, never a lost or mixed up key, and never a
// damaged file. With each change flushed, that moment is the last acknowledged change or the
// one in flight; with changes coalesced, any state the writer's memory went through.
//
// The kill moments are drawn in units of the write time measured on this disk at this moment,
// and follow it as the run goes, so that the test kills as many writers in the middle of their
// writing on a slow, busy disk as on a fast one.
TEST_F(PrefsKill, StoreSurvivesAKillAtAnyMoment) {
    using Clock = std::chrono::steady_clock;
    struct Mode {
        const char* name;
        bool durable;
    };
    const Mode modes[] = {{"each change flushed", true}, {"changes coalesced", false}};
    const std::string path = file("prefs.txt");
    {
        engine::Prefs seed(path);
        for (const char* key : kKeys)
            seed.SetInt(key, 0);
    }
    const double measured = measureWriteSeconds(path);
    std::mt19937 rng(0x51ee);

    // What the file holds, carried from one mode to the next: a writer killed before its first
    // write in the second mode leaves the first mode's last state.
    State known{};
    int first = 1;
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        const int kKills = 200;
        double writeSeconds = measured;
        double liveSeconds = 0;
        long acked = 0;
        int livesWithWrites = 0, inFlightLanded = 0, kills = 0;
        const auto start = Clock::now();

        while (kills < kKills) {
            int fds[2];
            ASSERT_EQ(::pipe(fds), 0);
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(fds[0]);
                rewriteForever(path, first, fds[1], mode.durable);
            }
            ::close(fds[1]);
            char ready = 0;
            ASSERT_EQ(::read(fds[0], &ready, 1), 1);
            ASSERT_EQ(ready, 'r') << "the writer found faults on loading, kill " << kills;

            // Up to four writes' time: about three lives in four see a write finish, and every
            // phase of a write (temporary file, fsync, rename, backup) is hit.
            const auto liveStart = Clock::now();
            std::uniform_real_distribution<double> delay(0.0, 4 * writeSeconds);
            std::this_thread::sleep_for(std::chrono::duration<double>(delay(rng)));
            ASSERT_EQ(::kill(pid, SIGKILL), 0);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            liveSeconds += std::chrono::duration<double>(Clock::now() - liveStart).count();
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

            int done = 0;
            char buf[4096];
            for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) {
                for (ssize_t i = 0; i < n; ++i)
                    ASSERT_EQ(buf[i], 'a') << "a write failed, kill " << kills;
                done += static_cast<int>(n);
            }
            ::close(fds[0]);

            engine::Prefs reader(path);
            ASSERT_TRUE(reader.faults().empty()) << reader.faults().front() << ", kill " << kills;
            State found{};
            for (size_t k = 0; k < kKeys.size(); ++k) {
                ASSERT_TRUE(reader.HasKey(kKeys[k])) << kKeys[k] << " lost, kill " << kills;
                found[k] = reader.GetInt(kKeys[k]);
            }
            // The states the file may hold: after `lowest` to `done + 1` of the life's changes.
            const int lowest = mode.durable ? done : 0;
            int landed = -1;
            for (int j = done + 1; j >= lowest && landed < 0; --j)
                if (found == afterWrites(known, first, j)) landed = j;
            ASSERT_GE(landed, 0) << "kill " << kills << " after " << done << " changes: found "
                                 << show(found) << "expected "
                                 << show(afterWrites(known, first, done))
                                 << (mode.durable ? "or the next" : "or an earlier state");

            livesWithWrites += done > 0;
            inFlightLanded += landed == done + 1;
            known = found;
            first += done / static_cast<int>(kKeys.size()) + 2;  // every later value is new
            if (mode.durable) {
                acked += done;
                if (acked > 0) writeSeconds = liveSeconds / static_cast<double>(acked);
            }
            ++kills;
            // A slow disk shortens the run rather than stretching it past the suite's patience.
            if (kills >= 60 && Clock::now() - start > std::chrono::seconds(8)) break;
        }
        // Guard against a run that never killed a writer mid-way and so proved nothing.
        EXPECT_GT(livesWithWrites, kills / 2);
        std::printf(
            "%s: %d kills, %d after some changes, %d with the write in flight landed, "
            "%.2f ms per write (%.2f measured first)\n",
            mode.name, kills, livesWithWrites, inFlightLanded, writeSeconds * 1000,
            measured * 1000);
    }
}
