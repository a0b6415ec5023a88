// Interface layout: canvas scaling across screens, rows of children, scroll range.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_walk.h"
#include "engine/ui/widgets.h"

// Calls the scale computation directly, with no engine or scene. The match blends the two ratios
// of screen to reference: 0 takes the width's, 1 the height's, and 0.5 the middle of their
// logarithms. The pair of 2160x1920 rows tells the ends apart, 2 against 1. For 2160x960 the
// ratios are 2 and 0.5, where a plain average would give 1.25 instead of 1.
TEST(CanvasScale, FollowsTheScreenAgainstTheReferenceResolution) {
    struct Case {
        int w, h;
        float match, expected;
    };
    const Case cases[] = {
        {1080, 1920, 0.5f, 1.0f},                            // the reference itself
        {540, 960, 0.5f, 0.5f},                              // the desktop window
        {2160, 3840, 0.0f, 2.0f}, {2160, 1920, 0.0f, 2.0f},  // width only
        {2160, 1920, 1.0f, 1.0f},                            // height only
        {2160, 960, 0.5f, 1.0f},  // twice as wide, half as high: the log-space blend is 1
        {0, 0, 0.5f, 1.0f},       // no screen yet: no scaling, no division by zero
    };
    for (const Case& c : cases) {
        engine::Screen s{c.w, c.h};
        EXPECT_NEAR(engine::Canvas::scaleFactor(s, {1080, 1920}, c.match), c.expected, 1e-5f)
            << c.w << "x" << c.h << " match " << c.match;
    }
}

TEST(CanvasScale, RectanglesScaleWithTheCanvasAndTheCanvasCoversTheScreen) {
    engine::Engine e;
    e.screen() = {540, 960};
    // Filled in by the builder passed to LoadScene, which has to have run by the time LoadScene
    // returns, since both are read straight after it.
    engine::RectTransform* child = nullptr;
    engine::RectTransform* canvasRect = nullptr;
    e.LoadScene([&](engine::Engine& en) {
        auto& c = en.CreateObject("Canvas");
        c.AddComponent<engine::Canvas>();
        canvasRect = c.AddComponent<engine::RectTransform>();
        canvasRect->sizeDelta = {10, 10};  // ignored: a canvas covers the screen
        auto& o = en.CreateObject("Box", &c);
        child = o.AddComponent<engine::RectTransform>();
        // Anchors and pivot at the lower left corner make anchoredPosition the box's own corner,
        // so the expected rectangle is just position and size times the scale: at 0.5, {100, 200,
        // 300, 400} becomes {50, 100, 150, 200}.
        child->anchorMin = child->anchorMax = {0, 0};
        child->pivot = {0, 0};
        child->anchoredPosition = {100, 200};
        child->sizeDelta = {300, 400};
    });
    EXPECT_EQ(canvasRect->screenRect(), glm::vec4(0, 0, 540, 960));
    EXPECT_EQ(child->screenRect(), glm::vec4(50, 100, 150, 200));
    // Only the screen changes here, with no reload and no layout call, so a rectangle kept from
    // the earlier read would fail the next check.
    e.screen() = {1080, 1920};
    EXPECT_EQ(child->screenRect(), glm::vec4(100, 200, 300, 400));
}

