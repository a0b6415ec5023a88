#pragma once
// Start-up work made ahead on other threads: the game's sounds and pictures are pure functions
// of their recipes, so main() starts them before the game thread builds the scene, and the
// scene takes what they made. One not done yet is not idly waited for: the taking thread makes
// it itself if no worker has begun it, else runs other queued start-up jobs meanwhile. A build
// without that start (tests, tools) makes each where it is asked for, as before: the same
// result.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace game {

// What a start-up job is for: the first frame, or later (a slime not yet picked, a toy not
// yet shown). Later jobs run one at a time, so that they are not all at their largest at once
// beside the built scene.
enum class Needed { ForTheFirstFrame, Later };
// Runs `job` on one of a few worker threads (as many as spare cores, at most four), first
// queued first.
void runOnStartupWorkers(std::function<void()> job, Needed needed = Needed::ForTheFirstFrame);
// Runs the first queued start-up job needed for the first frame on the calling thread; false
// when none is queued.
bool runOneStartupJob();

// One start-up job's making, run once: by a worker, or by a thread that needs its result
// before any worker has begun it.
template <class T>
struct StartupTask {
    explicit StartupTask(std::function<T()> make) : task(std::move(make)) {}
    std::packaged_task<T()> task;
    std::atomic<bool> begun{false};

    void runUnlessBegun() {
        if (!begun.exchange(true)) task();
    }
    // The result: made here when no worker has begun it, else (running other queued jobs
    // meanwhile, and waiting only when none is left to run) as the worker made it.
    static T await(const std::shared_future<T>& result, StartupTask* self) {
        if (self) self->runUnlessBegun();
        while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            if (!runOneStartupJob()) break;
        return result.get();
    }
};

template <class T>
class Prepared {
  public:
    // Queues `make` for the start-up workers (in the order the scene will ask), before
    // anyone takes the result.
    void start(std::function<T()> make, Needed needed = Needed::ForTheFirstFrame) {
        task_ = std::make_shared<StartupTask<T>>(std::move(make));
        future_ = task_->task.get_future().share();
        runOnStartupWorkers([task = task_] { task->runUnlessBegun(); }, needed);
    }
    // Whether start() was called.
    bool started() const { return future_.valid(); }
    // What the workers made (see StartupTask::await), or `make()` made here when nothing was
    // started.
    template <class F>
    T take(F&& make) const {
        if (!future_.valid()) return std::forward<F>(make)();
        return StartupTask<T>::await(future_, task_.get());
    }

  private:
    std::shared_ptr<StartupTask<T>> task_;
    std::shared_future<T> future_;
};

// Values made once a process, one for each key: pure functions of their keys (a picture the
// scene asks for in several places, as the menu's panel and the language panel), so that all
// who ask share one making. One is made on the start-up workers when started ahead, else
// where it is first asked for; a second ask takes the first's (see StartupTask::await).
// Forgets every value made once so far (a benchmark's start from cold); none may be taken or
// made meanwhile.
void forgetMadeOnce();
void onForgetMadeOnce(std::function<void()> forget);

template <class Key, class T>
class MadeOnce {
  public:
    MadeOnce() {
        onForgetMadeOnce([this] {
            std::lock_guard<std::mutex> lock(m_);
            made_.clear();
        });
    }
    MadeOnce(const MadeOnce&) = delete;
    MadeOnce& operator=(const MadeOnce&) = delete;
    // Queues `make` for the start-up workers, unless the key's value was started or made.
    void start(const Key& key, std::function<T()> make) {
        std::shared_ptr<StartupTask<T>> task;
        {
            std::lock_guard<std::mutex> lock(m_);
            if (made_.count(key)) return;
            task = std::make_shared<StartupTask<T>>(std::move(make));
            made_.emplace(key, Entry{task->task.get_future().share(), task});
        }
        runOnStartupWorkers([task] { task->runUnlessBegun(); });
    }
    // The key's value: the one started or made before, or `make()` made here and kept.
    template <class F>
    T get(const Key& key, F&& make) {
        Entry entry;
        {
            std::lock_guard<std::mutex> lock(m_);
            auto it = made_.find(key);
            if (it == made_.end()) {
                auto task = std::make_shared<StartupTask<T>>(std::forward<F>(make));
                it = made_.emplace(key, Entry{task->task.get_future().share(), task}).first;
            }
            entry = it->second;
        }
        return StartupTask<T>::await(entry.value, entry.task.get());
    }

  private:
    struct Entry {
        std::shared_future<T> value;
        std::shared_ptr<StartupTask<T>> task;
    };
    std::mutex m_;
    std::map<Key, Entry> made_;
};

// Starts every sound and picture of the game's scene on other threads (see above). Called by
// main() once, before the scene is built.
void prepareStartup();

}  // namespace game
