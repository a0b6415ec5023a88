// Bubble wrap: cells pop once as the pointer enters them, each with one sound; the sheet's
// reset restores exactly the popped cells; and the sheet the game builds fills the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/input/pointer_events.h"
#include "engine/physics2d/collider2d.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "game/screen_canvas.h"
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
    std::vector<engine::Ref<engine::AudioSource>> pops;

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
        // A pointer as fine as a point, so that each step here is inside one cell or in a gap;
        // the fingertip's width has tests of its own.
        w.e.pointers().setFingertipRadius(0.5f);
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

TEST(BubbleWrapScene, SheetIsMadeOfCellsWithTheirSounds) {
    BuiltSheet b;
    const SceneObject& sheet = *b.toy.sheet;
    ASSERT_GE(game::ToyLayout::kWrapColumns, 8);
    ASSERT_GE(game::ToyLayout::kWrapRows, 12);
    ASSERT_EQ(sheet.childCount(), game::ToyLayout::kWrapColumns * game::ToyLayout::kWrapRows);
    auto* parent = sheet.GetComponent<BubbleWrapParent>();
    ASSERT_NE(parent, nullptr);
    EXPECT_GE(parent->popSounds.size(), 2u);
    for (engine::AudioSource* s : parent->popSounds) {
        ASSERT_NE(s, nullptr);
        EXPECT_NE(s->clip, nullptr);
    }
    for (int i = 0; i < sheet.childCount(); ++i) {
        auto* c = sheet.child(i).GetComponent<BubbleWrap>();
        ASSERT_NE(c, nullptr) << "child " << i << " is not a cell";
        ASSERT_NE(c->renderer, nullptr);
        ASSERT_NE(c->collider, nullptr);
        ASSERT_NE(c->explodedBubble, nullptr);
        EXPECT_NE(c->renderer->sprite, c->explodedBubble);
    }
}

// On a phone held either way and in a small window: every cell lies whole between the shell's
// top bar and its bottom strip (banner and the picker's handle) and on the screen, the sheet
// fills that band in one direction, and the reset key covers no cell. A screen that changes
// size takes the sheet with it.
TEST(BubbleWrapScene, SheetFillsTheBandBetweenTheBarsAndTheResetKeyCoversNoCell) {
    struct Case {
        int w, h;
        int resizeW = 0, resizeH = 0;  // then the screen changes to this
    };
    const Case cases[] = {{1080, 1920},
                          {1920, 1080},
                          {540, 960},
                          {2532, 1170},
                          {1080, 1920, 1920, 1080},
                          {2532, 1170, 1170, 2532}};
    using L = game::ToyLayout;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " then " +
                     std::to_string(c.resizeW) + "x" + std::to_string(c.resizeH));
        toytest::ToyWorld w;
        w.e.screen() = {c.w, c.h};
        game::WrapToy toy{};
        w.load([&](engine::Engine& e) {
            SceneObject& canvasRoot = e.CreateObject("ShellCanvas");
            game::addScreenCanvas(canvasRoot, 0);
            toy = game::buildBubbleWrap(e, nullptr);
        });
        w.frame();
        if (c.resizeW) {
            w.e.screen() = {c.resizeW, c.resizeH};
            w.frame();
        }
        const engine::Screen scr = w.e.screen();
        const float s = game::screenCanvasScale(scr);
        // On a landscape screen the picker's tab stands beside the sheet, not under it.
        const float bottom = (scr.landscape() ? L::kLandscapeBottomStrip : L::kBottomStrip) * s,
                    top = static_cast<float>(scr.height) - L::kTopBar * s;
        glm::vec4 key = toy.resetButton->GetComponent<engine::RectTransform>()->screenRect();
        EXPECT_GT(key.z, 100.0f * s);  // the key keeps its size
        EXPECT_GE(key.y, bottom);
        EXPECT_LE(key.y + key.w, top);
        glm::vec2 lo(1e9f), hi(-1e9f);
        const SceneObject& sheet = *toy.sheet;
        for (int i = 0; i < sheet.childCount(); ++i) {
            const engine::Transform& t = sheet.child(i).transform();
            auto* col = static_cast<const engine::CircleCollider2D*>(
                sheet.child(i).GetComponent<engine::CircleCollider2D>());
            // The cell's square picture, in screen pixels.
            glm::vec2 centre = w.px(t.position());
            float half =
                0.5f * (w.px(t.position() + glm::vec3(t.lossyScale().x, 0, 0)).x - centre.x);
            ASSERT_GT(half, 10.0f);
            EXPECT_GT(col->radius, 0.4f);
            lo = glm::min(lo, centre - half);
            hi = glm::max(hi, centre + half);
            bool clearOfKey = centre.x + half <= key.x || centre.x - half >= key.x + key.z ||
                              centre.y + half <= key.y || centre.y - half >= key.y + key.w;
            EXPECT_TRUE(clearOfKey) << sheet.child(i).name();
        }
        EXPECT_GE(lo.x, 0.0f);
        EXPECT_LE(hi.x, static_cast<float>(scr.width));
        EXPECT_GE(lo.y, bottom);
        EXPECT_LE(hi.y, top);
        // Filled: within two gaps and the key of the band in the direction that limits it.
        float slackX = static_cast<float>(scr.width) - (hi.x - lo.x);
        float slackY = (top - bottom) - (hi.y - lo.y);
        EXPECT_LT(std::min(slackX, slackY), 2.0f * (L::kResetKeyW + 3.0f * L::kGap) * s);
    }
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
