// The slime as a player sees and hears it, through the game binary: every catalogue slime
// dents clearly under a held finger, a drag pulls its outline along, and the squish
// is louder and grainier while the finger drags than while it rests.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/wav.h"
#include "engine/render/png_image.h"
#include "slime_points.h"
#include "support/game_run.h"

namespace {

// The puck's box at 1080x1920, pixels from the top left: wide enough for its whole outline.
constexpr int kBoxX = 200, kBoxY = 660, kBoxW = 680, kBoxH = 560;
// Where the outline is looked for: wider, for a body pulled far to one side.
constexpr int kEdgeX = 100, kEdgeW = 900;

engine::PixelImage load(const game_run::GameRun& r, const std::string& name) {
    engine::PixelImage img;
    std::string error;
    EXPECT_TRUE(engine::readPng(r.file(name), img, &error)) << error;
    return img;
}

// Root mean square of the RGB difference over the puck's box, 0 (same) to 1.
double boxRmse(const engine::PixelImage& a, const engine::PixelImage& b) {
    double sum = 0.0;
    for (int y = kBoxY; y < kBoxY + kBoxH; ++y)
        for (int x = kBoxX; x < kBoxX + kBoxW; ++x) {
            const uint8_t* p = a.at(x, y);
            const uint8_t* q = b.at(x, y);
            for (int c = 0; c < 3; ++c) {
                double d = (double(p[c]) - double(q[c])) / 255.0;
                sum += d * d;
            }
        }
    return std::sqrt(sum / (3.0 * kBoxW * kBoxH));
}

// Columns of the puck's left and right edge on each row of the box: the first and last pixel
// that differs from the wall just outside the box by more than a faint shadow does.
std::vector<int> edges(const engine::PixelImage& img) {
    std::vector<int> out;
    for (int y = kBoxY; y < kBoxY + kBoxH; y += 4) {
        const uint8_t* wall = img.at(kEdgeX - 40, y);
        auto differs = [&](int x) {
            const uint8_t* p = img.at(x, y);
            int d = 0;
            for (int c = 0; c < 3; ++c)
                d = std::max(d, std::abs(int(p[c]) - int(wall[c])));
            return d > 24;
        };
        int left = kEdgeX, right = kEdgeX + kEdgeW - 1;
        while (left < right && !differs(left))
            ++left;
        while (right > left && !differs(right))
            --right;
        out.push_back(left);
        out.push_back(right);
    }
    return out;
}

}  // namespace

TEST(SlimeFeel, EverySlimeDentsClearlyUnderAHeldFinger) {
    for (int slime = 0; slime < 6; ++slime) {
        SCOPED_TRACE("slime " + std::to_string(slime));
        auto r = game_run::runGame("slime_feel_dent_" + std::to_string(slime), "",
                                   "2 click " + slimetest::pickerButton(slime) +
                                       "\n30 screenshot {dir}/rest.png\n31 touch 0 540 1060\n"
                                       "90 screenshot {dir}/held.png\n90 quit\n");
        ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
        EXPECT_GE(boxRmse(load(r, "rest.png"), load(r, "held.png")), 0.04);
    }
}

// Over a square `half` px either side of (x, y) (pixels from the top left): the root mean
// square of the RGB difference (0 to 1) and how much darker `b` is than `a` on average (0 to
// 255 of luminance).
struct RegionChange {
    double rmse = 0.0, darker = 0.0;
};
RegionChange regionChange(const engine::PixelImage& a, const engine::PixelImage& b, int x0, int y0,
                          int half = 50) {
    double sum = 0.0, dl = 0.0;
    int n = 0;
    for (int y = y0 - half; y < y0 + half; ++y)
        for (int x = x0 - half; x < x0 + half; ++x, ++n) {
            const uint8_t* p = a.at(x, y);
            const uint8_t* q = b.at(x, y);
            for (int c = 0; c < 3; ++c) {
                double d = (double(p[c]) - double(q[c])) / 255.0;
                sum += d * d;
            }
            auto lum = [](const uint8_t* v) { return 0.3 * v[0] + 0.59 * v[1] + 0.11 * v[2]; };
            dl += lum(p) - lum(q);
        }
    return {std::sqrt(sum / (3.0 * n)), dl / n};
}

