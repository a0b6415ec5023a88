#pragma once
// Measuring instruments for rendered sound, kept apart from the game's own code so that a test
// never grades the game with the game's ruler: a BS.1770 loudness meter, a true-peak meter
// (8x oversampled, longer filter than the game's limiter uses), the level of one frequency,
// and short-time band levels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace meter {

inline constexpr double kRate = 48000.0;
inline constexpr double kPi = 3.14159265358979323846;

// Integrated loudness (BS.1770-4) of interleaved audio at 48 kHz, `channels` channels of
// weight 1; the signal is taken as it is (no wrapping), 400 ms blocks every 100 ms.
inline double lufs(const std::vector<float>& x, int channels) {
    const size_t n = x.size() / static_cast<size_t>(channels);
    std::vector<double> sq(n, 0.0);
    for (int ch = 0; ch < channels; ++ch) {
        // Pre-filter (shelf) and RLB high-pass, the published 48 kHz coefficients.
        double s1 = 0, s2 = 0, r1 = 0, r2 = 0, xs1 = 0, xs2 = 0, xr1 = 0, xr2 = 0;
        for (size_t i = 0; i < n; ++i) {
            const double v = x[i * static_cast<size_t>(channels) + static_cast<size_t>(ch)];
            const double y = 1.53512485958697 * v - 2.69169618940638 * xs1 +
                             1.19839281085285 * xs2 + 1.69065929318241 * s1 - 0.73248077421585 * s2;
            xs2 = xs1;
            xs1 = v;
            s2 = s1;
            s1 = y;
            const double z = y - 2.0 * xr1 + xr2 + 1.99004745483398 * r1 - 0.99007225036621 * r2;
            xr2 = xr1;
            xr1 = y;
            r2 = r1;
            r1 = z;
            sq[i] += z * z;
        }
    }
    const size_t block = 19200, hop = 4800;
    std::vector<double> blocks;
    double acc = 0;
    std::vector<double> prefix(n + 1, 0.0);
    for (size_t i = 0; i < n; ++i)
        prefix[i + 1] = prefix[i] + sq[i];
    for (size_t s = 0; s + block <= n; s += hop)
        blocks.push_back((prefix[s + block] - prefix[s]) / block);
    (void)acc;
    auto l = [](double z) { return -0.691 + 10.0 * std::log10(std::max(z, 1e-30)); };
    auto mean = [&](double gate) {
        double sum = 0;
        int k = 0;
        for (double z : blocks)
            if (l(z) > gate) {
                sum += z;
                ++k;
            }
        return k ? sum / k : 0.0;
    };
    const double a = mean(-70.0);
    if (a <= 0) return -200.0;
    return l(mean(l(a) - 10.0));
}

