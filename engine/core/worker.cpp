#include "engine/core/worker.h"

#include <cstdio>
#include <exception>

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#endif

namespace engine {

#if defined(__EMSCRIPTEN__)
Worker* remoteOwner(int handle);
#endif

Worker::JobRef Worker::run(Task task, Lane lane) {
    return enqueue(std::move(task), std::make_shared<Job>(), lane);
}

Worker::JobRef Worker::enqueue(Task task, std::shared_ptr<Job> job, Lane lane) {
    if (inline_) {
        task(StopToken{});
        job->done_.store(true, std::memory_order_release);
        return job;
    }
    const int k = index(lane);
    {
        std::lock_guard lock(mutex_);
        queue_[k].push_back({std::move(task), job});
    }
#if !defined(__EMSCRIPTEN__)
    if (!thread_[k].joinable())
        thread_[k] = std::jthread([this, k](std::stop_token st) { loop(st, k); });
    wake_[k].notify_one();
#endif
    return job;
}

// The closure holds a plain pointer to the job; the queue entry, or enqueue() itself when inline,
// owns the job while the task runs. The function is copied, so replacing the name in the table
// later does not change a queued call.
Worker::Task Worker::namedTask(const NamedTask& fn, std::vector<uint8_t> input,
                               std::shared_ptr<std::vector<uint8_t>> output,
                               std::shared_ptr<Job> job) {
    // The job is only read through its done flag, set after this returns: the error is
    // published with it.
    return [fn, input = std::move(input), output, job = job.get()](StopToken) {
        try {
            *output = fn(input);
        } catch (const std::exception& e) {
            job->error_ = e.what();
        }
    };
}

Worker::JobRef Worker::runNamed(std::string_view name, std::vector<uint8_t> input,
                                std::shared_ptr<std::vector<uint8_t>> output, Lane lane) {
    auto job = std::make_shared<Job>();
    const NamedTask* fn = tasks_.find(name);
    if (!fn || !output) {
        job->error_ = !fn ? "no task named '" + std::string(name) + "'" : "no place for the output";
        job->done_.store(true, std::memory_order_release);
        return job;
    }
#if defined(__EMSCRIPTEN__)
    if (!inline_ && startRemote(lane)) {
        const int remote = remote_[index(lane)];
        const uint32_t id = nextCall_++;
        std::vector<uint8_t> request;
        request.reserve(4 + name.size() + 1 + input.size());
        named_wire::putU32(request, id);
        request.insert(request.end(), name.begin(), name.end());
        request.push_back(0);
        request.insert(request.end(), input.begin(), input.end());
        emscripten_call_worker(
            remote, named_wire::kEntry, reinterpret_cast<char*>(request.data()),
            static_cast<int>(request.size()),
            [](char* data, int size, void* arg) {
                Worker* self = remoteOwner(static_cast<int>(reinterpret_cast<intptr_t>(arg)));
                if (self && data)
                    self->remoteAnswered(std::span<const uint8_t>(
                        reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(size)));
            },
            reinterpret_cast<void*>(static_cast<intptr_t>(remote)));
        posted_[id] = Posted{std::string(name), std::move(input), std::move(output), job, lane};
        return job;
    }
#endif
    return enqueue(namedTask(*fn, std::move(input), std::move(output), job), job, lane);
}

int Worker::pending() const {
    std::lock_guard lock(mutex_);
    size_t queued = queue_[0].size() + queue_[1].size();
#if defined(__EMSCRIPTEN__)
    queued += posted_.size();
#endif
    return static_cast<int>(queued) + running_;
}

#if defined(__EMSCRIPTEN__)

namespace {

// The Web Workers' owners by handle: an answer or a fault for a worker that has gone away
// (its engine destroyed) finds nobody and is dropped.
std::map<int, Worker*>& remoteOwners() {
    static std::map<int, Worker*> owners;
    return owners;
}

}  // namespace

Worker* remoteOwner(int handle) {
    auto it = remoteOwners().find(handle);
    return it == remoteOwners().end() ? nullptr : it->second;
}

}  // namespace engine

extern "C" EMSCRIPTEN_KEEPALIVE void st_named_worker_failed(int handle, const char* why) {
    if (engine::Worker* w = engine::remoteOwner(handle)) w->remoteFailed(why ? why : "");
}

// Whether the page can start a Web Worker at all.
// JavaScript, not C++:
// clang-format off
EM_JS(int, st_named_worker_possible, (), { return typeof Worker === 'undefined' ? 0 : 1; });

