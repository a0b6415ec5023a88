#include "engine/prefs/store_writer.h"

#include <utility>

namespace engine {

#ifdef SLIMETOYS_STORE_WRITER_INLINE
StoreWriter::StoreWriter(std::vector<std::string> targets, FileWriter write)
    : targets_(std::move(targets)), write_(std::move(write)) {}

StoreWriter::~StoreWriter() = default;  // nothing is ever pending

void StoreWriter::submit(std::string text) {
    std::unique_lock lk(m_);
    pending_ = std::move(text);
    ++submitted_;
    writePending(lk);
}
#else
StoreWriter::StoreWriter(std::vector<std::string> targets, FileWriter write)
    : targets_(std::move(targets)), write_(std::move(write)), thread_([this] { run(); }) {}

StoreWriter::~StoreWriter() {
    {
        std::lock_guard lk(m_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();  // after the pending text is written
}

void StoreWriter::submit(std::string text) {
    {
        std::lock_guard lk(m_);
        pending_ = std::move(text);  // an older text not yet started is dropped: this one wins
        ++submitted_;
    }
    wake_.notify_one();
}
#endif

void StoreWriter::flush() {
    std::unique_lock lk(m_);
    done_.wait(lk, [&] { return finished_ >= submitted_; });
}

std::vector<std::string> StoreWriter::takeFaults() {
    std::lock_guard lk(m_);
    return std::exchange(faults_, {});
}

bool StoreWriter::lastWriteFailed() const {
    std::lock_guard lk(m_);
    return lastFailed_;
}

uint64_t StoreWriter::writesStarted() const {
    std::lock_guard lk(m_);
    return started_;
}

void StoreWriter::run() {
    std::unique_lock lk(m_);
    for (;;) {
        wake_.wait(lk, [&] { return pending_.has_value() || stop_; });
        if (!pending_) return;  // stopping, and everything is written
        writePending(lk);
    }
}

void StoreWriter::writePending(std::unique_lock<std::mutex>& lk) {
    std::string text = std::move(*pending_);
    pending_.reset();
    const uint64_t seq = submitted_;
    ++started_;
    lk.unlock();
    // The main file first: once it is replaced the change is durable. The backup follows
    // with the same text; a kill in between leaves it one write behind, which a load
    // repairs.
    std::optional<std::string> err;
    for (const std::string& target : targets_)
        if ((err = write_(target, text))) break;
    lk.lock();
    lastFailed_ = err.has_value();
    if (err) faults_.push_back("Prefs: " + *err + "; the change is kept in memory");
    finished_ = seq;
    done_.notify_all();
}

}  // namespace engine
