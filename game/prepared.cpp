#include "game/prepared.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace game {

namespace {

// Started with the first job. At exit it drops what no thread has begun (nothing is left to
// take it: a short run need not wait for the voices of slimes never picked) and joins.
class Workers {
  public:
    Workers() {
        const unsigned spare = std::max(2u, std::thread::hardware_concurrency()) - 1;
        for (unsigned i = 0; i < std::min(spare, 4u); ++i)
            threads_.emplace_back([this] { run(); });
    }
    ~Workers() {
        {
            std::lock_guard<std::mutex> lock(m_);
            jobs_.clear();
            stop_ = true;
        }
        cv_.notify_all();
        for (auto& t : threads_)
            t.join();
    }
    void push(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> lock(m_);
            jobs_.push_back(std::move(job));
        }
        cv_.notify_one();
    }
    bool runOne() {
        std::function<void()> job;
        {
            std::lock_guard<std::mutex> lock(m_);
            if (jobs_.empty()) return false;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
        return true;
    }

  private:
    void run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(m_);
                cv_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
                if (jobs_.empty()) return;  // stopping, nothing left
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

Workers& workers() {
    static Workers w;
    return w;
}

}  // namespace

void runOnStartupWorkers(std::function<void()> job) {
    workers().push(std::move(job));
}

bool runOneStartupJob() {
    return workers().runOne();
}

}  // namespace game
