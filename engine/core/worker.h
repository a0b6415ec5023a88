#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace engine {

// One background thread for work that must not hold up a frame (sounds made at run time). The
// game never waits for it: a task writes into state it shares with its owner, and the owner
// checks Job::done() on the main thread between frames (in an Update) before reading it.
// Tasks run one at a time in the order given, and touch nothing of the scene.
//
// Inline, a task runs at once inside run(): the headless runner uses this so that a run gives
// the same frames and the same sound whatever the machine's load. The thread is only started
// by the first task that needs it.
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
    using Task = std::function<void(std::stop_token)>;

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

  private:
    struct Entry {
        Task task;
        std::shared_ptr<Job> job;
    };
    void loop(std::stop_token stop);

    bool inline_ = false;
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Entry> queue_;
    int running_ = 0;
    std::jthread thread_;  // last: stopped and joined before the queue goes
};

}  // namespace engine
