#pragma once
#include <deque>
#include <vector>

namespace platform {

// How finely the page draws, from how fast its frames come: when they come slower than about
// 45 a second it steps its drawing resolution down (a fifth at a time, never below one
// drawing pixel per CSS pixel), then its multisampling; when they come at about 60 for a while
// it steps back up. A step up that soon proves too slow is tried again only after twice as
// long. No step is taken while a finger or button is held (the toys would see it jump).
class AdaptiveResolution {
  public:
    struct Level {
        float pixelRatio;  // drawing pixels per CSS pixel
        int samples;       // multisampling
    };

    static constexpr double kSlowMs = 1000.0 / 45.0;  // median above this: a step down
    static constexpr double kFastMs = 1000.0 / 56.0;  // median below this: room for a step up
    static constexpr double kIgnoredMs = 1000.0;      // a hidden tab's pause, not a pace
    // A step down is judged on the frames of the last half second, and at least 8 of them
    // (a phone drawing 4 frames a second steps down every 2 s, one at 40 every half second).
    static constexpr double kSlowWindowMs = 500.0;
    static constexpr int kSlowFrames = 8;
    static constexpr int kFirstFastFrames = 180;  // frames judged for a step up, at first
    static constexpr int kMostFastFrames = 1800;

    AdaptiveResolution(float devicePixelRatio, int samples);

    // One frame, `intervalMs` after the one before. True when the level changed.
    bool frame(double intervalMs, bool held);

    const Level& level() const { return levels_[static_cast<size_t>(index_)]; }
    int index() const { return index_; }
    const std::vector<Level>& levels() const { return levels_; }

  private:
    void step(int by);

    std::vector<Level> levels_;
    int index_ = 0;
    std::deque<double> recent_;
    int fastFrames_ = kFirstFastFrames;
    int framesSinceUp_ = -1;  // frames since the last step up; -1 before any
    int pending_ = 0;         // a step waiting for the fingers to lift
};

}  // namespace platform
