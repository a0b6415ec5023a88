// Pointer handling of the interface: clicks, drags in scroll views, sliders, several fingers.
#include <gtest/gtest.h>

#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_events.h"
#include "engine/ui/widgets.h"

namespace {

// The phone screen (canvas scale 1). A row of three 200 x 200 buttons in a 600-wide scroll
// view at the bottom (content 24 + 3 * 200 + 2 * 24 + 24 = 696 wide), a slider above it, and
// two overlapping images at the top.
struct Ui {
    // The listeners added in the constructor capture this, and the raw pointers lead to objects
    // made in e, so a Ui has to stay where it was built and must not be copied or moved.
    engine::Engine e;
    engine::UiEvents* events = nullptr;
    engine::Button* buttons[3] = {};
    int clicks[3] = {0, 0, 0};
    engine::ScrollRect* scroll = nullptr;
    engine::Slider* slider = nullptr;
    std::vector<float> sliderValues;
    engine::Button* under = nullptr;
    engine::Image* cover = nullptr;
    int underClicks = 0;

    Ui() {
        events = &engine::UiEvents::install(e);
        e.LoadScene([this](engine::Engine& en) {
            auto& canvas = en.CreateObject("Canvas");
            canvas.AddComponent<engine::Canvas>();
            auto& view = en.CreateObject("View", &canvas);
            auto* vr = view.AddComponent<engine::RectTransform>();
            vr->anchorMin = vr->anchorMax = {0.5f, 0.0f};
            vr->pivot = {0.5f, 0.0f};
            vr->anchoredPosition = {0, 100};
            vr->sizeDelta = {600, 240};
            view.AddComponent<engine::Image>();
            scroll = view.AddComponent<engine::ScrollRect>();
            auto& content = en.CreateObject("Content", &view);
            auto* cr = content.AddComponent<engine::RectTransform>();
            // The content hangs from the view's left edge at the view's full height. No width is
            // set here: the 696 comes from the layout group, which leaves 696 - 600 = 96 of
            // travel.
            cr->anchorMin = {0, 0};
            cr->anchorMax = {0, 1};
            cr->pivot = {0, 0.5f};
            cr->sizeDelta = {0, 0};
            content.AddComponent<engine::HorizontalLayoutGroup>();
            scroll->content = cr;
            for (int i = 0; i < 3; ++i) {
                auto& b = en.CreateObject("B" + std::to_string(i), &content);
                b.AddComponent<engine::RectTransform>()->sizeDelta = {200, 200};
                b.AddComponent<engine::Image>();
                buttons[i] = b.AddComponent<engine::Button>();
                buttons[i]->addListener([this, i] { ++clicks[i]; });
            }
            auto& s = en.CreateObject("Slider", &canvas);
            auto* sr = s.AddComponent<engine::RectTransform>();
            sr->anchoredPosition = {0, -200};
            sr->sizeDelta = {800, 40};  // x from 140 to 940
            s.AddComponent<engine::Image>();
            slider = s.AddComponent<engine::Slider>();
            // With a range that starts above zero, a missing offset or scale shows up: a quarter
            // of the way along must read 12.5, not 0.25 or 2.5.
            slider->minValue = 10;
            slider->maxValue = 20;
            slider->addListener([this](float v) { sliderValues.push_back(v); });

            auto& u = en.CreateObject("Under", &canvas);
            auto* ur = u.AddComponent<engine::RectTransform>();
            ur->anchoredPosition = {0, 600};
            ur->sizeDelta = {300, 300};
            u.AddComponent<engine::Image>();
            under = u.AddComponent<engine::Button>();
            under->addListener([this] { ++underClicks; });
            auto& c = en.CreateObject("Cover", &canvas);
            auto* cvr = c.AddComponent<engine::RectTransform>();
            cvr->anchoredPosition = {0, 600};
            cvr->sizeDelta = {300, 300};
            cover = c.AddComponent<engine::Image>();
        });
        frame({});
    }

    // One frame with these fingers down (id, x, y).
    void frame(std::vector<engine::Touch> touches) {
        // A finger goes down when its id first appears in the list, moves when the id comes back
        // with another position, and lifts when the id is left out, so frame({}) releases whatever
        // was held. The mouse position follows the first finger and keeps its last value when
        // there is none.
        auto& in = e.input();
        in.touches = std::move(touches);
        in.mouseHeld = !in.touches.empty();
        in.mouseDownThisFrame = in.mouseUpThisFrame = false;
        if (!in.touches.empty()) in.mousePosition = in.touches[0].position;
        e.tick(1.0f / 60.0f);
    }
    // screenRect gives x, y, width and height: the slider at x 140, 800 wide, has its centre at x
    // 540. The result is a snapshot, so ask again after a scroll.
    glm::vec2 centreOf(engine::Component* c) {
        glm::vec4 r = c->object().GetComponent<engine::RectTransform>()->screenRect();
        return {r.x + r.z / 2, r.y + r.w / 2};
    }
    float contentX() { return scroll->content->anchoredPosition.x; }
};

}  // namespace