// Shrunk to fit with a reference for each shape: a screen wider than tall inside its insets
// takes the landscape reference, and the insets (a notch, the home bar) are left out of the
// area the canvas covers and fits in.
TEST(CanvasScale, ShrinkToFitPicksTheReferenceOfTheScreensShapeInsideItsInsets) {
    struct Case {
        int w, h;
        // In the order left, bottom, right, top: {141, 63, 141, 0} on 2532x1170 leaves 2532 - 282
        // = 2250 by 1170 - 63 = 1107, starting at (141, 63).
        engine::Screen::Insets insets;
        float expected;
        glm::vec4 root;  // the canvas's rectangle
    };
    // The smaller of the two ratios wins, so the whole reference fits. For the 2250 x 1107 safe
    // area, 2250/1920 is about 1.17 and 1107/1080 is 1.025, so the height decides. For the 1500 x
    // 900 one, the landscape reference gives 1500/1920, about 0.78, where the portrait one would
    // give 900/1920, about 0.47. In the last row the insets add up to more than the screen, and
    // the size stops at 0 instead of going negative.
    const Case cases[] = {
        {1080, 1920, {}, 1.0f, {0, 0, 1080, 1920}},
        {1920, 1080, {}, 1.0f, {0, 0, 1920, 1080}},            // the landscape reference
        {2532, 1170, {}, 1170.0f / 1080, {0, 0, 2532, 1170}},  // a phone turned: by its height
        {1500, 1500, {}, 1500.0f / 1920, {0, 0, 1500, 1500}},  // square: both agree
        // A notch at either side and the home bar: the safe area is 2250 x 1107.
        {2532, 1170, {141, 63, 141, 0}, 1107.0f / 1080, {141, 63, 2250, 1107}},
        // Insets that turn a square screen's safe area wide pick the landscape reference.
        {1500, 1500, {0, 300, 0, 300}, 1500.0f / 1920, {0, 300, 1500, 900}},
        {100, 100, {80, 80, 80, 80}, 1.0f, {80, 80, 0, 0}},  // nothing left: no scaling
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        engine::Engine e;
        e.screen() = {c.w, c.h};
        e.screen().insets = c.insets;
        engine::RectTransform* root = nullptr;
        engine::Canvas* canvas = nullptr;
        e.LoadScene([&](engine::Engine& en) {
            auto& o = en.CreateObject("Canvas");
            canvas = o.AddComponent<engine::Canvas>();
            canvas->shrinkToFit = true;
            canvas->landscapeReferenceResolution = {1920, 1080};
            root = o.AddComponent<engine::RectTransform>();
        });
        EXPECT_NEAR(canvas->scaleFactor(), c.expected, 1e-5f);
        EXPECT_EQ(root->screenRect(), c.root);
    }
}

// Positions are checked in screen pixels against sizes given in canvas units, so the expected
// numbers hold only at a canvas scale of 1.
TEST(HorizontalLayout, PlacesActiveChildrenInARowAndSizesTheContent) {
    engine::Engine e;
    engine::SceneObject* kids[3] = {};
    engine::HorizontalLayoutGroup* row = nullptr;
    e.LoadScene([&](engine::Engine& en) {
        auto& c = en.CreateObject("Canvas");
        c.AddComponent<engine::Canvas>();
        auto& content = en.CreateObject("Content", &c);
        auto* r = content.AddComponent<engine::RectTransform>();
        // Anchored and pivoted at its left edge, the content grows to the right when layout()
        // widens it, so the first child stays at the left padding.
        r->anchorMin = {0, 0.5f};
        r->anchorMax = {0, 0.5f};
        r->pivot = {0, 0.5f};
        // The width starts at 0, so the 192 checked below can come only from layout().
        r->sizeDelta = {0, 100};
        row = content.AddComponent<engine::HorizontalLayoutGroup>();
        row->spacing = 10;
        row->paddingLeft = 5;
        row->paddingRight = 7;
        float widths[3] = {50, 80, 30};
        for (int i = 0; i < 3; ++i) {
            kids[i] = &en.CreateObject("K" + std::to_string(i), &content);
            kids[i]->AddComponent<engine::RectTransform>()->sizeDelta = {widths[i], 40};
        }
    });
    // Run by hand, as the test steps no frames. Each child starts after the one before it plus the
    // spacing: 5, then 5 + 50 + 10 = 65, then 65 + 80 + 10 = 155. The content ends after the last
    // child and the right padding: 155 + 30 + 7 = 192, with no spacing after the last.
    row->layout();
    auto left = [&](int i) {
        return kids[i]->GetComponent<engine::RectTransform>()->screenRect().x;
    };
    EXPECT_FLOAT_EQ(left(0), 5);
    EXPECT_FLOAT_EQ(left(1), 65);
    EXPECT_FLOAT_EQ(left(2), 155);
    EXPECT_FLOAT_EQ(row->object().GetComponent<engine::RectTransform>()->sizeDelta.x, 192);
    // An inactive child takes no room.
    kids[1]->SetActive(false);
    // The third child moves up to 5 + 50 + 10 = 65, and the width becomes 65 + 30 + 7 = 102: the
    // hidden child's spacing goes along with its width.
    row->layout();
    EXPECT_FLOAT_EQ(left(2), 65);
    EXPECT_FLOAT_EQ(row->object().GetComponent<engine::RectTransform>()->sizeDelta.x, 102);
}

