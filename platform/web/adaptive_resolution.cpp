/*
 * Picks a drawing level from a ladder that runs from finest to coarsest, judging by the median of
 * recent frame intervals. Each call of frame() adds one interval, decides on a step down or up,
 * and either hands it to step() or, while the input is held, keeps it in pending_ for the first
 * free frame.
 */
#include "platform/web/adaptive_resolution.h"

#include <algorithm>

namespace platform {

namespace {

// Takes a copy because nth_element reorders it; `v` must not be empty. Of 8 values it gives the
// fifth smallest.
double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

}  // namespace

// A ratio of 2 with 4 samples gives ratios 2, 1.6, 1.28, 1.024 and 1 at 4 samples, then ratio 1
// with 2 and with 0 samples.
AdaptiveResolution::AdaptiveResolution(float devicePixelRatio, int samples) {
    float r = std::max(devicePixelRatio, 1.0f);
    for (; r > 1.0f; r *= 0.8f)
        levels_.push_back({r, samples});
    levels_.push_back({1.0f, samples});
    for (int s = samples / 2; s >= 2; s /= 2)
        levels_.push_back({1.0f, s});
    if (samples > 0) levels_.push_back({1.0f, 0});
}

bool AdaptiveResolution::frame(double intervalMs, bool held) {
    if (pending_ != 0 && !held) {
        int by = pending_;
        pending_ = 0;
        step(by);
        return true;
    }
    if (intervalMs <= 0.0 || intervalMs > kIgnoredMs) return false;
    recent_.push_back(intervalMs);
    if (static_cast<int>(recent_.size()) > kMostFastFrames) recent_.pop_front();
    if (framesSinceUp_ >= 0) ++framesSinceUp_;
    int n = static_cast<int>(recent_.size());
    // The frames of the last half second (at least kSlowFrames), once the level has had that
    // long.
    int judged = 0;
    double span = 0.0;
    // Walks back from the newest frame: intervals of 25 ms need 20 frames to fill the window,
    // while at 250 ms the minimum of 8 frames stretches it to 2 s.
    for (auto it = recent_.rbegin();
         it != recent_.rend() && (span < kSlowWindowMs || judged < kSlowFrames); ++it) {
        span += *it;
        ++judged;
    }
    int want = 0;
    if (span >= kSlowWindowMs && judged >= kSlowFrames &&
        median(std::vector<double>(recent_.end() - judged, recent_.end())) > kSlowMs) {
        if (index_ + 1 < static_cast<int>(levels_.size())) want = 1;
    } else if (n >= fastFrames_ && index_ > 0 &&
               median(std::vector<double>(recent_.end() - fastFrames_, recent_.end())) < kFastMs) {
        want = -1;
    }
    if (want == 0) return false;
    if (held) {
        pending_ = want;
        return false;
    }
    step(want);
    return true;
}

void AdaptiveResolution::step(int by) {
    if (by > 0) {
        // Too slow soon after a step up: the next one waits twice as long.
        if (framesSinceUp_ >= 0 && framesSinceUp_ < 2 * fastFrames_)
            fastFrames_ = std::min(2 * fastFrames_, kMostFastFrames);
        framesSinceUp_ = -1;
    } else {
        framesSinceUp_ = 0;
    }
    index_ = std::clamp(index_ + by, 0, static_cast<int>(levels_.size()) - 1);
    recent_.clear();  // the new level is judged on its own frames
}

}  // namespace platform
