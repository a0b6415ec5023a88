#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#if !defined(__EMSCRIPTEN__)
#include <stop_token>
#include <thread>
#endif

namespace engine {

#if defined(__EMSCRIPTEN__)
// The browser build runs on the page's one thread: nothing ever asks a task to stop.
class StopToken {
  public:
    bool stop_requested() const noexcept { return false; }
};
#else
using StopToken = std::stop_token;
#endif

// One background thread for work that must not hold up a frame (sounds made at run time). The
// game never waits for it: a task writes into state it shares with its owner, and the owner
// checks Job::done() on the main thread between frames (in an Update) before reading it.
// Tasks run one at a time in the order given, and touch nothing of the scene.
//
// Inline, a task runs at once inside run(): the headless runner uses this so that a run gives
// the same frames and the same sound whatever the machine's load. The thread is only started
// by the first task that needs it.
//
// In the browser there is no second thread: tasks wait in the queue and the engine runs one
// of them between frames (step()), so that a long list of tasks costs a frame each instead of
// one long hitch.
class Worker {
  public:
    class Job {
      public:
        bool done() const { return done_.load(std::memory_order_acquire); }

      private:
        friend class Worker;
        std::atomic<bool> done_{false};
    };
    using JobRef = std::shared_ptr<const Job>;
    // A task may look at the token between steps: it is set when the engine goes away, and a
    // task that sees it may stop early (its job then never reports done).
    using Task = std::function<void(StopToken)>;

    Worker() = default;
    // Stops the thread: the running task is asked to stop and awaited; queued tasks are dropped.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void setInline(bool on) { inline_ = on; }
    bool isInline() const { return inline_; }
    JobRef run(Task task);
    // Tasks given and not yet finished (for tests and the frame benchmark).
    int pending() const;
    // Runs the oldest queued task on the calling thread where the build has no worker thread
    // (the engine calls it once a frame); elsewhere the thread does the work and this does
    // nothing.
    void step();

  private:
    struct Entry {
        Task task;
        std::shared_ptr<Job> job;
    };
    bool inline_ = false;
    mutable std::mutex mutex_;
    std::deque<Entry> queue_;
    int running_ = 0;
#if !defined(__EMSCRIPTEN__)
    void loop(std::stop_token stop);
    std::condition_variable_any wake_;
    std::jthread thread_;  // last: stopped and joined before the queue goes
#endif
};

}  // namespace engine
