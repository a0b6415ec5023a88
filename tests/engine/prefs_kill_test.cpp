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
// acknowledges each write on the pipe only after SetInt has returned.
[[noreturn]] void rewriteForever(const std::string& path, int first, int ackFd) {
    engine::Prefs prefs(path);
    char ready = prefs.faults().empty() && prefs.writesToFile() ? 'r' : 'f';
    if (::write(ackFd, &ready, 1) != 1) ::_exit(3);
    for (int value = first;; ++value) {
        for (const char* key : kKeys) {
            prefs.SetInt(key, value);
            char ack = prefs.faults().empty() ? 'a' : 'f';
            if (::write(ackFd, &ack, 1) != 1) ::_exit(3);
        }
    }
}

}  // namespace

class PrefsKill : public PrefsTempDir {};

// A writer killed at random moments: after each kill a fresh reader finds the whole store as
// it was after the last acknowledged write or after the one in flight, never a lost or mixed
// up key, and never a damaged file.
TEST_F(PrefsKill, StoreSurvivesAKillAtAnyMoment) {
    using Clock = std::chrono::steady_clock;
    const std::string path = file("prefs.txt");
    const int kKills = 400;
    std::mt19937 rng(0x51ee);

    State known{};
    {
        engine::Prefs seed(path);
        for (const char* key : kKeys)
            seed.SetInt(key, 0);
    }
    int first = 1;
    // Kill delays scale with the measured time of one write, so that most kills land in the
    // middle of the writing whatever the disk's fsync costs.
    double writeSeconds = 0.002;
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
            rewriteForever(path, first, fds[1]);
        }
        ::close(fds[1]);
        char ready = 0;
        ASSERT_EQ(::read(fds[0], &ready, 1), 1);
        ASSERT_EQ(ready, 'r') << "the writer found faults on loading, kill " << kills;

        const auto liveStart = Clock::now();
        std::uniform_real_distribution<double> delay(0.0, std::min(0.02, 6 * writeSeconds));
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

        const State old = afterWrites(known, first, done);
        const State next = afterWrites(known, first, done + 1);
        engine::Prefs reader(path);
        ASSERT_TRUE(reader.faults().empty()) << reader.faults().front() << ", kill " << kills;
        State found{};
        for (size_t k = 0; k < kKeys.size(); ++k) {
            ASSERT_TRUE(reader.HasKey(kKeys[k])) << kKeys[k] << " lost, kill " << kills;
            found[k] = reader.GetInt(kKeys[k]);
        }
        ASSERT_TRUE(found == old || found == next)
            << "kill " << kills << " after " << done << " writes: found " << show(found)
            << "expected " << show(old) << "or " << show(next);

        livesWithWrites += done > 0;
        inFlightLanded += found == next;
        known = found;
        first += done / static_cast<int>(kKeys.size()) + 2;  // every later value is new
        acked += done;
        if (acked > 0) writeSeconds = liveSeconds / static_cast<double>(acked);
        ++kills;
        // A slow disk shortens the run rather than stretching it past the suite's patience.
        if (kills >= 100 && Clock::now() - start > std::chrono::seconds(15)) break;
    }
    // Guard against a run that never killed a writer mid-way and so proved nothing.
    EXPECT_GT(livesWithWrites, kills / 2);
    std::printf(
        "%d kills, %d after some writes, %d with the write in flight landed, "
        "%.2f ms per write\n",
        kills, livesWithWrites, inFlightLanded, writeSeconds * 1000);
}