// The finger's last position decides the click. The button is 200 tall, so an offset of 300 is
// well outside it, but coming back before the release still clicks. Vertical travel does not
// become a drag of this horizontal list; sideways travel past the threshold would, hence a wobble
// of just 6.
TEST(UiEvents, PressAndReleaseOverTheSameButtonClicksOnce) {
    struct Case {
        const char* what;
        std::vector<glm::vec2> path;  // finger positions, frame by frame, relative to button 0
        int clicks;
    };
    const Case cases[] = {
        {"tap", {{0, 0}}, 1},
        {"held for frames", {{0, 0}, {0, 0}, {0, 0}}, 1},
        {"slides off vertically and is released outside", {{0, 0}, {0, 300}}, 0},
        {"slides off and back on", {{0, 0}, {0, 300}, {0, 0}}, 1},
        {"small wobble inside the drag threshold", {{0, 0}, {6, 0}, {0, 0}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ui ui;
        glm::vec2 at = ui.centreOf(ui.buttons[0]);
        for (glm::vec2 p : c.path)
            ui.frame({{0, at + p}});
        ui.frame({});
        EXPECT_EQ(ui.clicks[0], c.clicks);
        EXPECT_EQ(ui.clicks[1] + ui.clicks[2], 0);
        EXPECT_FALSE(ui.buttons[0]->isPressed());
    }
}

TEST(UiEvents, PressedStateFollowsTheFingerAndDisabledButtonsIgnoreIt) {
    Ui ui;
    glm::vec2 at = ui.centreOf(ui.buttons[0]);
    ui.frame({{0, at}});
    EXPECT_TRUE(ui.buttons[0]->isPressed());
    ui.frame({{0, at + glm::vec2(0, 300)}});
    EXPECT_FALSE(ui.buttons[0]->isPressed());
    ui.frame({});

    ui.buttons[1]->interactable = false;
    glm::vec2 b1 = ui.centreOf(ui.buttons[1]);
    ui.frame({{0, b1}});
    EXPECT_FALSE(ui.buttons[1]->isPressed());
    ui.frame({});
    EXPECT_EQ(ui.clicks[1], 0);
}

TEST(UiEvents, ADragInTheScrollViewScrollsAndCancelsTheButtonPress) {
    Ui ui;
    glm::vec2 at = ui.centreOf(ui.buttons[1]);
    float start = ui.contentX();
    ui.frame({{0, at}});
    ui.frame({{0, at + glm::vec2(-30, 0)}});  // past the threshold: a drag begins
    ui.frame({{0, at + glm::vec2(-60, 0)}});  // moves the content 30 with the finger
    EXPECT_FALSE(ui.buttons[1]->isPressed());
    ui.frame({});
    EXPECT_EQ(ui.clicks[1], 0);
    // The first 30 only crosses the threshold and the second moves the content. The bound is
    // one-sided, with one unit of slack, because the release may carry the content further.
    EXPECT_LT(ui.contentX(), start - 29.0f);
    // The content never leaves the view's span: a long drag to the right stops at the start.
    glm::vec2 b0 = ui.centreOf(ui.buttons[0]);
    // Steps of 40 end 360 to the right, far beyond the 96 of travel, so the limit has to act. The
    // start point b0 is read after the first drag because button 0 moved with the content.
    for (int i = 0; i < 10; ++i)
        ui.frame({{0, b0 + glm::vec2(40.0f * float(i), 0)}});
    ui.frame({});
    for (int i = 0; i < 30; ++i)
        ui.frame({});
    EXPECT_FLOAT_EQ(ui.scroll->horizontalNormalizedPosition(), 0.0f);
}

// Six positions 12 apart take the finger 60 to the left, less than the 96 of travel, so the list
// still has room to coast. The speed is 12 per tick, or 720 a second.
TEST(UiEvents, AFlungListKeepsMovingSlowsDownAndStopsInRange) {
    Ui ui;
    glm::vec2 at = ui.centreOf(ui.buttons[2]);
    for (int i = 0; i < 6; ++i)
        ui.frame({{0, at - glm::vec2(12.0f * float(i), 0)}});
    ui.frame({});
    float released = ui.contentX();
    ui.frame({});
    float after = ui.contentX();
    EXPECT_LT(after, released);  // still moving left after the finger lifted
    // Ten seconds without a finger. The velocity must then be zero, not merely small, so a pure
    // decay would not pass.
    for (int i = 0; i < 600; ++i)
        ui.frame({});
    EXPECT_FLOAT_EQ(ui.scroll->velocity.x, 0.0f);
    float t = ui.scroll->horizontalNormalizedPosition();
    EXPECT_GE(t, 0.0f);
    EXPECT_LE(t, 1.0f);
}

// The value is the finger's place along the track, scaled to the range: x 340 is 200 of 800,
// giving 10 + 0.25 * 10 = 12.5. Left of the track the fraction would be negative, and the value
// stops at minValue.
TEST(UiEvents, ASliderTakesItsValueFromWhereItIsPressedAndDragged) {
    Ui ui;
    glm::vec4 r = ui.slider->object().GetComponent<engine::RectTransform>()->screenRect();
    float y = r.y + r.w / 2;
    ui.frame({{0, {r.x + r.z * 0.25f, y}}});
    EXPECT_NEAR(ui.slider->value(), 12.5f, 1e-3f);
    ui.frame({{0, {r.x + r.z * 0.75f, y + 200}}});  // dragging off the track still drags
    EXPECT_NEAR(ui.slider->value(), 17.5f, 1e-3f);
    ui.frame({{0, {r.x - 500, y}}});
    EXPECT_FLOAT_EQ(ui.slider->value(), 10.0f);
    ui.frame({});
    // One notification for each of the three moves; neither building the scene nor the release
    // adds one.
    EXPECT_EQ(ui.sliderValues.size(), 3u);
}

TEST(UiEvents, EachFingerIsItsOwnPointer) {
    Ui ui;
    glm::vec2 a = ui.centreOf(ui.buttons[0]), b = ui.centreOf(ui.buttons[1]);
    ui.frame({{0, a}});
    ui.frame({{0, a}, {1, b}});
    // Finger 1 moves from second to first place in the list here, so pointers have to be matched
    // by id. Matched by index, it would look like finger 0 sliding onto button 1.
    ui.frame({{1, b}});  // the first finger lifts: button 0 clicks, button 1 still held
    EXPECT_EQ(ui.clicks[0], 1);
    EXPECT_EQ(ui.clicks[1], 0);
    EXPECT_TRUE(ui.buttons[1]->isPressed());
    ui.frame({});
    EXPECT_EQ(ui.clicks[1], 1);
}

TEST(UiEvents, TheTopmostTargetTakesThePressAndImagesThatTakeNoneLetItThrough) {
    Ui ui;
    glm::vec2 at = ui.centreOf(ui.under);
    ui.frame({{0, at}});
    ui.frame({});
    EXPECT_EQ(ui.underClicks, 0);  // the cover lies on top
    ui.cover->raycastTarget = false;
    ui.frame({{0, at}});
    ui.frame({});
    EXPECT_EQ(ui.underClicks, 1);
}

TEST(UiEvents, AButtonScrolledOutOfTheViewCannotBePressed) {
    Ui ui;
    // Button 2 ends at 24 + 3 * 200 + 48 = 672 of the content; the view is 600 wide, so its
    // right part lies outside until the list scrolls.
    glm::vec4 view = ui.scroll->object().GetComponent<engine::RectTransform>()->screenRect();
    glm::vec4 b2 = ui.buttons[2]->object().GetComponent<engine::RectTransform>()->screenRect();
    // Button 2 starts at 24 + 2 * 200 + 2 * 24 = 472 in the content and ends 72 past the view's
    // edge. This makes sure that the point 10 past the edge really is on the button; otherwise the
    // null below would prove nothing.
    ASSERT_GT(b2.x + b2.z, view.x + view.z + 20);
    glm::vec2 hidden(view.x + view.z + 10, b2.y + b2.w / 2);
    EXPECT_EQ(ui.events->raycast(hidden), nullptr);
    glm::vec2 shown(view.x + view.z - 10, b2.y + b2.w / 2);
    EXPECT_EQ(ui.events->raycast(shown), &ui.buttons[2]->object());
}

TEST(UiEvents, AButtonDestroyedWhileHeldIsForgotten) {
    Ui ui;
    glm::vec2 at = ui.centreOf(ui.buttons[0]);
    ui.frame({{0, at}});
    // The object goes while finger 0 still holds it, so neither the next frame nor the release may
    // reach it through a remembered pointer. Do not use buttons[0] after this line; the click
    // counter belongs to Ui and stays readable.
    ui.e.Destroy(ui.buttons[0]->object());
    ui.frame({{0, at}});
    ui.frame({});
    EXPECT_EQ(ui.clicks[0], 0);
}

// Press and release both fall between two ticks, so mouseHeld is already false when the frame sees
// them. The fields are set by hand because frame() clears both edge flags.
TEST(UiEvents, AMouseClickWithinOneFrameStillClicks) {
    Ui ui;
    glm::vec2 at = ui.centreOf(ui.buttons[0]);
    auto& in = ui.e.input();
    in.touches.clear();
    in.mousePosition = at;
    in.mouseHeld = false;
    in.mouseDownThisFrame = true;
    in.mouseUpThisFrame = true;
    ui.e.tick(1.0f / 60.0f);
    EXPECT_EQ(ui.clicks[0], 1);
}

TEST(UiEvents, WhatAClickChangesIsSeenByTheSameFramesOtherPresses) {
    // Finger 0 lifts off button 0, whose listener shows or hides the cover over the Under
    // button; finger 1 lands on them in that same frame, after the click.
    struct Case {
        const char* what;
        bool coverBefore;
        bool underPressed;
    };
    const Case cases[] = {{"the click hides the cover", true, true},
                          {"the click shows the cover", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ui ui;
        ui.cover->object().SetActive(c.coverBefore);
        ui.buttons[0]->addListener([&ui, &c] { ui.cover->object().SetActive(!c.coverBefore); });
        const glm::vec2 a = ui.centreOf(ui.buttons[0]), u = ui.centreOf(ui.under);
        ui.frame({{0, a}});
        // Finger 0 is gone and finger 1 is new, so a single tick holds a release and a press. The
        // press must look for its target after the click has run: with one found earlier, a cover
        // that has just been hidden would still take finger 1.
        ui.frame({{1, u}});
        EXPECT_EQ(ui.clicks[0], 1);
        EXPECT_EQ(ui.under->isPressed(), c.underPressed);
        // Either way the interface holds the finger: it landed on one of the two.
        EXPECT_TRUE(ui.e.sceneInput().touches.empty());
    }
}

// An overlay canvas over everything with one full-screen image.
engine::SceneObject& makeOverlay(engine::Engine& e, bool active, bool enabled) {
    engine::SceneObject& o = e.CreateObject("Overlay");
    auto* c = o.AddComponent<engine::Canvas>();
    c->sortingOrder = 5;
    c->setEnabled(enabled);
    auto& img = e.CreateObject("Sheet", &o);
    auto* rt = img.AddComponent<engine::RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    img.AddComponent<engine::Image>();
    o.SetActive(active);
    return o;
}

// A frame passes before each change so that the old state has been seen. Anything remembered from
// that frame about which canvases take pointers must not survive the change.
TEST(UiEvents, ACanvasMadeShownOrEnabledBetweenFramesTakesPointersAtOnce) {
    struct Case {
        const char* what;
        bool activeBefore, enabledBefore;  // the overlay before the change; none if both false
        // The pointer is passed by reference so that the case that makes the overlay can fill it
        // in.
        void (*change)(engine::Engine&, engine::SceneObject*& overlay);
        bool hit;
    };
    const Case cases[] = {
        {"made", false, false,
         [](engine::Engine& e, engine::SceneObject*& o) { o = &makeOverlay(e, true, true); }, true},
        {"shown", false, true, [](engine::Engine&, engine::SceneObject*& o) { o->SetActive(true); },
         true},
        {"its canvas enabled", true, false,
         [](engine::Engine&, engine::SceneObject*& o) {
             o->GetComponent<engine::Canvas>()->setEnabled(true);
         },
         true},
        {"hidden", true, true,
         [](engine::Engine&, engine::SceneObject*& o) { o->SetActive(false); }, false},
        {"destroyed", true, true, [](engine::Engine& e, engine::SceneObject*& o) { e.Destroy(*o); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ui ui;
        const glm::vec2 at = ui.centreOf(ui.buttons[0]);
        engine::SceneObject* overlay = nullptr;
        if (c.activeBefore || c.enabledBefore)
            overlay = &makeOverlay(ui.e, c.activeBefore, c.enabledBefore);
        ui.frame({});
        // Covering takes both an active object and an enabled canvas, so the "shown" and "its
        // canvas enabled" cases each start with one of the two missing.
        const bool coveredBefore = c.activeBefore && c.enabledBefore;
        EXPECT_EQ(ui.events->raycast(at) == &ui.buttons[0]->object(), !coveredBefore);
        c.change(ui.e, overlay);
        ui.frame({});
        // In the frame's own handling too: a finger there is the overlay's or the button's.
        ui.frame({{0, at}});
        EXPECT_EQ(ui.buttons[0]->isPressed(), !c.hit);
        engine::SceneObject* hit = ui.events->raycast(at);
        ASSERT_NE(hit, nullptr);
        // Compared by name because overlay may point to a destroyed object by now.
        EXPECT_EQ(hit->name() == "Sheet", c.hit);
    }
}
