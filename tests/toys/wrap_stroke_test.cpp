// Strokes over the game's bubble-wrap sheet at any speed: the fingertip follows its path since
// the last frame, so every cell a stroke crosses pops, in the order crossed, with one pop sound
// each, however few frames the stroke takes; and the soap bubbles a stroke goes through burst.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/input/pointer_events.h"
#include "engine/physics2d/collider2d.h"
#include "game/toys/toy_scenes.h"
#include "toy_world.h"
#include "toys/bubble_wrap.h"
#include "toys/soap_bubbles.h"

namespace {

using L = game::ToyLayout;
using Cell = std::pair<int, int>;  // row, column

// Counts the pop sounds started, by the trace's own record (a source restarted in the same
// frame still counts twice).
struct PopTrace : toytest::ParticleTrace {
    int plays = 0;
    void audio(std::string_view, bool play, std::string_view) override { plays += play; }
};

struct WrapWorld {
    toytest::ToyWorld w;
    PopTrace trace;
    game::WrapToy toy{};
    game::WrapPlacement at = game::placeWrapSheet(1080, 1920);
    std::vector<Cell> order;  // cells in the order they popped

    WrapWorld() {
        w.e.setTrace(&trace);
        w.load([&](engine::Engine& e) { toy = game::buildBubbleWrap(e, nullptr); });
        w.frame();
    }
    ~WrapWorld() { w.e.setTrace(nullptr); }
    toys::BubbleWrap* cell(Cell c) const {
        return toy.sheet->child(c.first * L::kWrapColumns + c.second)
            .GetComponent<toys::BubbleWrap>();
    }
    glm::vec2 centre(Cell c) const { return at.cellCentre(c.first, c.second); }
    // One frame; the cells that popped in it are added to `order`, nearest the stroke's start
    // first (popping happens inside the frame, so the order within it is read from `from`).
    void frame(glm::vec2 from) {
        std::vector<bool> before(static_cast<std::size_t>(L::kWrapRows * L::kWrapColumns));
        for (int i = 0; i < L::kWrapRows * L::kWrapColumns; ++i)
            before[static_cast<std::size_t>(i)] =
                cell({i / L::kWrapColumns, i % L::kWrapColumns})->popped();
        w.frame();
        std::vector<Cell> now;
        for (int i = 0; i < L::kWrapRows * L::kWrapColumns; ++i) {
            Cell c{i / L::kWrapColumns, i % L::kWrapColumns};
            if (!before[static_cast<std::size_t>(i)] && cell(c)->popped()) now.push_back(c);
        }
        std::sort(now.begin(), now.end(), [&](Cell a, Cell b) {
            return glm::length(centre(a) - from) < glm::length(centre(b) - from);
        });
        order.insert(order.end(), now.begin(), now.end());
    }
    // A stroke of finger `id` from `a` to `b` in `frames` frames (at least one), then a lift.
    void stroke(glm::vec2 a, glm::vec2 b, int frames, int id = 0) {
        for (int f = 0; f <= frames; ++f) {
            w.pointer.touch(a + (b - a) * (static_cast<float>(f) / static_cast<float>(frames)), id);
            frame(a);
        }
        w.pointer.lift(id);
        w.frame();
    }
    std::vector<Cell> popped() const {
        std::vector<Cell> out;
        for (int r = 0; r < L::kWrapRows; ++r)
            for (int c = 0; c < L::kWrapColumns; ++c)
                if (cell({r, c})->popped()) out.push_back({r, c});
        return out;
    }
};

std::vector<Cell> row(int r) {
    std::vector<Cell> out;
    for (int c = 0; c < L::kWrapColumns; ++c)
        out.push_back({r, c});
    return out;
}

// The cells whose dome (the collider's circle) a fingertip of radius `radius` touches on the
// segment a-b, by exact distance: what a stroke must pop.
std::vector<Cell> touchedBy(const WrapWorld& ww, glm::vec2 a, glm::vec2 b, float radius) {
    std::vector<Cell> out;
    for (int r = 0; r < L::kWrapRows; ++r)
        for (int c = 0; c < L::kWrapColumns; ++c) {
            glm::vec2 p = ww.centre({r, c});
            glm::vec2 ab = b - a;
            float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
            float reach = ww.at.pitch * 0.46f + radius;
            if (glm::length(a + ab * t - p) <= reach - 1.0f) out.push_back({r, c});
        }
    return out;
}

TEST(WrapStroke, EveryCellAStrokeCrossesPopsInOrderWithOneSoundEach) {
    const glm::vec2 left(0.0f, 0.0f), right(1080.0f, 0.0f);
    struct Case {
        const char* what;
        int frames;      // the stroke's length in frames: fewer is faster
        int rowA, rowB;  // along the middle of rowA, or along the seam of rowA and rowB
        bool leftToRight;
    };
    const Case cases[] = {
        {"a flick across the sheet in one frame", 1, 6, 6, true},
        {"a flick in two frames, right to left", 2, 6, 6, false},
        {"a quick sweep in four frames", 4, 3, 3, true},
        {"a slow sweep, a few pixels a frame", 200, 9, 9, false},
        {"along the seam between two rows, quick", 3, 6, 7, true},
        {"along the seam, slow", 120, 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WrapWorld ww;
        float y = 0.5f * (ww.centre({c.rowA, 0}).y + ww.centre({c.rowB, 0}).y);
        glm::vec2 a = (c.leftToRight ? left : right) + glm::vec2(0, y);
        glm::vec2 b = (c.leftToRight ? right : left) + glm::vec2(0, y);
        ww.stroke(a, b, c.frames);
        std::vector<Cell> expected = row(c.rowA);
        if (c.rowB != c.rowA) {
            std::vector<Cell> other = row(c.rowB);
            expected.insert(expected.end(), other.begin(), other.end());
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ww.popped(), expected);
        EXPECT_EQ(ww.trace.plays, static_cast<int>(expected.size()));
        // In the order crossed: the columns come one after the other along the stroke.
        ASSERT_EQ(ww.order.size(), expected.size());
        for (std::size_t i = 1; i < ww.order.size(); ++i) {
            int was = ww.order[i - 1].second, is = ww.order[i].second;
            EXPECT_TRUE(c.leftToRight ? is >= was : is <= was) << "pop " << i;
        }
    }
}

TEST(WrapStroke, ADiagonalFlickPopsWhatTheFingertipTouchesAndNothingElse) {
    WrapWorld ww;
    glm::vec2 a = ww.centre({1, 0}), b = ww.centre({8, 7});
    ww.stroke(a, b, 2);
    float radius = ww.w.e.pointers().fingertipRadius();
    std::vector<Cell> expected = touchedBy(ww, a, b, radius);
    std::vector<Cell> popped = ww.popped();
    ASSERT_GE(expected.size(), 8u);
    // Every cell the fingertip clearly reaches pops; a cell only grazed within a pixel may
    // go either way, and nothing farther pops.
    for (Cell c : expected)
        EXPECT_NE(std::find(popped.begin(), popped.end(), c), popped.end())
            << "missed " << c.first << "," << c.second;
    std::vector<Cell> reach = touchedBy(ww, a, b, radius + 2.0f);
    for (Cell c : popped)
        EXPECT_NE(std::find(reach.begin(), reach.end(), c), reach.end())
            << "popped far off " << c.first << "," << c.second;
    EXPECT_EQ(ww.trace.plays, static_cast<int>(popped.size()));
}

TEST(WrapStroke, TwoFingersFlickingAtOnceEachPopTheirOwnRowInTheirOwnOrder) {
    WrapWorld ww;
    float y1 = ww.centre({2, 0}).y, y2 = ww.centre({11, 0}).y;
    for (int f = 0; f <= 2; ++f) {
        float t = static_cast<float>(f) / 2.0f;
        ww.w.pointer.touch({1080.0f * t, y1}, 0);
        ww.w.pointer.touch({1080.0f * (1.0f - t), y2}, 1);
        ww.w.frame();
    }
    std::vector<Cell> expected = row(2);
    std::vector<Cell> other = row(11);
    expected.insert(expected.end(), other.begin(), other.end());
    EXPECT_EQ(ww.popped(), expected);
    EXPECT_EQ(ww.trace.plays, 16);
}

// A finger that lands and flicks on within the same frame (a quick flick at a low frame rate):
// the stretch from where it landed counts as well.
TEST(WrapStroke, AFlickThatLandsAndMovesInOneFramePopsFromWhereItLanded) {
    for (bool mouse : {false, true}) {
        SCOPED_TRACE(mouse ? "the mouse" : "a finger");
        WrapWorld ww;
        glm::vec2 a = ww.centre({4, 0}) - glm::vec2(ww.at.pitch, 0.0f), b = ww.centre({4, 7});
        engine::Input& in = ww.w.e.input();
        if (mouse) {
            in.touches.clear();
            in.mousePosition = b;
            in.mouseHeld = in.mouseDownThisFrame = true;
            in.mouseLanded = true;
            in.mouseLandedAt = a;
        } else {
            in.touches = {{0, b, true, a}};
            in.mousePosition = b;
            in.mouseHeld = in.mouseDownThisFrame = true;
        }
        ww.w.e.tick(1.0f / 60.0f);
        EXPECT_EQ(ww.popped(), row(4));
        EXPECT_EQ(ww.trace.plays, 8);
    }
}

// The mouse let go in a frame in which it also moved on: the stretch to where it let go counts.
TEST(WrapStroke, AMouseLetGoAfterMovingOnInItsFrameStrokesToWhereItLetGo) {
    WrapWorld ww;
    glm::vec2 a = ww.centre({9, 0}) - glm::vec2(ww.at.pitch, 0.0f), b = ww.centre({9, 7});
    engine::Input& in = ww.w.e.input();
    in.touches.clear();
    in.mousePosition = a;
    in.mouseHeld = in.mouseDownThisFrame = true;
    ww.w.e.tick(1.0f / 60.0f);
    in.mouseDownThisFrame = false;
    in.mouseHeld = false;
    in.mouseUpThisFrame = true;
    in.mousePosition = b;
    ww.w.e.tick(1.0f / 60.0f);
    EXPECT_EQ(ww.popped(), row(9));
    // Then it hovers: moving on pops only what it is over.
    in.mouseUpThisFrame = false;
    in.mousePosition = ww.centre({2, 7});
    ww.w.e.tick(1.0f / 60.0f);
    EXPECT_EQ(ww.popped().size(), 9u);
}

TEST(WrapStroke, AHeldStillFingerAndAHoveringMousePopOnlyWhatIsUnderThem) {
    WrapWorld ww;
    // A finger landing on a cell's middle pops that cell alone; held, nothing more.
    ww.w.pointer.touch(ww.centre({5, 3}));
    ww.w.frames(5);
    EXPECT_EQ(ww.popped(), (std::vector<Cell>{{5, 3}}));
    ww.w.pointer.lift();
    ww.w.frame();
    // A hovering mouse that jumps across the sheet is where it is, not a stroke.
    ww.w.pointer.mouse = ww.centre({12, 0});
    ww.w.frame();
    ww.w.pointer.mouse = ww.centre({12, 7});
    ww.w.frame();
    EXPECT_EQ(ww.popped(), (std::vector<Cell>{{5, 3}, {12, 0}, {12, 7}}));
}

// A finger stroked through soap bubbles bursts each it goes through; a hovering mouse does not.
TEST(SoapBubbleStroke, AStrokeBurstsTheBubblesItCrosses) {
    for (bool held : {true, false}) {
        SCOPED_TRACE(held ? "finger" : "hovering mouse");
        toytest::ToyWorld w;
        std::vector<toys::SoapBubble*> bubbles;
        w.load([&](engine::Engine& e) {
            auto& gun = e.CreateObject("Gun");
            gun.AddComponent<toys::SoapBubblesGun>()->rate = 0.001f;
            for (int i = 0; i < 5; ++i) {
                auto& b = e.CreateObject("Bubble" + std::to_string(i), &gun);
                b.transform().setLocalPosition({static_cast<float>(i * 2 - 4), 0.0f, 0.0f});
                auto* sb = b.AddComponent<toys::SoapBubble>();
                sb->upSpeed = sb->upSpeedFork = sb->sideMagnitude = 0.0f;
                sb->lifetime = 100.0f;
                sb->collider = b.AddComponent<engine::CircleCollider2D>();
                b.AddComponent<toys::BurstOnSlide>();
                bubbles.push_back(sb);
            }
        });
        w.frame();
        for (int f = 0; f <= 1; ++f) {
            glm::vec2 p = w.px({f == 0 ? -6.0f : 6.0f, 0.0f, 0.0f});
            if (held)
                w.pointer.touch(p);
            else
                w.pointer.mouse = p;
            w.frame();
        }
        int burst = 0;
        for (auto* b : bubbles)
            burst += !b->collider->enabled();
        EXPECT_EQ(burst, held ? 5 : 0);
    }
}

}  // namespace
