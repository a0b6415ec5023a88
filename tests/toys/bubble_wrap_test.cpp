// Bubble wrap: cells pop once as the pointer enters them, each with one sound; the sheet's
// reset restores exactly the popped cells; and the sheet the game builds fills the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/physics2d/collider2d.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "game/toys/toy_scenes.h"
#include "toy_world.h"
#include "toys/bubble_wrap.h"

namespace {

using engine::SceneObject;
using toys::BubbleWrap;
using toys::BubbleWrapParent;
using toytest::takePlays;

engine::SpriteRef named(const char* name) {
    auto s = std::make_shared<engine::Sprite>();
    s->name = name;
    return s;
}

// One row of five cells at x = -2 .. 2, one unit apart, with circles of radius 0.4, so that the
// points halfway between them are outside every cell.
struct Sheet {
    toytest::ToyWorld w;
    engine::SpriteRef intact = named("intact");
    engine::SpriteRef popped = named("popped");
    SceneObject* sheet = nullptr;
    BubbleWrapParent* parent = nullptr;
    std::vector<BubbleWrap*> cells;
    std::vector<engine::AudioSource*> pops;

    explicit Sheet(int sources = 3) {
        w.load([&](engine::Engine& e) {
            pops = w.sources("Pops", sources);
            sheet = &e.CreateObject("Sheet");
            parent = sheet->AddComponent<BubbleWrapParent>();
            parent->popSounds = pops;
            for (int i = 0; i < 5; ++i) {
                SceneObject& c = e.CreateObject("Cell" + std::to_string(i), sheet);
                c.transform().setLocalPosition({static_cast<float>(i - 2), 0.0f, 0.0f});
                auto* r = c.AddComponent<engine::SpriteRenderer>();
                r->sprite = intact;
                auto* col = c.AddComponent<engine::CircleCollider2D>();
                col->radius = 0.4f;
                auto* b = c.AddComponent<BubbleWrap>();
                b->renderer = r;
                b->collider = col;
                b->explodedBubble = popped;
                cells.push_back(b);
            }
        });
        w.frame();  // first frame: the cells take their intact picture
    }
    glm::vec2 at(float x) const { return w.px({x, 0.0f, 0.0f}); }
    std::string pictures() const {
        std::string s;
        for (auto* c : cells)
            s += c->renderer->sprite == popped ? 'x' : 'o';
        return s;
    }
};

enum class Device { Finger, HoveringMouse, HeldMouse };

void pointAt(toytest::Pointer& p, Device d, glm::vec2 at) {
    if (d == Device::Finger) {
        p.touch(at);
    } else {
        p.mouse = at;
        p.mouseHeld = d == Device::HeldMouse;
    }
}

TEST(BubbleWrap, SweepAcrossARowPopsEachCellOnceInOrderWithOneSoundEach) {
    struct Case {
        const char* what;
        Device device;
        bool leftToRight;
    };
    const Case cases[] = {
        {"finger, left to right", Device::Finger, true},
        {"finger, right to left", Device::Finger, false},
        {"hovering mouse", Device::HoveringMouse, true},
        {"held mouse, right to left", Device::HeldMouse, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sheet s;
        std::vector<int> order;
        // From beyond one end to beyond the other, in half-unit steps: centres and gaps.
        for (int step = 0; step <= 12; ++step) {
            float x = -3.0f + 0.5f * static_cast<float>(step);
            if (!c.leftToRight) x = -x;
            pointAt(s.w.pointer, c.device, s.at(x));
            std::string before = s.pictures();
            s.w.frame();
            std::string after = s.pictures();
            int newlyPopped = 0;
            for (int i = 0; i < 5; ++i)
                if (before[static_cast<std::size_t>(i)] != after[static_cast<std::size_t>(i)]) {
                    ++newlyPopped;
                    order.push_back(i);
                }
            EXPECT_EQ(takePlays(s.pops), newlyPopped) << "at x " << x;
            bool onCentre = std::fabs(x - std::round(x)) < 1e-6f && std::fabs(x) <= 2.0f;
            EXPECT_EQ(newlyPopped, onCentre ? 1 : 0) << "at x " << x;
        }
        std::vector<int> expected = {0, 1, 2, 3, 4};
        if (!c.leftToRight) std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(order, expected);
        EXPECT_EQ(s.pictures(), "xxxxx");
        for (auto* cell : s.cells)
            EXPECT_FALSE(cell->collider->enabled());
    }
}

TEST(BubbleWrap, OutAndBackInOrHoldingStillDoesNothing) {
    Sheet s;
    s.w.pointer.touch(s.at(0.0f));
    s.w.frame();
    ASSERT_EQ(takePlays(s.pops), 1);
    for (float x : {0.0f, 0.1f, 0.5f, 0.0f, -0.5f, 0.0f, 0.0f}) {
        s.w.pointer.touch(s.at(x));
        s.w.frame();
        EXPECT_EQ(takePlays(s.pops), 0) << "at x " << x;
    }
    // A new press on the popped cell is no entry either: its collider is off.
    s.w.pointer.lift();
    s.w.frame();
    s.w.pointer.touch(s.at(0.0f));
    s.w.frame();
    EXPECT_EQ(takePlays(s.pops), 0);
    EXPECT_EQ(s.pictures(), "ooxoo");
}

TEST(BubbleWrap, ResetRestoresExactlyThePoppedCellsSilently) {
    struct Case {
        const char* what;
        std::vector<float> pops;  // x of the cells popped first
    };
    const Case cases[] = {
        {"nothing popped", {}},
        {"two popped", {-1.0f, 1.0f}},
        {"all popped", {-2, -1, 0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sheet s;
        for (float x : c.pops) {
            s.w.pointer.touch(s.at(x));
            s.w.frame();
            s.w.pointer.lift();
            s.w.frame();
        }
        takePlays(s.pops);
        s.parent->Reset();
        s.w.frame();
        EXPECT_EQ(takePlays(s.pops), 0);
        EXPECT_EQ(s.pictures(), "ooooo");
        for (auto* cell : s.cells) {
            EXPECT_EQ(cell->renderer->sprite, s.intact);  // the very picture it started with
            EXPECT_TRUE(cell->collider->enabled());
        }
        // Each pops again on the next entry.
        for (float x : {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f}) {
            s.w.pointer.touch(s.at(x));
            s.w.frame();
            EXPECT_EQ(takePlays(s.pops), 1) << "at x " << x;
        }
        EXPECT_EQ(s.pictures(), "xxxxx");
    }
}

TEST(BubbleWrap, WithOneSourceEveryPopPlaysIt) {
    Sheet s(1);
    for (float x : {-2.0f, -1.0f, 0.0f}) {
        s.w.pointer.touch(s.at(x));
        s.w.frame();
        EXPECT_TRUE(s.pops[0]->isPlaying()) << "at x " << x;
        s.pops[0]->Stop();
    }
}

TEST(BubbleWrap, SoundsAreDrawnFromEverySource) {
    Sheet s(3);
    std::vector<int> played(3, 0);
    for (int round = 0; round < 20; ++round) {
        s.parent->Reset();
        for (float x : {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f}) {
            s.w.pointer.touch(s.at(x));
            s.w.frame();
            for (int i = 0; i < 3; ++i)
                if (s.pops[static_cast<std::size_t>(i)]->isPlaying())
                    ++played[static_cast<std::size_t>(i)];
            takePlays(s.pops);
        }
    }
    for (int n : played)
        EXPECT_GT(n, 10);  // 100 pops over 3 sources
}

TEST(BubbleWrap, SwitchingAwayAndBackKeepsPoppedCells) {
    Sheet s;
    s.w.pointer.touch(s.at(-1.0f));
    s.w.frame();
    s.sheet->SetActive(false);
    s.w.pointer.touch(s.at(1.0f));
    s.w.frame();
    EXPECT_EQ(takePlays(s.pops), 1);  // only the first pop: the hidden sheet takes no touches
    s.w.pointer.lift();
    s.w.frame();
    s.sheet->SetActive(true);
    s.w.frame();
    EXPECT_EQ(s.pictures(), "oxooo");
}

TEST(BubbleWrap, ResetBeforeTheFirstFrameKeepsTheIntactPicture) {
    Sheet s;
    // A cell added under a sheet that has never been shown: no first frame, no picture taken.
    s.sheet->SetActive(false);
    SceneObject& late = s.w.e.CreateObject("Late", s.sheet);
    auto* r = late.AddComponent<engine::SpriteRenderer>();
    r->sprite = s.intact;
    auto* b = late.AddComponent<BubbleWrap>();
    b->renderer = r;
    b->collider = late.AddComponent<engine::CircleCollider2D>();
    s.parent->Reset();
    EXPECT_EQ(r->sprite, s.intact);
}

// ---------------------------------------------------------------- the game's sheet

struct BuiltSheet {
    toytest::ToyWorld w;
    game::WrapToy toy{};
    BuiltSheet() {
        w.load([&](engine::Engine& e) { toy = game::buildBubbleWrap(e, nullptr); });
        w.frame();
    }
    BubbleWrap* cell(int row, int col) const {
        return toy.sheet->child(row * game::ToyLayout::kWrapColumns + col)
            .GetComponent<BubbleWrap>();
    }
};

TEST(BubbleWrapScene, SheetOfCellsFillsTheScreen) {
    BuiltSheet b;
    const SceneObject& sheet = *b.toy.sheet;
    ASSERT_GE(game::ToyLayout::kWrapColumns, 8);
    ASSERT_GE(game::ToyLayout::kWrapRows, 12);
    ASSERT_EQ(sheet.childCount(), game::ToyLayout::kWrapColumns * game::ToyLayout::kWrapRows);
    auto* parent = sheet.GetComponent<BubbleWrapParent>();
    ASSERT_NE(parent, nullptr);
    EXPECT_GE(parent->popSounds.size(), 2u);
    for (auto* s : parent->popSounds) {
        ASSERT_NE(s, nullptr);
        EXPECT_NE(s->clip, nullptr);
    }
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (int i = 0; i < sheet.childCount(); ++i) {
        auto* c = sheet.child(i).GetComponent<BubbleWrap>();
        ASSERT_NE(c, nullptr) << "child " << i << " is not a cell";
        ASSERT_NE(c->renderer, nullptr);
        ASSERT_NE(c->collider, nullptr);
        ASSERT_NE(c->explodedBubble, nullptr);
        EXPECT_NE(c->renderer->sprite, c->explodedBubble);
        glm::vec2 p = b.w.px(sheet.child(i).transform().position());
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // The outermost cell centres lie within one cell of each edge of the 1080 x 1920 screen.
    float cellPx = 1080.0f / game::ToyLayout::kWrapColumns;
    EXPECT_GT(lo.x, 0.0f);
    EXPECT_LT(lo.x, cellPx);
    EXPECT_GT(lo.y, 0.0f);
    EXPECT_LT(lo.y, cellPx);
    EXPECT_LT(hi.x, 1080.0f);
    EXPECT_GT(hi.x, 1080.0f - cellPx);
    EXPECT_LT(hi.y, 1920.0f);
    EXPECT_GT(hi.y, 1920.0f - cellPx);
}

TEST(BubbleWrapScene, FingerAcrossAMiddleRowThenTheResetButton) {
    BuiltSheet b;
    const int row = 6, cols = game::ToyLayout::kWrapColumns;
    const auto& pops = b.toy.sheet->GetComponent<BubbleWrapParent>()->popSounds;
    for (int col = 0; col < cols; ++col) {
        b.w.pointer.touch(b.w.px(b.cell(row, col)->transform().position()));
        b.w.frame();
        EXPECT_TRUE(b.cell(row, col)->popped()) << "column " << col;
        EXPECT_EQ(takePlays(pops), 1) << "column " << col;
    }
    int popped = 0;
    for (int i = 0; i < b.toy.sheet->childCount(); ++i)
        popped += b.toy.sheet->child(i).GetComponent<BubbleWrap>()->popped();
    EXPECT_EQ(popped, cols);
    b.w.pointer.lift();
    b.w.frame();

    // A tap on the button reaches the button, not the cell under it.
    auto* rt = b.toy.resetButton->GetComponent<engine::RectTransform>();
    glm::vec4 r = rt->screenRect();
    glm::vec2 centre(r.x + 0.5f * r.z, r.y + 0.5f * r.w);
    b.w.pointer.touch(centre);
    b.w.frame();
    ASSERT_TRUE(b.toy.resetButton->GetComponent<engine::Button>()->Click());
    b.w.pointer.lift();
    b.w.frame();
    for (int i = 0; i < b.toy.sheet->childCount(); ++i)
        EXPECT_FALSE(b.toy.sheet->child(i).GetComponent<BubbleWrap>()->popped()) << "cell " << i;
}

}  // namespace
