#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/named_task_table.h"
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

// Background threads for work that must not hold up a frame (sounds made at run time, pictures
// decoded). The game never waits for them: a task writes into state it shares with its owner,
// and the owner checks Job::done() on the main thread between frames (in an Update) before
// reading it. Tasks touch nothing of the scene.
//
// There are two lanes, each a thread of its own that runs its tasks one at a time in the order
// given: the long lane for work of seconds (the ambient loops' synthesis), the quick lane for
// work of milliseconds that someone is waiting to see (a downloaded picture), so that it never
// queues behind the long work.
//
// Inline, a task runs at once inside run(): the headless runner uses this so that a run gives
// the same frames and the same sound whatever the machine's load. A lane's thread is only
// started by the first task that needs it.
//
// In the browser there is no second thread: tasks wait in the queues and the engine runs one
// of them between frames (step(), the quick lane's first), so that a long list of tasks costs a
// frame each instead of one long hitch. Named tasks (runNamed) go further there: they run in the
// page's Web Workers, a second program that knows the same names (setRemoteScript), one Web
// Worker a lane, and cost the page's frames nothing but copying their bytes.
class Worker {
  public:
    enum class Lane { Long, Quick };

    class Job {
      public:
        bool done() const { return done_.load(std::memory_order_acquire); }
        // Once done: why a named task gave no output (no task of that name, or the task
        // threw), else empty.
        const std::string& error() const { return error_; }

      private:
        friend class Worker;
        std::atomic<bool> done_{false};
        std::string error_;  // written before done_ is set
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
    JobRef run(Task task, Lane lane = Lane::Long);

    // The tasks runNamed() knows. Add them before the first call that names them.
    NamedTasks& tasks() { return tasks_; }
    const NamedTasks& tasks() const { return tasks_; }
    // Runs the task called `name` on `input`, as run() runs a closure (inline at once, else in
    // order with the other tasks of its lane), and puts its result in `*output` before the job
    // reports
    // done. In the browser it runs in the Web Worker when there is one. A name that is not in
    // tasks() gives a job that is done at once with error() set and `*output` untouched.
    // Named tasks cannot be stopped early: going away waits for a running one.
    JobRef runNamed(std::string_view name, std::vector<uint8_t> input,
                    std::shared_ptr<std::vector<uint8_t>> output, Lane lane = Lane::Long);
    // The browser: the URL of the worker program that runs the named tasks (started by the
    // first named task that needs it). Without one, or when it cannot start or fails, named
    // tasks run on the main thread one a frame, as closures do (said once on the console).
    // Elsewhere the thread runs them and this is kept but unused.
    void setRemoteScript(std::string url) { remoteScript_ = std::move(url); }
    // Tasks given and not yet finished (for tests and the frame benchmark).
    int pending() const;
    // Runs the oldest queued task (of the quick lane if it has one) on the calling thread
    // where the build has no worker thread (the engine calls it once a frame); elsewhere the
    // threads do the work and this does nothing.
    void step();

  private:
    static constexpr int kLanes = 2;
    struct Entry {
        Task task;
        std::shared_ptr<Job> job;
    };
    JobRef enqueue(Task task, std::shared_ptr<Job> job, Lane lane);
    Task namedTask(const NamedTask& fn, std::vector<uint8_t> input,
                   std::shared_ptr<std::vector<uint8_t>> output, std::shared_ptr<Job> job);
    static int index(Lane lane) { return lane == Lane::Quick ? 1 : 0; }

    bool inline_ = false;
    NamedTasks tasks_;
    std::string remoteScript_;
    mutable std::mutex mutex_;
    std::deque<Entry> queue_[kLanes];
    int running_ = 0;
#if defined(__EMSCRIPTEN__)
  public:
    // The Web Worker's answers and faults, from the page's event loop (between frames).
    void remoteAnswered(std::span<const uint8_t> answer);
    void remoteFailed(const std::string& why);

  private:
    struct Posted {
        std::string name;
        std::vector<uint8_t> input;  // kept to run it here if the Web Worker fails
        std::shared_ptr<std::vector<uint8_t>> output;
        std::shared_ptr<Job> job;
        Lane lane = Lane::Long;
    };
    bool startRemote(Lane lane);
    void runHere(Posted p);
    void stopRemotes();
    int remote_[kLanes] = {-1, -1};  // the Web Workers' handles, -1 while there is none
    bool remoteGaveUp_ = false;
    uint32_t nextCall_ = 1;
    std::map<uint32_t, Posted> posted_;  // sent and not yet answered, by call number
#else
    void loop(std::stop_token stop, int lane);
    std::condition_variable_any wake_[kLanes];
    std::jthread thread_[kLanes];  // last: stopped and joined before the queues go
#endif
};

}  // namespace engine
