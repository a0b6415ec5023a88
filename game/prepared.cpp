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
    void push(std::function<void()> job, Needed needed) {
        {
            std::lock_guard<std::mutex> lock(m_);
            jobs_.push_back({std::move(job), needed == Needed::Later});
        }
        cv_.notify_one();
    }
    // A thread waiting for a result runs the next job the first frame needs; a later one could
    // keep it long after its result is ready.
    bool runOne() {
        Job job;
        {
            std::lock_guard<std::mutex> lock(m_);
            auto it =
                std::find_if(jobs_.begin(), jobs_.end(), [](const Job& j) { return !j.later; });
            if (it == jobs_.end()) return false;
            job = std::move(*it);
            jobs_.erase(it);
        }
        job.run();
        return true;
    }

  private:
    struct Job {
        std::function<void()> run;
        bool later = false;
    };
    // The first queued job a worker may begin: a later one only while no other later job runs.
    std::deque<Job>::iterator next() {
        for (auto it = jobs_.begin(); it != jobs_.end(); ++it)
            if (!it->later || !laterRunning_) return it;
        return jobs_.end();
    }
    void run() {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(m_);
                cv_.wait(lock, [this] { return stop_ || next() != jobs_.end(); });
                auto it = next();
                if (it == jobs_.end()) return;  // stopping, nothing left
                job = std::move(*it);
                jobs_.erase(it);
                if (job.later) laterRunning_ = true;
            }
            job.run();
            if (job.later) {
                {
                    std::lock_guard<std::mutex> lock(m_);
                    laterRunning_ = false;
                }
                cv_.notify_all();
            }
        }
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Job> jobs_;
    bool laterRunning_ = false;  // a worker is running a later job
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

Workers& workers() {
    static Workers w;
    return w;
}

}  // namespace

namespace {

std::mutex gForgetMutex;
std::vector<std::function<void()>>& forgetters() {
    static std::vector<std::function<void()>> list;
    return list;
}

}  // namespace

void onForgetMadeOnce(std::function<void()> forget) {
    std::lock_guard<std::mutex> lock(gForgetMutex);
    forgetters().push_back(std::move(forget));
}

void forgetMadeOnce() {
    std::lock_guard<std::mutex> lock(gForgetMutex);
    for (const auto& forget : forgetters())
        forget();
}

void runOnStartupWorkers(std::function<void()> job, Needed needed) {
    workers().push(std::move(job), needed);
}

bool runOneStartupJob() {
    return workers().runOne();
}

}  // namespace game
