#include "engine/core/worker.h"

namespace engine {

Worker::~Worker() {
    if (thread_.joinable()) {
        thread_.request_stop();
        wake_.notify_all();
        thread_.join();
    }
}

Worker::JobRef Worker::run(Task task) {
    auto job = std::make_shared<Job>();
    if (inline_) {
        task(std::stop_token{});
        job->done_.store(true, std::memory_order_release);
        return job;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(task), job});
    }
    if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token st) { loop(st); });
    wake_.notify_one();
    return job;
}

int Worker::pending() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(queue_.size()) + running_;
}

void Worker::loop(std::stop_token stop) {
    for (;;) {
        Entry e;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [&] { return !queue_.empty(); })) return;
            e = std::move(queue_.front());
            queue_.pop_front();
            ++running_;
        }
        e.task(stop);
        {
            std::lock_guard lock(mutex_);
            --running_;
        }
        if (stop.stop_requested()) return;
        e.job->done_.store(true, std::memory_order_release);
    }
}

}  // namespace engine
