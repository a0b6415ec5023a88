// The background worker: inline it runs a task at once; threaded, in order, reporting done
// only after the task's writes; going away with work queued neither hangs nor runs it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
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

// A quick task given while the long lane is busy (a loop being made, more queued) runs at once
// on its own lane, without waiting for any of them; each lane keeps its own order.
TEST(Worker, AQuickTaskWaitsBehindNoLongOne) {
    using Lane = engine::Worker::Lane;
    engine::Worker w;
    std::atomic<bool> release{false}, started{false};
    auto order = std::make_shared<std::vector<int>>();
    std::mutex orderMutex;
    auto note = [&, order](int i) {
        std::lock_guard lock(orderMutex);
        order->push_back(i);
    };
    auto blocked = w.run([&](engine::StopToken st) {
        started = true;
        while (!release && !st.stop_requested())
            std::this_thread::sleep_for(1ms);
        note(1);
    });
    auto queued = w.run([&](engine::StopToken) { note(2); });
    while (!started)
        std::this_thread::sleep_for(1ms);
    std::vector<engine::Worker::JobRef> quick;
    for (int i = 0; i < 3; ++i)
        quick.push_back(w.run([&, i](engine::StopToken) { note(10 + i); }, Lane::Quick));
    const auto input = std::vector<uint8_t>{1, 2, 3};
    w.tasks().add("reverse", [](std::span<const uint8_t> in) {
        return std::vector<uint8_t>(in.rbegin(), in.rend());
    });
    auto out = std::make_shared<std::vector<uint8_t>>();
    auto named = w.runNamed("reverse", input, out, Lane::Quick);
    ASSERT_TRUE(waitDone(named)) << "the quick lane waited for the long one";
    for (auto& j : quick)
        EXPECT_TRUE(j->done());
    EXPECT_EQ(*out, (std::vector<uint8_t>{3, 2, 1}));
    EXPECT_FALSE(blocked->done());
    EXPECT_FALSE(queued->done());
    EXPECT_EQ(w.pending(), 2);
    release = true;
    ASSERT_TRUE(waitDone(queued));
    EXPECT_EQ(*order, (std::vector<int>{10, 11, 12, 1, 2}));
    EXPECT_EQ(w.pending(), 0);
}

