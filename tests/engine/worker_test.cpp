// The background worker: inline it runs a task at once; threaded, in order, reporting done
// only after the task's writes; going away with work queued neither hangs nor runs it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/worker.h"

namespace {

using namespace std::chrono_literals;

bool waitDone(const engine::Worker::JobRef& job) {
    for (int i = 0; i < 2000 && !job->done(); ++i)
        std::this_thread::sleep_for(1ms);
    return job->done();
}

TEST(Worker, InlineRunsTheTaskInsideRun) {
    engine::Worker w;
    w.setInline(true);
    int x = 0;
    auto job = w.run([&](engine::StopToken) { x = 7; });
    EXPECT_TRUE(job->done());
    EXPECT_EQ(x, 7);
    EXPECT_EQ(w.pending(), 0);
}

TEST(Worker, ThreadedRunsInOrderAndPublishesTheResults) {
    engine::Worker w;
    auto out = std::make_shared<std::vector<int>>();
    std::vector<engine::Worker::JobRef> jobs;
    for (int i = 0; i < 5; ++i)
        jobs.push_back(w.run([out, i](engine::StopToken) {
            std::this_thread::sleep_for(2ms);
            out->push_back(i);
        }));
    ASSERT_TRUE(waitDone(jobs.back()));
    for (auto& j : jobs)
        EXPECT_TRUE(j->done());
    EXPECT_EQ(*out, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(w.pending(), 0);
}

TEST(Worker, GoingAwayAsksTheRunningTaskToStopAndDropsTheQueue) {
    std::atomic<int> ran{0};
    std::atomic<bool> started{false};
    engine::Worker::JobRef first, second;
    {
        engine::Worker w;
        first = w.run([&](engine::StopToken st) {
            started = true;
            while (!st.stop_requested())
                std::this_thread::sleep_for(1ms);
            ++ran;
        });
        second = w.run([&](engine::StopToken) { ran += 10; });
        while (!started)
            std::this_thread::sleep_for(1ms);
    }  // joins here
    EXPECT_EQ(ran.load(), 1);
    EXPECT_FALSE(first->done());  // stopped early: no result to read
    EXPECT_FALSE(second->done());
}

}  // namespace