// A fault of the Web Worker (its script missing, a task that stopped it) reaches the program
// as st_named_worker_failed; an answer comes through emscripten_call_worker's callback.
EM_JS(void, st_named_worker_watch, (int handle), {
    var info = Browser.workers[handle];
    if (!info) return;
    info.worker.onerror = function(e) {
        if (e && e.preventDefault) e.preventDefault();
        var what = (e && e.message) ? String(e.message) : 'its script could not be loaded';
        // One byte more than the text, for the closing zero.
        var n = lengthBytesUTF8(what) + 1;
        var p = _malloc(n);
        stringToUTF8(what, p, n);
        _st_named_worker_failed(handle, p);
        // Freeing here is fine: the call above has already copied the text into a std::string.
        _free(p);
    };
});
// clang-format on

namespace engine {

Worker::~Worker() {
    stopRemotes();
}

void Worker::stopRemotes() {
    for (int& remote : remote_)
        if (remote >= 0) {
            remoteOwners().erase(remote);
            emscripten_destroy_worker(remote);  // answers still on their way are dropped
            remote = -1;
        }
}

bool Worker::startRemote(Lane lane) {
    if (remote_[index(lane)] >= 0) return true;
    if (remoteGaveUp_ || remoteScript_.empty()) return false;
    if (!st_named_worker_possible()) {
        remoteFailed("this browser has no Web Workers");
        return false;
    }
    // Both lanes' Web Workers start with the first named task: the other one loads its program
    // meanwhile, and a picture's first decode does not wait for it to load.
    for (int& remote : remote_) {
        if (remote >= 0) continue;
        remote = emscripten_create_worker(remoteScript_.c_str());
        remoteOwners()[remote] = this;
        st_named_worker_watch(remote);
    }
    return true;
}

void Worker::runHere(Posted p) {
    const NamedTask* fn = tasks_.find(p.name);
    if (!fn) {  // cannot happen: runNamed looked it up, and names are never taken out
        p.job->error_ = "no task named '" + p.name + "'";
        p.job->done_.store(true, std::memory_order_release);
        return;
    }
    const Lane lane = p.lane;
    enqueue(namedTask(*fn, std::move(p.input), std::move(p.output), p.job), p.job, lane);
}

void Worker::remoteAnswered(std::span<const uint8_t> answer) {
    // The shortest answer is a 4-byte number and a status byte, with no output after it.
    if (answer.size() < 5) return;
    auto it = posted_.find(named_wire::getU32(answer));
    if (it == posted_.end()) return;
    Posted p = std::move(it->second);
    posted_.erase(it);
    if (answer[4] == 0) {
        p.output->assign(answer.begin() + 5, answer.end());
        p.job->done_.store(true, std::memory_order_release);
        return;
    }
    // The worker program does not know the name (an older copy of it, kept by a cache): the
    // page's own program does.
    std::fprintf(stderr,
                 "slimetoys: the background worker could not run '%s' (%.*s): it runs here\n",
                 p.name.c_str(), static_cast<int>(answer.size() - 5),
                 reinterpret_cast<const char*>(answer.data() + 5));
    runHere(std::move(p));
}

void Worker::remoteFailed(const std::string& why) {
    if (!remoteGaveUp_)
        std::fprintf(stderr,
                     "slimetoys: the background worker failed (%s): its tasks run on the page's "
                     "thread, one a frame\n",
                     why.c_str());
    remoteGaveUp_ = true;
    stopRemotes();
    // What was sent runs here, in the order it was given.
    auto posted = std::move(posted_);
    posted_.clear();
    for (auto& [id, p] : posted)
        runHere(std::move(p));
}

void Worker::step() {
    std::deque<Entry>& queue = !queue_[1].empty() ? queue_[1] : queue_[0];
    if (queue.empty()) return;
    Entry e = std::move(queue.front());
    queue.pop_front();
    e.task(StopToken{});
    e.job->done_.store(true, std::memory_order_release);
}

#else

Worker::~Worker() {
    for (std::jthread& t : thread_)
        if (t.joinable()) t.request_stop();
    for (int k = 0; k < kLanes; ++k)
        if (thread_[k].joinable()) {
            wake_[k].notify_all();
            thread_[k].join();
        }
}

void Worker::step() {}

void Worker::loop(std::stop_token stop, int lane) {
    std::deque<Entry>& queue = queue_[lane];
    for (;;) {
        Entry e;
        {
            std::unique_lock lock(mutex_);
            if (!wake_[lane].wait(lock, stop, [&] { return !queue.empty(); })) return;
            e = std::move(queue.front());
            queue.pop_front();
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