TEST(ScrollRect, NormalisedPositionSpansTheRoomAndAListThatFitsStaysAtItsStart) {
    engine::Engine e;
    engine::ScrollRect* scroll = nullptr;
    engine::RectTransform* content = nullptr;
    e.LoadScene([&](engine::Engine& en) {
        auto& c = en.CreateObject("Canvas");
        c.AddComponent<engine::Canvas>();
        auto& v = en.CreateObject("View", &c);
        v.AddComponent<engine::RectTransform>()->sizeDelta = {400, 100};
        scroll = v.AddComponent<engine::ScrollRect>();
        auto& k = en.CreateObject("Content", &v);
        content = k.AddComponent<engine::RectTransform>();
        content->anchorMin = content->anchorMax = {0, 0.5f};
        content->pivot = {0, 0.5f};
        content->sizeDelta = {1000, 100};
        scroll->content = content;
    });
    // The room is the content's width less the view's, 1000 - 400 = 600, and the content moves
    // left as the position grows, so 0.5 puts it at -300.
    scroll->setHorizontalNormalizedPosition(0.5f);
    EXPECT_FLOAT_EQ(content->anchoredPosition.x, -300);
    // From -300 this would reach far past the end; the drag stops at -600, the whole room.
    scroll->dragBy({-1000, 0});
    EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 1.0f);
    EXPECT_FLOAT_EQ(content->anchoredPosition.x, -600);
    content->sizeDelta.x = 300;  // fits now
    // The content still stands at -600 when it shrinks to 300 in a view of 400. With no room left,
    // a drag either way has to bring it back to 0, and the normalised position has to read 0
    // without dividing by the missing room.
    scroll->dragBy({-50, 0});
    EXPECT_FLOAT_EQ(content->anchoredPosition.x, 0);
    EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 0.0f);
}

TEST(SliderVisuals, FillAndHandleFollowTheValue) {
    engine::Engine e;
    engine::Slider* s = nullptr;
    engine::RectTransform *fill = nullptr, *handle = nullptr;
    e.LoadScene([&](engine::Engine& en) {
        auto& c = en.CreateObject("Canvas");
        c.AddComponent<engine::Canvas>();
        auto& o = en.CreateObject("Slider", &c);
        o.AddComponent<engine::RectTransform>()->sizeDelta = {500, 40};
        s = o.AddComponent<engine::Slider>();
        fill = en.CreateObject("Fill", &o).AddComponent<engine::RectTransform>();
        handle = en.CreateObject("Handle", &o).AddComponent<engine::RectTransform>();
        handle->sizeDelta = {40, 0};
        s->fillRect = fill;
        s->handleRect = handle;
    });
    struct Case {
        // The t is the expected share of the slider's width: 5 in -10 to 10 is 15/20 = 0.75. An
        // empty range, 3 to 3, gives 0 rather than a division by zero, and 7 in 0 to 1 is held at
        // 1.
        float min, max, value, t;
    };
    for (Case c : {Case{0, 1, 0.25f, 0.25f}, Case{-10, 10, 5, 0.75f}, Case{3, 3, 3, 0.0f},
                   Case{0, 1, 7, 1.0f}}) {
        // One slider serves all the cases, so the range is set before the value: the value then
        // meets its own case's limits, not those of the case before.
        s->minValue = c.min;
        s->maxValue = c.max;
        s->setValueWithoutNotify(c.value);
        s->layoutVisuals();
        glm::vec4 slider = s->object().GetComponent<engine::RectTransform>()->screenRect();
        glm::vec4 f = fill->screenRect(), h = handle->screenRect();
        EXPECT_FLOAT_EQ(f.x, slider.x);
        EXPECT_NEAR(f.z, slider.z * c.t, 1e-3f);
        // The handle's centre, not its edge, marks the value, so at either end half of the handle
        // reaches past the slider.
        EXPECT_NEAR(h.x + h.z / 2, slider.x + slider.z * c.t, 1e-3f);
    }
}
