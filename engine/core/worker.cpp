#include "engine/core/worker.h"

namespace engine {

Worker::JobRef Worker::run(Task task) {
    auto job = std::make_shared<Job>();
    if (inline_) {
        task(StopToken{});
        job->done_.store(true, std::memory_order_release);
        return job;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(task), job});
    }
#if !defined(__EMSCRIPTEN__)
    if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token st) { loop(st); });
    wake_.notify_one();
#endif
    return job;
}

int Worker::pending() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(queue_.size()) + running_;
}

#if defined(__EMSCRIPTEN__)

Worker::~Worker() = default;

void Worker::step() {
    if (queue_.empty()) return;
    Entry e = std::move(queue_.front());
    queue_.pop_front();
    e.task(StopToken{});
    e.job->done_.store(true, std::memory_order_release);
}

#else

Worker::~Worker() {
    if (thread_.joinable()) {
        thread_.request_stop();
        wake_.notify_all();
        thread_.join();
    }
}

void Worker::step() {}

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

#endif

}  // namespace engine
