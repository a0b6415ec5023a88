// The game's synthesised clips, judged the way a listener (and a mixer) would meet them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/sound/slime_sounds.h"
#include "game/sound/toy_sounds.h"

namespace {

using engine::AudioClip;
using engine::AudioClipRef;

// --- Measures --------------------------------------------------------------------------------

constexpr int kRate = 48000;
// 960 samples, the length of the stretch measured at either end of a loop when its seam is judged.
constexpr int k20ms = kRate / 50;

// Root mean square over the half-open range [from, to). The divisor is at least 1, so an empty
// range gives 0 instead of dividing by zero.
double rms(const std::vector<float>& s, size_t from, size_t to) {
    double e = 0;
    for (size_t i = from; i < to; ++i)
        e += double(s[i]) * s[i];
    return std::sqrt(e / double(std::max<size_t>(1, to - from)));
}
// Amplitude to decibels: 1.0 gives 0 dB, 0.5 about -6 dB. The floor of 1e-12 turns pure silence
// into -240 dB, so the means and differences taken later stay finite.
double db(double x) {
    return 20.0 * std::log10(std::max(x, 1e-12));
}
float peak(const std::vector<float>& s, size_t from, size_t to) {
    float p = 0;
    for (size_t i = from; i < to; ++i)
        p = std::max(p, std::abs(s[i]));
    return p;
}

// In-place radix-2 transform, so the length must be a power of two. The result isn't scaled by the
// length; the measures built on it use ratios, where such a factor cancels.
void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // Puts the samples in bit-reversed order, which the in-place passes below need. j is i with
    // its bits reversed, counted up from the top bit: for n = 8, i = 1, 2, 3 gives j = 4, 2, 6.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Swapping only when i < j moves each pair once; without the test the second visit would
        // undo the first.
        if (i < j) std::swap(a[i], a[j]);
    }
    // Each pass joins neighbouring transforms of len / 2 points into one of len points, from pairs
    // up to the whole array.
    for (size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2 * M_PI / double(len);
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (size_t i = 0; i < n; i += len) {
            // The factor starts again from 1 for each block, so rounding from the repeated
            // multiplication can't build up across blocks.
            std::complex<double> w(1);
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

// Power spectrum summed over Hann-windowed frames of 2048 (bins of 23.4 Hz).
std::vector<double> powerSpectrum(const std::vector<float>& s) {
    // Must be a power of two for fft() and must match the 2048 in binHz(). Half the bins are kept,
    // because the spectrum of real samples mirrors itself in the other half.
    constexpr size_t n = 2048;
    std::vector<double> power(n / 2, 0.0);
    std::vector<std::complex<double>> frame(n);
    // Frames overlap by half. The start == 0 case gives a clip shorter than one frame a single
    // frame, padded with zeros; in a longer clip only whole frames count.
    for (size_t start = 0; start + n <= s.size() || start == 0; start += n / 2) {
        for (size_t i = 0; i < n; ++i) {
            // The window fades each frame to nothing at its edges. Cutting the sound off square
            // would smear energy into high bins, which the strict limit above 18 kHz would then
            // count.
            const double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / n);
            frame[i] = start + i < s.size() ? w * s[start + i] : 0.0;
        }
        fft(frame);
        for (size_t k = 0; k < n / 2; ++k)
            power[k] += std::norm(frame[k]);
        if (start + n >= s.size()) break;
    }
    return power;
}
// Holds for clips at kRate only, which the format test asserts. Bin 100 is 100 * 48000 / 2048 =
// 2343.75 Hz.
double binHz(size_t k) {
    return double(k) * kRate / 2048.0;
}

// The mean frequency weighted by power: equal power in bins 10 and 30 gives bin 20, or 468.75 Hz.
// Loudness cancels out. An all-zero spectrum gives 0 / 0, and since comparisons with NaN are
// false, a silent clip fails the expectations that use this.
double centroidHz(const std::vector<double>& power) {
    double num = 0, den = 0;
    for (size_t k = 0; k < power.size(); ++k) {
        num += binHz(k) * power[k];
        den += power[k];
    }
    return num / den;
}
// A share from 0 to 1. The bin exactly at hz counts as above: 18000 Hz is bin 768, so bins 768 to
// 1023 are summed. Callers take 1 minus this for the share below.
double fractionAbove(const std::vector<double>& power, double hz) {
    double hi = 0, all = 0;
    for (size_t k = 0; k < power.size(); ++k) {
        all += power[k];
        if (binHz(k) >= hz) hi += power[k];
    }
    return hi / all;
}
// Share of energy per octave band, 31 Hz .. 16 kHz, in dB.
std::vector<double> octaveProfile(const std::vector<double>& power) {
    std::vector<double> bands(10, 1e-12);
    double all = 0;
    // Starts at bin 1, since bin 0 is 0 Hz and has no logarithm; a constant offset therefore
    // doesn't enter the profile.
    for (size_t k = 1; k < power.size(); ++k) {
        // Bin 43, at about 1008 Hz, is 32.25 times 31.25 Hz and falls in band 5. Bin 1, at 23.4
        // Hz, would come out as band -1, so the clamp puts it in band 0.
        const int b = std::clamp(int(std::floor(std::log2(binHz(k) / 31.25))), 0, 9);
        bands[size_t(b)] += power[k];
        all += power[k];
    }
    // Dividing by the total makes the profile independent of loudness: a band with a quarter of
    // the energy reads about -6 dB. The added 1e-9 stops an empty band near -90 dB, so it can't
    // swamp the comparison of two clips.
    for (double& b : bands)
        b = 10 * std::log10(b / all + 1e-9);
    return bands;
}
// How much the level moves: standard deviation of the 10 ms RMS, in dB, over the loud part.
double levelWobbleDb(const std::vector<float>& s) {
    std::vector<double> levels;
    for (size_t i = 0; i + 480 <= s.size(); i += 480)
        levels.push_back(db(rms(s, i, i + 480)));
    double top = -300;
    for (double l : levels)
        top = std::max(top, l);
    // Frames more than 50 dB under the loudest are dropped, or the silent end of a one-shot would
    // outweigh the movement in the sound itself. The loudest frame always stays, so a clip of at
    // least 480 samples leaves something to average.
    std::erase_if(levels, [&](double l) { return l < top - 50; });
    double mean = 0, var = 0;
    for (double l : levels)
        mean += l;
    mean /= double(levels.size());
    for (double l : levels)
        var += (l - mean) * (l - mean);
    return std::sqrt(var / double(levels.size()));
}

// --- Every clip the game makes, built once --------------------------------------------------

enum class Kind { Loop, OneShot };
// The kind decides which tests a clip goes through, and the two limits, both inclusive, bound its
// length in seconds.
struct Clip {
    AudioClipRef clip;
    Kind kind;
    double minSeconds, maxSeconds;
};

// Synthesised on the first call and then shared by the tests, so clipNamed() can hand out
// references into it. The order of the pushes matters: the name test compares the whole list in
// sequence.
const std::vector<Clip>& allClips() {
    static const std::vector<Clip> clips = [] {
        std::vector<Clip> out;
        for (auto v : game::sounds::kSlimeVoices) {
            const auto s = game::sounds::makeSlimeSounds(v);
            out.push_back({s.loop, Kind::Loop, 1.0, 3.0});
            out.push_back({s.release, Kind::OneShot, 0.2, 1.0});
        }
        for (int i = 0; i < game::sounds::kWrapPopVariants; ++i)
            out.push_back({game::sounds::makeWrapPop(i), Kind::OneShot, 0.03, 0.3});
        for (int i = 0; i < game::sounds::kBubblePopVariants; ++i)
            out.push_back({game::sounds::makeBubblePop(i), Kind::OneShot, 0.03, 0.3});
        out.push_back({game::sounds::makeSoapScrape(), Kind::Loop, 0.3, 3.0});
        return out;
    }();
    return clips;
}
// An unknown name throws, so a misspelt one fails its test at once instead of measuring some other
// clip.
const Clip& clipNamed(const std::string& name) {
    for (const auto& c : allClips()) {
        if (c.clip->name == name) return c;
    }
    throw std::runtime_error("no clip " + name);
}

TEST(SoundClips, EveryClipHasItsNameOnce) {
    // The names and the counts 4 and 3 are written out here, not taken from the game's constants.
    // A clip renamed, added, dropped, doubled or moved makes the two lists differ.
    std::vector<std::string> expected;
    for (const char* v : {"rubbery", "runny", "jelly", "putty", "crunchy", "fluffy"}) {
        expected.push_back(std::string("slime_") + v + "_loop");
        expected.push_back(std::string("slime_") + v + "_release");
    }
    for (int i = 0; i < 4; ++i)
        expected.push_back("wrap_pop_" + std::to_string(i));
    for (int i = 0; i < 3; ++i)
        expected.push_back("bubble_pop_" + std::to_string(i));
    expected.push_back("soap_scrape");
    std::vector<std::string> names;
    for (const auto& c : allClips())
        names.push_back(c.clip->name);
    EXPECT_EQ(names, expected);
}

// Format, level, DC and top end: what every clip must satisfy before anyone listens.
TEST(SoundClips, EveryClipIsCleanMonoAtMasteredLevel) {
    for (const auto& c : allClips()) {
        const AudioClip& a = *c.clip;
        SCOPED_TRACE(a.name);
        // Rate and channel count are asserted before anything is measured, because binHz() and the
        // windows counted in samples assume 48 kHz mono.
        ASSERT_EQ(a.sampleRate, 48000);
        ASSERT_EQ(a.channels, 1);
        EXPECT_GE(a.seconds(), c.minSeconds);
        EXPECT_LE(a.seconds(), c.maxSeconds);
        const auto& s = a.samples;
        // Has to come before peak(): std::max(p, NaN) returns p, so a NaN sample would pass
        // through the peak check unseen.
        ASSERT_TRUE(std::all_of(s.begin(), s.end(), [](float x) { return std::isfinite(x); }));
        // In linear terms a one-shot must peak between about 0.67 and 0.75, while a loop has only
        // the upper limit of 0.75.
        const float p = peak(s, 0, s.size());
        EXPECT_LT(p, 1.0f);
        // Loops are matched to the ambient loops' loudness, which may leave their peaks lower.
        if (a.name.find("_loop") != std::string::npos || a.name == "soap_scrape")
            EXPECT_LE(db(p), -2.5) << "peaks at most about -3 dBFS";
        else
            EXPECT_NEAR(db(p), -3.0, 0.5) << "peaks are mastered to about -3 dBFS";
        EXPECT_GT(db(rms(s, 0, s.size())), -36.0) << "not silent, not a lone click";
        double mean = 0;
        for (float x : s)
            mean += x;
        mean /= double(s.size());
        // 5e-4 is about -66 dBFS. An offset larger than that can be heard as a click when the clip
        // starts or stops.
        EXPECT_LT(std::abs(mean), 5e-4) << "DC offset";
        EXPECT_LT(fractionAbove(powerSpectrum(s), 18000), 1e-4)
            << "fizz near the Nyquist frequency";
    }
}

// Played back to back, a loop must not click or pump where its end meets its start.
TEST(SoundClips, LoopsMeetThemselvesSeamlessly) {
    for (const auto& c : allClips()) {
        if (c.kind != Kind::Loop) continue;
        const auto& s = c.clip->samples;
        SCOPED_TRACE(c.clip->name);
        std::vector<float> steps;
        float largest = 0;
        for (size_t i = 1; i < s.size(); ++i) {
            steps.push_back(std::abs(s[i] - s[i - 1]));
            largest = std::max(largest, steps.back());
        }
        const float seam = std::abs(s.front() - s.back());
        EXPECT_LE(seam, largest);
        // The 99th percentile of the steps between neighbouring samples: a two-second loop has
        // 95999 steps, and index 95039 leaves 960 from there up. nth_element reorders the steps,
        // which is harmless because the largest was noted while they were collected.
        std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
        EXPECT_LE(seam, steps[steps.size() * 99 / 100]) << "the seam step is an ordinary one";
        // The step test sees just two samples; this one compares the 20 ms on either side of the
        // seam. 3 dB allows a ratio of about 1.41 in level.
        const double first = db(rms(s, 0, k20ms)), last = db(rms(s, s.size() - k20ms, s.size()));
        EXPECT_NEAR(first, last, 3.0) << "energy jumps at the seam";
    }
}

// One-shots answer at once (a finger lifts, a cell bursts) and die away to true silence.
TEST(SoundClips, OneShotsStartAtOnceAndEndInSilence) {
    for (const auto& c : allClips()) {
        if (c.kind != Kind::OneShot) continue;
        const auto& s = c.clip->samples;
        SCOPED_TRACE(c.clip->name);
        // The last sample must be exactly zero, so that the output doesn't jump when the clip
        // stops.
        EXPECT_EQ(s.back(), 0.0f);
        EXPECT_LT(peak(s, s.size() - 480, s.size()), 1e-3f) << "last 10 ms above -60 dBFS";
        EXPECT_GT(peak(s, 0, 2400), 0.1f) << "nothing heard in the first 50 ms";
    }
}

TEST(SoundClips, BuildingTwiceGivesTheSameBytes) {
    // Compares bits, not values, so even 0.0 against -0.0 counts as a difference. The sizes are
    // compared first, which keeps memcmp within both buffers.
    auto same = [](const AudioClipRef& a, const AudioClipRef& b) {
        return a->samples.size() == b->samples.size() &&
               std::memcmp(a->samples.data(), b->samples.data(),
                           a->samples.size() * sizeof(float)) == 0;
    };
    // Calls the makers afresh, since allClips() would return the same stored clip both times and
    // prove nothing.
    for (auto v : game::sounds::kSlimeVoices) {
        const auto x = game::sounds::makeSlimeSounds(v), y = game::sounds::makeSlimeSounds(v);
        EXPECT_TRUE(same(x.loop, y.loop) && same(x.release, y.release))
            << game::sounds::slimeVoiceName(v);
    }
    EXPECT_TRUE(same(game::sounds::makeWrapPop(2), game::sounds::makeWrapPop(2)));
    EXPECT_TRUE(same(game::sounds::makeBubblePop(1), game::sounds::makeBubblePop(1)));
    EXPECT_TRUE(same(game::sounds::makeSoapScrape(), game::sounds::makeSoapScrape()));
}

// Each pair of clips in a family must differ audibly: in their spread over octaves, or in
// how much their level moves.
void expectFamilyDistinct(const std::vector<std::string>& names) {
    struct Features {
        std::vector<double> profile;
        double wobble;
    };
    // The features are worked out once per name, before the pairs are compared, so six voices need
    // six spectra for their 15 pairs.
    std::map<std::string, Features> f;
    for (const auto& n : names) {
        const auto& s = clipNamed(n).clip->samples;
        f[n] = {octaveProfile(powerSpectrum(s)), levelWobbleDb(s)};
    }
    for (size_t i = 0; i < names.size(); ++i) {
        for (size_t j = i + 1; j < names.size(); ++j) {
            const auto& a = f[names[i]];
            const auto& b = f[names[j]];
            double spread = 0;
            for (size_t k = 0; k < a.profile.size(); ++k)
                spread += std::abs(a.profile[k] - b.profile[k]);
            spread /= double(a.profile.size());
            // Either difference is enough. The spread is the mean over ten bands, so the bands
            // must differ by more than 20 dB in total.
            EXPECT_TRUE(spread > 2.0 || std::abs(a.wobble - b.wobble) > 1.5)
                << names[i] << " vs " << names[j] << ": octave difference " << spread
                << " dB, level movement " << a.wobble << " vs " << b.wobble << " dB";
        }
    }
}

TEST(SoundClips, SlimeVoicesDifferFromEachOther) {
    for (const char* part : {"_loop", "_release"}) {
        std::vector<std::string> names;
        for (auto v : game::sounds::kSlimeVoices)
            names.push_back(std::string("slime_") + game::sounds::slimeVoiceName(v) + part);
        expectFamilyDistinct(names);
    }
}

TEST(SoundClips, PopVariantsDifferFromEachOther) {
    auto centroid = [](const std::string& n) {
        return centroidHz(powerSpectrum(clipNamed(n).clip->samples));
    };
    // std::pair deduces const char* for both prefixes although the literals differ in length,
    // which gives the two entries the one type the list needs.
    for (const auto& [prefix, count] : {std::pair{"wrap_pop_", 4}, std::pair{"bubble_pop_", 3}}) {
        for (int i = 0; i < count; ++i) {
            for (int j = i + 1; j < count; ++j) {
                const std::string a = prefix + std::to_string(i), b = prefix + std::to_string(j);
                const auto& x = clipNamed(a).clip->samples;
                const auto& y = clipNamed(b).clip->samples;
                // The logarithm treats a ratio and its inverse alike: 0.03 is about 3 % higher or
                // lower, whichever variant comes first.
                const double ratio = centroid(a) / centroid(b);
                EXPECT_TRUE(x.size() != y.size() || std::abs(std::log(ratio)) > 0.03)
                    << a << " and " << b << " differ neither in length nor in pitch";
            }
        }
    }
}

// What each voice is meant to be, as far as numbers can tell: brightness (spectral centroid)
// and how much energy sits low.
TEST(SoundClips, VoicesHaveTheirCharacter) {
    auto centroid = [](const std::string& n) {
        return centroidHz(powerSpectrum(clipNamed(n).clip->samples));
    };
    auto lowShare = [](const std::string& n, double hz) {
        return 1.0 - fractionAbove(powerSpectrum(clipNamed(n).clip->samples), hz);
    };
    // Thick putty is muffled, crunchy is crisp, fluffy sits between them.
    EXPECT_LT(centroid("slime_putty_loop") * 2, centroid("slime_crunchy_loop"));
    EXPECT_LT(centroid("slime_putty_loop"), centroid("slime_fluffy_loop"));
    EXPECT_GT(lowShare("slime_putty_loop", 2500), 0.95) << "putty must sound muffled";
    // Jelly boings low: most of its release lies below 400 Hz, and its loop is the lowest loop.
    EXPECT_GT(lowShare("slime_jelly_release", 400), 0.7);
    for (auto v : game::sounds::kSlimeVoices) {
        // Jelly is skipped because its centroid can't be less than itself.
        if (v == game::sounds::SlimeVoice::Jelly) continue;
        const std::string other = std::string("slime_") + game::sounds::slimeVoiceName(v) + "_loop";
        EXPECT_LT(centroid("slime_jelly_loop"), centroid(other)) << other;
    }
    // Fluffy is soft-edged, crunchy is all sharp edges: compare their crest factors.
    auto crestDb = [](const std::string& n) {
        // Crest factor is the peak's height over the average level. A change of volume moves both
        // by the same number of decibels, so loops mastered to different peaks compare fairly.
        const auto& s = clipNamed(n).clip->samples;
        return db(peak(s, 0, s.size())) - db(rms(s, 0, s.size()));
    };
    EXPECT_LT(crestDb("slime_fluffy_loop") + 2, crestDb("slime_crunchy_loop"));
    // A soap bubble is lighter (higher, no low body) than a cell of bubble wrap.
    EXPECT_GT(centroid("bubble_pop_0"), centroid("wrap_pop_0"));
    EXPECT_LT(1.0 - fractionAbove(powerSpectrum(clipNamed("bubble_pop_0").clip->samples), 400),
              0.01);
}

TEST(SoundClips, OutOfRangeRequestsAreRefusedClearly) {
    // Each family is asked for the first index past its end and for a negative one.
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"wrap -1", [] { game::sounds::makeWrapPop(-1); }},
        {"wrap 4", [] { game::sounds::makeWrapPop(game::sounds::kWrapPopVariants); }},
        {"bubble 3", [] { game::sounds::makeBubblePop(game::sounds::kBubblePopVariants); }},
        {"bubble -7", [] { game::sounds::makeBubblePop(-7); }},
    };
    for (const auto& [what, call] : cases) {
        SCOPED_TRACE(what);
        try {
            call();
            // Reached only when the call returned normally. An exception of another type isn't
            // caught here and fails the test through the framework.
            ADD_FAILURE() << "accepted";
        } catch (const std::out_of_range& e) {
            EXPECT_NE(std::string(e.what()).find("variant"), std::string::npos) << e.what();
        }
    }
    // Unknown voices raise invalid_argument, while a bad variant number raises out_of_range;
    // neither type derives from the other, so the two can't stand in for each other.
    EXPECT_THROW(game::sounds::makeSlimeSounds(static_cast<game::sounds::SlimeVoice>(42)),
                 std::invalid_argument);
    EXPECT_THROW(game::sounds::slimeVoiceName(static_cast<game::sounds::SlimeVoice>(-1)),
                 std::invalid_argument);
}

}  // namespace