// The largest true peak of interleaved audio, in dBFS (dBTP): every channel read at 8 times
// its rate through a 64-tap-per-phase Kaiser-windowed sinc.
inline double truePeakDb(const std::vector<float>& x, int channels) {
    constexpr int kUp = 8, kHalf = 32;
    // Kaiser window, beta 8.
    auto bessel0 = [](double v) {
        double sum = 1, term = 1;
        for (int k = 1; k < 30; ++k) {
            term *= (v / (2 * k)) * (v / (2 * k));
            sum += term;
        }
        return sum;
    };
    const double beta = 8.0;
    std::vector<std::vector<double>> ph(kUp, std::vector<double>(2 * kHalf));
    for (int p = 0; p < kUp; ++p)
        for (int k = 0; k < 2 * kHalf; ++k) {
            const double u = static_cast<double>(p) / kUp + (kHalf - 1 - k);
            const double s = u == 0 ? 1.0 : std::sin(kPi * u) / (kPi * u);
            const double r = u / (kHalf + 1.0);
            const double w =
                std::fabs(r) < 1 ? bessel0(beta * std::sqrt(1 - r * r)) / bessel0(beta) : 0.0;
            ph[static_cast<size_t>(p)][static_cast<size_t>(k)] = s * w;
        }
    for (auto& phase : ph) {  // unity gain at DC, phase by phase
        double sum = 0;
        for (double c : phase)
            sum += c;
        for (double& c : phase)
            c /= sum;
    }
    const size_t n = x.size() / static_cast<size_t>(channels);
    double peak = 0;
    for (int ch = 0; ch < channels; ++ch) {
        auto at = [&](long i) -> double {
            if (i < 0 || i >= static_cast<long>(n)) return 0.0;
            return x[static_cast<size_t>(i) * static_cast<size_t>(channels) +
                     static_cast<size_t>(ch)];
        };
        for (size_t i = 0; i < n; ++i) {
            peak = std::max(peak, std::fabs(at(static_cast<long>(i))));
            // Between samples only where the filter has the whole of its context: a signal cut
            // off at the ends of the buffer would ring there, and nothing plays that cut.
            if (i < static_cast<size_t>(kHalf) || i + kHalf >= n) continue;
            // Only near loud samples can a peak between them matter.
            if (std::fabs(at(static_cast<long>(i))) < 0.5 * peak &&
                std::fabs(at(static_cast<long>(i) + 1)) < 0.5 * peak)
                continue;
            for (int p = 1; p < kUp; ++p) {
                double v = 0;
                for (int k = 0; k < 2 * kHalf; ++k)
                    v += ph[static_cast<size_t>(p)][static_cast<size_t>(k)] *
                         at(static_cast<long>(i) - (kHalf - 1) + k);
                peak = std::max(peak, std::fabs(v));
            }
        }
    }
    return 20.0 * std::log10(std::max(peak, 1e-12));
}

// Amplitude of the component at `hz` in one channel of interleaved audio (a Hann-windowed
// correlation, so a tone of amplitude A reads A).
inline double amplitudeAt(const std::vector<float>& x, int channels, int ch, double hz) {
    const size_t n = x.size() / static_cast<size_t>(channels);
    double re = 0, im = 0, wsum = 0;
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(i) / n);
        const double v = x[i * static_cast<size_t>(channels) + static_cast<size_t>(ch)] * w;
        const double a = 2 * kPi * hz * static_cast<double>(i) / kRate;
        re += v * std::cos(a);
        im += v * std::sin(a);
        wsum += w;
    }
    return 2.0 * std::sqrt(re * re + im * im) / wsum;
}

// Levels in dB of one channel in 10 ms frames, in each of the bands given by their edges
// (a 4th-order band-pass per band: two 2nd-order high-passes and two low-passes).
struct Biquad {
    double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
    double run(double v) {
        const double y = b0 * v + z1;
        z1 = b1 * v - a1 * y + z2;
        z2 = b2 * v - a2 * y;
        return y;
    }
    static Biquad pass(double hz, bool high) {
        const double w = 2 * kPi * hz / kRate, c = std::cos(w), al = std::sin(w) / (2 * 0.7071);
        const double a0 = 1 + al;
        const double b0 = high ? (1 + c) / 2 : (1 - c) / 2;
        const double b1 = high ? -(1 + c) : 1 - c;
        return {b0 / a0, b1 / a0, b0 / a0, -2 * c / a0, (1 - al) / a0};
    }
};
inline std::vector<double> bandLevels(const std::vector<float>& x, int channels, int ch,
                                      double loHz, double hiHz, int frame = 480) {
    Biquad h1 = Biquad::pass(loHz, true), h2 = h1, l1 = Biquad::pass(hiHz, false), l2 = l1;
    const size_t n = x.size() / static_cast<size_t>(channels);
    std::vector<double> out;
    double acc = 0;
    for (size_t i = 0; i < n; ++i) {
        double v = x[i * static_cast<size_t>(channels) + static_cast<size_t>(ch)];
        v = l2.run(l1.run(h2.run(h1.run(v))));
        acc += v * v;
        if ((i + 1) % static_cast<size_t>(frame) == 0) {
            out.push_back(10 * std::log10(acc / frame + 1e-14));
            acc = 0;
        }
    }
    return out;
}

}  // namespace meter
