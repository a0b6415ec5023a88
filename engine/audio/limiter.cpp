#include "engine/audio/limiter.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr double kPi = 3.14159265358979323846;
// The frame the interpolator looks around: kTaps / 2 - 1 frames of the history lie before it.
constexpr int kCentre = TruePeakLimiter::kTaps / 2 - 1;
constexpr double kBeta = 7.0;  // Kaiser window: stop band about 70 dB down

double bessel0(double v) {
    double sum = 1, term = 1;
    for (int k = 1; k < 30; ++k) {
        term *= (v / (2 * k)) * (v / (2 * k));
        sum += term;
    }
    return sum;
}
}  // namespace

TruePeakLimiter::TruePeakLimiter(int sampleRate, float ceiling, bool quietShortcut)
    : ceiling_(ceiling),
      release_(1.0f - std::exp(-1.0f / (kReleaseSeconds * static_cast<float>(sampleRate)))),
      quietShortcut_(quietShortcut),
      queue_(kHoldFrames + 1),
      delay_(static_cast<size_t>(latencyFrames() + 1) * 2, 0.0f) {
    // Phase j estimates the signal j / kOversample of a frame after the centre from the kTaps
    // frames around it: a Kaiser-windowed sinc, each phase normalised to unity gain at DC.
    for (int j = 0; j < kOversample; ++j) {
        double sum = 0;
        std::array<double, kTaps> c{};
        for (int k = 0; k < kTaps; ++k) {
            const double u = static_cast<double>(j) / kOversample + kCentre - k;  // frames
            const double sinc = u == 0.0 ? 1.0 : std::sin(kPi * u) / (kPi * u);
            const double r = u / (kTaps / 2.0 + 0.5);
            const double w =
                bessel0(kBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / bessel0(kBeta);
            c[static_cast<size_t>(k)] = sinc * w;
            sum += sinc * w;
        }
        double gain = 0;  // the most this phase can make of samples no larger than 1
        for (int k = 0; k < kTaps; ++k) {
            phase_[static_cast<size_t>(j)][static_cast<size_t>(k)] =
                static_cast<float>(c[static_cast<size_t>(k)] / sum);
            gain += std::fabs(c[static_cast<size_t>(k)] / sum);
        }
        // With a margin for the float sums.
        quietBelow_ = std::max(quietBelow_, static_cast<float>(gain * 1.001));
    }
    quietBelow_ = ceiling_ / quietBelow_;
    reset();
}

void TruePeakLimiter::reset() {
    hist_.fill(0.0f);
    histAt_ = 0;
    qHead_ = qSize_ = 0;
    frameIndex_ = 0;
    released_ = 1.0f;
    left_ = 0.0f;
    box_.fill(1.0f);
    boxAt_ = 0;
    boxSum_ = kLookAheadFrames;
    sinceResum_ = 0;
    std::fill(delay_.begin(), delay_.end(), 0.0f);
    delayAt_ = 0;
    lastGain_ = 1.0f;
}

float TruePeakLimiter::truePeakAtCentre() const {
    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch) {
        // The history in time order, oldest first, starting at histAt_.
        float x[kTaps];
        for (int k = 0; k < kTaps; ++k)
            x[k] = hist_[static_cast<size_t>(2 * ((histAt_ + k) % kTaps) + ch)];
        peak = std::max(peak, std::fabs(x[kCentre]));
        for (int j = 1; j < kOversample; ++j) {
            const auto& c = phase_[static_cast<size_t>(j)];
            float v = 0.0f;
            for (int k = 0; k < kTaps; ++k)
                v += c[static_cast<size_t>(k)] * x[k];
            peak = std::max(peak, std::fabs(v));
        }
    }
    return peak;
}