namespace {

// A screen shape a player holds, pixels.
struct ScreenShape {
    int w, h;
};

std::string shapeName(ScreenShape s) {
    return std::to_string(s.w) + "x" + std::to_string(s.h);
}

// The slime's box in a picture of the red rubber one at rest (pixels, origin top left), found
// by its colour, which neither the pale wall nor the shadow on it shows: the rows above and
// below the screen's middle (which it covers on every shape) with red near the middle, and on
// them the red reaching out from it, a pale highlight or a few pale rows inside the body
// bridged (up to `gap` pixels across, a quarter of that up and down).
struct SlimeBox {
    int left = 0, right = 0, top = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};
SlimeBox findSlime(const engine::PixelImage& img, int gap) {
    auto red = [&](int x, int y) {
        const uint8_t* p = img.at(x, y);
        return int(p[0]) - int(p[1]) > 40 && int(p[0]) - int(p[2]) > 40;
    };
    const int cx = img.width / 2, cy = img.height / 2;
    // The outermost red pixel of row y going from the middle by dx, before `gap` that are not;
    // the middle itself when there is none.
    auto reach = [&](int y, int dx) {
        int last = cx;
        for (int x = cx, quiet = 0; quiet < gap && x + dx >= 0 && x + dx < img.width; ++quiet) {
            x += dx;
            if (red(x, y)) {
                last = x;
                quiet = -1;
            }
        }
        return last;
    };
    SlimeBox b{cx, cx, cy, cy};
    for (int dy : {-1, 1})
        for (int y = cy, quiet = 0; quiet < gap / 4 && y + dy >= 0 && y + dy < img.height;
             ++quiet) {
            y += dy;
            const int l = reach(y, -1), r = reach(y, 1);
            if (l == cx && r == cx && !red(cx, y)) continue;
            quiet = -1;
            b.left = std::min(b.left, l);
            b.right = std::max(b.right, r);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
        }
    return b;
}

}  // namespace

class SlimeTwoFingers : public ::testing::TestWithParam<ScreenShape> {};