// Going away with both lanes busy stops both and hangs on neither.
TEST(Worker, GoingAwayStopsBothLanes) {
    std::atomic<int> stopped{0}, started{0};
    {
        engine::Worker w;
        for (auto lane : {engine::Worker::Lane::Long, engine::Worker::Lane::Quick})
            w.run(
                [&](engine::StopToken st) {
                    ++started;
                    while (!st.stop_requested())
                        std::this_thread::sleep_for(1ms);
                    ++stopped;
                },
                lane);
        while (started < 2)
            std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(stopped.load(), 2);
}

// Named tasks run from bytes to bytes, through the same paths as closures.
std::vector<uint8_t> reversed(std::span<const uint8_t> in) {
    return std::vector<uint8_t>(in.rbegin(), in.rend());
}

TEST(Worker, NamedTasksRunFromBytesToBytesInlineAndThreaded) {
    const std::vector<uint8_t> input = {1, 2, 3, 0, 255, 7};
    for (bool inlineMode : {true, false}) {
        SCOPED_TRACE(inlineMode ? "inline" : "threaded");
        engine::Worker w;
        w.setInline(inlineMode);
        w.tasks().add("reverse", reversed);
        w.tasks().add("empty", [](std::span<const uint8_t>) { return std::vector<uint8_t>{}; });
        auto out = std::make_shared<std::vector<uint8_t>>();
        auto none = std::make_shared<std::vector<uint8_t>>(3, 9);
        auto job = w.runNamed("reverse", input, out);
        auto nothing = w.runNamed("empty", {}, none);
        if (inlineMode) {
            EXPECT_TRUE(job->done());  // at once, inside runNamed
            EXPECT_TRUE(nothing->done());
        }
        ASSERT_TRUE(waitDone(nothing));
        ASSERT_TRUE(job->done());  // in order: the first is done before the second
        EXPECT_EQ(*out, (std::vector<uint8_t>{7, 255, 0, 3, 2, 1}));
        EXPECT_TRUE(none->empty());  // an empty output replaces what was there
        EXPECT_EQ(job->error(), "");
        EXPECT_EQ(w.pending(), 0);
    }
}

TEST(Worker, NamedTasksKeepFloatsBitForBit) {
    // The game's loops cross as bytes: the floats that come back are the floats that went in.
    const std::vector<float> samples = {0.0f, -0.0f, 1e-42f, -3.25f, 0.1f, 1e30f};
    std::vector<uint8_t> bytes(samples.size() * sizeof(float));
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    engine::Worker w;
    w.tasks().add("same", [](std::span<const uint8_t> in) {
        return std::vector<uint8_t>(in.begin(), in.end());
    });
    auto out = std::make_shared<std::vector<uint8_t>>();
    ASSERT_TRUE(waitDone(w.runNamed("same", bytes, out)));
    ASSERT_EQ(out->size(), bytes.size());
    EXPECT_EQ(std::memcmp(out->data(), samples.data(), bytes.size()), 0);
}

TEST(Worker, NamedTaskErrorsAreReportedNotThrown) {
    for (bool inlineMode : {true, false}) {
        SCOPED_TRACE(inlineMode ? "inline" : "threaded");
        engine::Worker w;
        w.setInline(inlineMode);
        w.tasks().add("throws", [](std::span<const uint8_t> in) -> std::vector<uint8_t> {
            throw std::invalid_argument("bad input of " + std::to_string(in.size()) + " bytes");
        });
        w.tasks().add("reverse", reversed);
        auto out = std::make_shared<std::vector<uint8_t>>(2, 5);
        // An unknown name: done at once, with the name in the error, the output untouched.
        auto unknown = w.runNamed("no_such_task", {1}, out);
        EXPECT_TRUE(unknown->done());
        EXPECT_EQ(unknown->error(), "no task named 'no_such_task'");
        EXPECT_EQ(*out, (std::vector<uint8_t>{5, 5}));
        // A task that throws: its job is done with the message, and the worker goes on.
        auto thrown = w.runNamed("throws", {1, 2, 3}, out);
        auto next = std::make_shared<std::vector<uint8_t>>();
        auto after = w.runNamed("reverse", {1, 2}, next);
        ASSERT_TRUE(waitDone(after));
        EXPECT_TRUE(thrown->done());
        EXPECT_EQ(thrown->error(), "bad input of 3 bytes");
        EXPECT_EQ(*next, (std::vector<uint8_t>{2, 1}));
        // No place for the output: an error, not a crash.
        auto nowhere = w.runNamed("reverse", {1}, nullptr);
        EXPECT_TRUE(nowhere->done());
        EXPECT_FALSE(nowhere->error().empty());
    }
}

// The wire form the page and its worker program speak.
TEST(NamedWire, AnswersRequestsAndRefusesBadOnes) {
    engine::NamedTasks tasks;
    tasks.add("reverse", reversed);
    auto request = [](uint32_t id, const std::string& name, std::vector<uint8_t> input) {
        std::vector<uint8_t> r;
        engine::named_wire::putU32(r, id);
        r.insert(r.end(), name.begin(), name.end());
        r.push_back(0);
        r.insert(r.end(), input.begin(), input.end());
        return r;
    };
    auto ok = engine::named_wire::answer(tasks, request(0x01020304u, "reverse", {4, 5, 6}));
    EXPECT_EQ(ok, (std::vector<uint8_t>{4, 3, 2, 1, 0, 6, 5, 4}));
    auto unknown = engine::named_wire::answer(tasks, request(9, "missing", {}));
    ASSERT_GE(unknown.size(), 5u);
    EXPECT_EQ(engine::named_wire::getU32(unknown), 9u);
    EXPECT_EQ(unknown[4], 1);
    EXPECT_EQ(std::string(unknown.begin() + 5, unknown.end()), "no task named 'missing'");
    // No zero byte after the name, or too short for a call number: malformed, not a crash.
    const std::vector<std::vector<uint8_t>> malformed = {{}, {1, 2}, {1, 0, 0, 0, 'r', 'e'}};
    for (const auto& bad : malformed) {
        auto a = engine::named_wire::answer(tasks, bad);
        ASSERT_GE(a.size(), 5u);
        EXPECT_EQ(a[4], 1);
        EXPECT_EQ(std::string(a.begin() + 5, a.end()), "malformed request");
    }
}

}  // namespace