bool TruePeakLimiter::passThrough(float* s, int frames) {
    // Only with the gain at rest: nothing held, nothing to release, the average at 1.
    if (!quietShortcut_ || released_ < 1.0f || queue_[static_cast<size_t>(qHead_)].gain < 1.0f)
        return false;
    for (float g : box_)
        if (g < 1.0f) return false;
    // The block and the history the interpolator would read with it, all under the bound (a
    // NaN fails the test and takes the full path, which silences it).
    for (int i = 0; i < 2 * frames; ++i)
        if (!(std::fabs(s[i]) < quietBelow_)) return false;
    for (float h : hist_)
        if (!(std::fabs(h) < quietBelow_)) return false;
    boxSum_ = kLookAheadFrames;
    const int delayFrames = latencyFrames() + 1;
    for (int f = 0; f < frames; ++f) {
        const float l = s[2 * f], r = s[2 * f + 1];
        hist_[static_cast<size_t>(2 * histAt_)] = l;
        hist_[static_cast<size_t>(2 * histAt_ + 1)] = r;
        histAt_ = (histAt_ + 1) % kTaps;
        const size_t out = static_cast<size_t>(2 * ((delayAt_ + 1) % delayFrames));
        delay_[static_cast<size_t>(2 * delayAt_)] = l;
        delay_[static_cast<size_t>(2 * delayAt_ + 1)] = r;
        delayAt_ = (delayAt_ + 1) % delayFrames;
        s[2 * f] = delay_[out];
        s[2 * f + 1] = delay_[out + 1];
    }
    // What the full path would hold now: one entry of gain 1, the latest.
    frameIndex_ += frames;
    qHead_ = 0;
    qSize_ = 1;
    queue_[0] = {frameIndex_ - 1, 1.0f};
    lastGain_ = 1.0f;
    return true;
}

void TruePeakLimiter::process(float* s, int frames) {
    if (passThrough(s, frames)) return;
    const int delayFrames = latencyFrames() + 1;
    const int queueCap = static_cast<int>(queue_.size());
    for (int f = 0; f < frames; ++f) {
        float l = s[2 * f], r = s[2 * f + 1];
        // A NaN or an infinity would poison the gain for good: it goes in as silence.
        if (!std::isfinite(l)) l = 0.0f;
        if (!std::isfinite(r)) r = 0.0f;
        hist_[static_cast<size_t>(2 * histAt_)] = l;
        hist_[static_cast<size_t>(2 * histAt_ + 1)] = r;
        histAt_ = (histAt_ + 1) % kTaps;

        // The gain the frame at the interpolator's centre needs.
        const float peak = truePeakAtCentre();
        const float need = peak > ceiling_ ? ceiling_ / peak : 1.0f;

        // Held: the least gain needed over the last kHoldFrames.
        const long long now = frameIndex_++;
        while (qSize_ > 0 &&
               queue_[static_cast<size_t>((qHead_ + qSize_ - 1) % queueCap)].gain >= need)
            --qSize_;
        queue_[static_cast<size_t>((qHead_ + qSize_) % queueCap)] = {now, need};
        ++qSize_;
        while (queue_[static_cast<size_t>(qHead_)].index <= now - kHoldFrames) {
            qHead_ = (qHead_ + 1) % queueCap;
            --qSize_;
        }
        const float held = queue_[static_cast<size_t>(qHead_)].gain;

        // Down at once, back up slowly. The way left to 1 is what shrinks (near 1 a float step
        // of the gain itself would be rounded away and the gain would stall short of it);
        // within a ten-thousandth of 1 it is at rest.
        left_ *= 1.0f - release_;
        if (left_ < 1e-4f) left_ = 0.0f;
        if (held < 1.0f - left_) left_ = 1.0f - held;
        released_ = 1.0f - left_;

        // Smoothed over the look-ahead: the average reaches the held gain by the time the
        // frame that needed it comes out of the delay line.
        boxSum_ += static_cast<double>(released_) - box_[static_cast<size_t>(boxAt_)];
        box_[static_cast<size_t>(boxAt_)] = released_;
        boxAt_ = (boxAt_ + 1) % kLookAheadFrames;
        if (++sinceResum_ >= 48000) {  // against the running sum's drift
            sinceResum_ = 0;
            boxSum_ = 0;
            for (float g : box_)
                boxSum_ += g;
        }
        const float g = std::min(1.0f, static_cast<float>(boxSum_ / kLookAheadFrames));

        // The frame written latencyFrames() ago comes out now.
        const size_t out = static_cast<size_t>(2 * ((delayAt_ + 1) % delayFrames));
        delay_[static_cast<size_t>(2 * delayAt_)] = l;
        delay_[static_cast<size_t>(2 * delayAt_ + 1)] = r;
        delayAt_ = (delayAt_ + 1) % delayFrames;
        // A last guard: nothing leaves above full scale, whatever came in.
        s[2 * f] = std::clamp(delay_[out] * g, -1.0f, 1.0f);
        s[2 * f + 1] = std::clamp(delay_[out + 1] * g, -1.0f, 1.0f);
        lastGain_ = g;
    }
}

}  // namespace engine