TEST_P(SlimeTwoFingers, MakeTwoDentsThatReadOnEverySlime) {
    // Two fingers held a second a fingertip's width apart (280 px of the 1080 across a phone's
    // narrow side, about 1.8 cm), over the slime's upper middle: each one's own region, against
    // the rest picture, changes and darkens (a hollow, not only the whole slime swelling), on
    // the pale and matte slimes as on the glossy ones, and the two hollows stay apart. On a tall
    // phone as on the reference one and on a phone turned sideways: a player's fingers are as
    // far apart on any of them.
    const ScreenShape s = GetParam();
    const std::string size = "--size " + shapeName(s);
    auto where = game_run::runGame(
        "slime_feel_where_" + shapeName(s), size,
        "2 click " + slimetest::pickerButton(0) + "\n30 screenshot {dir}/rest.png\n30 quit\n");
    ASSERT_EQ(where.status, 0) << where.read("stderr.txt");
    const double k = std::min(s.w, s.h) / 1080.0;  // pixels of this screen per reference pixel
    const SlimeBox box = findSlime(load(where, "rest.png"), static_cast<int>(160 * k));
    ASSERT_GT(box.width(), 400 * k) << "the slime on screen";
    ASSERT_GT(box.height(), 300 * k) << "the slime on screen";
    auto px = [&](double v) { return static_cast<int>(std::lround(v * k)); };
    const int mid = (box.left + box.right) / 2;
    const int row =
        (box.top + box.bottom) / 2 - static_cast<int>(std::lround(0.095 * box.height()));
    const int fingers[2] = {mid - px(140), mid + px(140)};
    for (int slime = 0; slime < 6; ++slime) {
        SCOPED_TRACE("slime " + std::to_string(slime));
        const std::string y = " " + std::to_string(s.h - row);
        auto r = game_run::runGame(
            "slime_feel_two_" + shapeName(s) + "_" + std::to_string(slime), size,
            "2 click " + slimetest::pickerButton(slime) + "\n30 screenshot {dir}/rest.png\n" +
                "31 touch 0 " + std::to_string(fingers[0]) + y + "\n31 touch 1 " +
                std::to_string(fingers[1]) + y + "\n90 screenshot {dir}/held.png\n90 quit\n");
        ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
        const engine::PixelImage rest = load(r, "rest.png"), held = load(r, "held.png");
        for (int x : fingers) {
            SCOPED_TRACE("the finger at x " + std::to_string(x));
            const RegionChange c = regionChange(rest, held, x, row, px(50));
            // As much on the pearly and the matte slimes as on the glossy ones' faintest dent.
            EXPECT_GE(c.rmse, 0.1);
            EXPECT_GE(c.darker, 20.0);
        }
        // Along the fingers' row, columns 20 px wide: each finger's hollow darkens most near it,
        // and a ridge between them stays lighter than both (one broad hollow would be darkest
        // there). The hollows sit a little inward of the fingers, as the push runs into the
        // tilted body.
        double left = -1e9, right = -1e9, ridge = 1e9;
        for (int step = 0; step <= 19; ++step) {
            const int x = fingers[0] + px(20 * step - 60);
            const double d = regionChange(rest, held, x, row, px(10)).darker;
            if (x <= fingers[0] + px(60)) left = std::max(left, d);
            if (x >= fingers[1] - px(120)) right = std::max(right, d);
            if (x >= fingers[0] + px(60) && x <= fingers[1] - px(100)) ridge = std::min(ridge, d);
        }
        EXPECT_LE(ridge, std::min(left, right) - 20.0) << "left " << left << ", right " << right;
    }
}

// The reference phone, two tall ones (also the page on 360x800 and 412x915 phones at three
// pixels a point) and a 844x390 phone turned sideways.
INSTANTIATE_TEST_SUITE_P(Shapes, SlimeTwoFingers,
                         ::testing::Values(ScreenShape{1080, 1920}, ScreenShape{1080, 2400},
                                           ScreenShape{1236, 2745}, ScreenShape{2532, 1170}),
                         [](const ::testing::TestParamInfo<ScreenShape>& i) {
                             return shapeName(i.param);
                         });

TEST(SlimeFeel, ADragPullsEverySlimesOutlineAlongAndItComesBackToRest) {
    // A finger pressed at the middle and dragged 250 px to the right in half a second: the
    // surface under it is pulled along, so the outline's right side follows it by at least 8 %
    // of the body's width; 2.5 s after the lift the slime is back at rest.
    for (int slime = 0; slime < 6; ++slime) {
        SCOPED_TRACE("slime " + std::to_string(slime));
        std::string script = "2 click " + slimetest::pickerButton(slime) +
                             "\n30 screenshot {dir}/rest.png\n31 touch 0 540 1000\n";
        for (int i = 1; i <= 30; ++i)
            script += std::to_string(31 + i) + " touch 0 " + std::to_string(540 + 250 * i / 30) +
                      " 1000\n";
        script +=
            "61 screenshot {dir}/drag.png\n62 lift 0\n"
            "212 screenshot {dir}/back.png\n212 quit\n";
        auto r = game_run::runGame("slime_feel_drag_" + std::to_string(slime), "", script);
        ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
        std::vector<int> rest = edges(load(r, "rest.png")), drag = edges(load(r, "drag.png")),
                         back = edges(load(r, "back.png"));
        ASSERT_EQ(rest.size(), drag.size());
        ASSERT_EQ(rest.size(), back.size());
        int width = 0, pulled = 0, away = 0, rows = 0;
        for (size_t i = 0; i + 1 < rest.size(); i += 2) {
            // Rows through the body in every picture: its edges well apart.
            if (rest[i + 1] - rest[i] < 200 || drag[i + 1] - drag[i] < 200 ||
                back[i + 1] - back[i] < 200)
                continue;
            ++rows;
            width = std::max(width, rest[i + 1] - rest[i]);
            pulled = std::max(pulled, drag[i + 1] - rest[i + 1]);
            away =
                std::max({away, std::abs(back[i] - rest[i]), std::abs(back[i + 1] - rest[i + 1])});
        }
        ASSERT_GT(rows, 50);
        ASSERT_GT(width, 400);
        EXPECT_GE(pulled, 0.08 * width) << "the right side moved " << pulled << " of " << width;
        EXPECT_LE(away, 0.01 * width) << "still " << away << " px off its rest outline";
    }
}

