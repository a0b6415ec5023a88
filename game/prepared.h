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
#include <map>
#include <memory>
#include <mutex>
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

// Values made once a process, one for each key: pure functions of their keys (a picture the
// scene asks for in several places, as the menu's panel and the language panel), so that all
// who ask share one making. One is made on the start-up workers when started ahead, else
// where it is first asked for; a second ask takes the first's, waiting for it if it is still
// being made (and running queued start-up jobs meanwhile, as Prepared::take does).
template <class Key, class T>
class MadeOnce {
  public:
    // Queues `make` for the start-up workers, unless the key's value was started or made.
    void start(const Key& key, std::function<T()> make) {
        std::shared_ptr<std::packaged_task<T()>> task;
        {
            std::lock_guard<std::mutex> lock(m_);
            if (made_.count(key)) return;
            task = std::make_shared<std::packaged_task<T()>>(std::move(make));
            made_.emplace(key, task->get_future().share());
        }
        runOnStartupWorkers([task] { (*task)(); });
    }
    // The key's value: the one started or made before, or `make()` made here and kept.
    template <class F>
    T get(const Key& key, F&& make) {
        std::shared_future<T> value;
        std::shared_ptr<std::packaged_task<T()>> mine;
        {
            std::lock_guard<std::mutex> lock(m_);
            auto it = made_.find(key);
            if (it == made_.end()) {
                mine = std::make_shared<std::packaged_task<T()>>(std::forward<F>(make));
                value = mine->get_future().share();
                made_.emplace(key, value);
            } else {
                value = it->second;
            }
        }
        if (mine) (*mine)();
        while (value.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            if (!runOneStartupJob()) break;
        return value.get();
    }

  private:
    std::mutex m_;
    std::map<Key, std::shared_future<T>> made_;
};

// Starts every sound and picture of the game's scene on other threads (see above). Called by
// main() once, before the scene is built.
void prepareStartup();

}  // namespace game
