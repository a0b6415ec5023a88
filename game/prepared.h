#pragma once
// Start-up work made ahead on other threads: the game's sounds and pictures are pure functions
// of their recipes, so main() starts them before the game thread builds the scene, and the
// scene takes what they made. One not done yet is not idly waited for: the taking thread runs
// queued start-up jobs itself meanwhile (this one's too, if no worker has begun it). A build
// without that start (tests, tools) makes each where it is asked for, as before: the same
// result.
#include <chrono>
#include <functional>
#include <future>
#include <utility>

namespace game {

// Runs `job` on one of a few worker threads (as many as spare cores, at most four), first
// queued first.
void runOnStartupWorkers(std::function<void()> job);
// Runs the first queued start-up job on the calling thread; false when none is queued.
bool runOneStartupJob();

template <class T>
class Prepared {
  public:
    // Queues `make` for the start-up workers (in the order the scene will ask), before
    // anyone takes the result.
    void start(std::function<T()> make) {
        auto task = std::make_shared<std::packaged_task<T()>>(std::move(make));
        future_ = task->get_future().share();
        runOnStartupWorkers([task] { (*task)(); });
    }
    // Whether start() was called (and its result not yet taken).
    bool started() const { return future_.valid(); }
    // What the workers made (running queued jobs here until it is done, and waiting only
    // when none is left to run), or `make()` made here when nothing was started.
    template <class F>
    T take(F&& make) const {
        if (!future_.valid()) return std::forward<F>(make)();
        while (future_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            if (!runOneStartupJob()) break;
        return future_.get();
    }

  private:
    std::shared_future<T> future_;
};

// Starts every sound and picture of the game's scene on other threads (see above). Called by
// main() once, before the scene is built.
void prepareStartup();

}  // namespace game