TEST(SlimeFeel, ADragSoundsLouderAndGrainierThanAStillPress) {
    // Two seconds held still, let go, then two seconds of a finger rubbing back and forth.
    std::string script = "30 touch 0 540 1000\n150 lift 0\n";
    for (int i = 0; i <= 120; ++i) {
        int p = i % 32;
        int x = p < 16 ? 300 + 30 * p : 300 + 30 * (32 - p);
        script += std::to_string(200 + i) + " touch 0 " + std::to_string(x) + " 1000\n";
    }
    script += "321 lift 0\n360 quit\n";
    auto r = game_run::runGame("slime_feel_sound", "--audio {dir}/out.wav", script);
    ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
    engine::WavData wav;
    std::string error;
    ASSERT_TRUE(engine::readWav(r.file("out.wav"), wav, error)) << error;
    auto rms = [&](double from, double to) {
        double sum = 0.0;
        size_t a = size_t(from * 48000) * 2, b = size_t(to * 48000) * 2;
        for (size_t i = a; i < b; ++i)
            sum += double(wav.samples[i]) * wav.samples[i];
        return std::sqrt(sum / double(b - a));
    };
    const double still = rms(0.8, 2.4), dragged = rms(3.6, 5.2);
    ASSERT_GT(still, 0.0);
    EXPECT_GE(20.0 * std::log10(dragged / still), 3.0) << still << " " << dragged;
    // The grain layer plays only while the finger is down.
    auto grain = r.select("audio", "source", "SlimeToy/Slime/SlimeInput/GrainSound");
    ASSERT_FALSE(grain.empty());
    EXPECT_EQ(grain.back()["action"], "stop");
}

TEST(SlimeFeel, AMarbleLandingIsHeard) {
    auto r = game_run::runGame("slime_feel_marble", "",
                               "5 click SlimeToy/SlimeCanvas/SlimeScrollView/MarbleButton\n"
                               "120 quit\n");
    ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
    auto plays = r.select("audio", "action", "play");
    // The ambient mixer's loops start silently at frame 0 of every run; they are not the
    // marble's.
    std::erase_if(plays, [](const nlohmann::json& j) {
        return j["source"].get<std::string>().rfind("Mixer/", 0) == 0;
    });
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0]["clip"], "marble_landing");
    EXPECT_EQ(plays[0]["source"], "SlimeToy/Slime/Marbles/Marble");
    EXPECT_LT(plays[0]["frame"].get<int>(), 90) << "heard as it lands, not later";
}

TEST(SlimeFeel, AFingerFromAnotherToyNeverPressesTheSlime) {
    // A finger cutting the soap stays down while a second one taps "Next toy" (to the slime),
    // then moves over the slime: it belongs to the soap until it lifts. A new finger presses.
    auto r = game_run::runGame("slime_feel_foreign", "--toy soap",
                               "10 touch 0 540 1000\n11 touch 0 560 1000\n20 touch 1 540 1840\n"
                               "24 lift 1\n60 touch 0 570 1000\n90 lift 0\n100 touch 2 540 1000\n"
                               "110 lift 2\n120 quit\n");
    ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
    auto loops = r.select("audio", "source", "SlimeToy/Slime/SlimeInput/LoopSound");
    ASSERT_FALSE(loops.empty()) << "the slime was shown and pressed";
    EXPECT_EQ(loops.front()["action"], "play");
    EXPECT_EQ(loops.front()["frame"], 100);
}
