// The switch between the portrait and landscape arrangements: places, sliding clips and hooks
// follow the screen's shape at the first frame after it turns, and only then.
#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/animator.h"
#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"
#include "game/screen_layout.h"

namespace {

using engine::AnimationClip;
using game::Placement;

AnimationClip slide(float from, float to) {
    AnimationClip c;
    c.add("", AnimationClip::Property::AnchoredPosition,
          {{0.0f, glm::vec3(0, from, 0)}, {1.0f, glm::vec3(0, to, 0)}});
    return c;
}

struct Stage {
    engine::Engine e;
    engine::RectTransform* key = nullptr;
    engine::RectTransform* panel = nullptr;
    engine::Animator* anim = nullptr;
    game::ScreenLayout* layout = nullptr;
    std::vector<bool> turns;  // what the hook was told, in order

    Stage() {
        e.screen() = {1080, 1920};
        e.LoadScene([&](engine::Engine& en) {
            auto& canvas = en.CreateObject("Canvas");
            canvas.AddComponent<engine::Canvas>();
            canvas.AddComponent<engine::RectTransform>();
            key = engine::uiRect(en, "Key", &canvas, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 10},
                                 {200, 140})
                      .GetComponent<engine::RectTransform>();
            auto& p = engine::uiRect(en, "Panel", &canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                                     {0, -1000}, {900, 1500});
            panel = p.GetComponent<engine::RectTransform>();
            anim = p.AddComponent<engine::Animator>();
            anim->AddState("Open", slide(-1000, 0));
            layout = en.CreateObject("ScreenLayout").AddComponent<game::ScreenLayout>();
            layout->place(key->object(), Placement::at({0, 0.5f}, {30, 0}, {280, 140}));
            layout->place(p, Placement::centred({0.5f, 0.5f}, {0, -600}, {1600, 700}));
            layout->placeClip(*anim, "Open", slide(-600, 0));
            layout->onTurn([this](bool wide) { turns.push_back(wide); });
            layout->arrange();
        });
    }
    void frame(float dt = 0.1f) { e.tick(dt); }
};

TEST(ScreenLayout, PlacesFollowTheShapeBothWaysAndOnlyWhenItTurns) {
    Stage s;
    EXPECT_EQ(s.turns, std::vector<bool>({false}));
    EXPECT_EQ(s.key->anchoredPosition, glm::vec2(0, 10));
    s.frame();
    s.frame();
    EXPECT_EQ(s.turns.size(), 1u) << "the hook ran without a turn";

    s.e.screen() = {1920, 1080};
    s.frame();
    EXPECT_EQ(s.turns, std::vector<bool>({false, true}));
    EXPECT_EQ(s.key->anchorMin, glm::vec2(0, 0.5f));
    EXPECT_EQ(s.key->sizeDelta, glm::vec2(280, 140));
    EXPECT_EQ(s.panel->sizeDelta, glm::vec2(1600, 700));
    // A resize that keeps the shape changes nothing.
    s.key->anchoredPosition = {99, 99};
    s.e.screen() = {2532, 1170};
    s.frame();
    EXPECT_EQ(s.key->anchoredPosition, glm::vec2(99, 99));
    EXPECT_EQ(s.turns.size(), 2u);

    s.e.screen() = {1170, 2532};
    s.frame();
    EXPECT_EQ(s.turns, std::vector<bool>({false, true, false}));
    EXPECT_EQ(s.key->anchorMin, glm::vec2(0.5f, 0));
    EXPECT_EQ(s.key->anchoredPosition, glm::vec2(0, 10));
    EXPECT_EQ(s.panel->sizeDelta, glm::vec2(900, 1500));
    EXPECT_EQ(s.layout->describe(), "portrait");
}

// A panel in mid-slide goes on from the same share of the new shape's clip; one at rest
// stays at rest where the new shape puts it; one that never slid keeps its place.
TEST(ScreenLayout, ASlidingPanelGoesOnFromTheSameShareOfTheNewClip) {
    struct Case {
        float playedSeconds;  // of the one-second "Open", before the turn; < 0: never played
        float landscapeY;     // where the panel stands just after the turn
    };
    const Case cases[] = {{0.5f, -300.0f}, {0.25f, -450.0f}, {3.0f, 0.0f}, {-1.0f, -600.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playedSeconds);
        Stage s;
        if (c.playedSeconds >= 0.0f) {
            s.anim->Play("Open");
            s.e.tick(c.playedSeconds);
        }
        s.e.screen() = {1920, 1080};
        s.e.tick(0.0f);
        EXPECT_NEAR(s.panel->anchoredPosition.y, c.landscapeY, 1e-3f);
        EXPECT_EQ(s.anim->currentState(), c.playedSeconds >= 0.0f ? "Open" : "");
    }
}

}  // namespace

// Other places while a condition holds, on one shape only: taken at the first frame the
// condition holds, given up (the shape's own places back) at the first frame it does not; a
// later alternative wins for the same object; the sliding clips and the hooks stay out of it.
TEST(ScreenLayout, AlternativePlacesFollowTheirConditionOnTheirShapeOnly) {
    Stage s;
    bool narrow = false, low = false;
    s.layout->placeWhile(
        true, [&] { return narrow; },
        {{&s.panel->object(), Placement::centred({0.5f, 0.5f}, {0, 0}, {800, 700})},
         {&s.key->object(), Placement::at({1, 0.5f}, {-30, 0}, {280, 140})}});
    s.layout->placeWhile(
        true, [&] { return low; },
        {{&s.panel->object(), Placement::centred({0.5f, 0.5f}, {0, 0}, {800, 500})}});
    struct Step {
        bool wide, narrow, low;
        glm::vec2 panelSize, keyAnchor;
    };
    const glm::vec2 tall(900, 1500), wide(1600, 700), left(0, 0.5f), right(1, 0.5f), foot(0.5f, 0);
    const Step steps[] = {
        {false, true, true, tall, foot},   // a portrait screen: not for it
        {true, false, false, wide, left},  // turned: the shape's own places
        {true, true, false, {800, 700}, right},
        {true, true, true, {800, 500}, right},  // the later one wins for the panel
        {true, false, true, {800, 500}, left},
        {true, false, false, wide, left},  // given up: the shape's own places back
        {true, true, false, {800, 700}, right},
        {false, true, false, tall, foot},  // turned back while it holds
        {true, true, false, {800, 700}, right},
    };
    int n = 0;
    for (const Step& st : steps) {
        SCOPED_TRACE(n++);
        s.e.screen() = st.wide ? engine::Screen{1920, 1080} : engine::Screen{1080, 1920};
        narrow = st.narrow;
        low = st.low;
        s.frame();
        EXPECT_EQ(s.panel->sizeDelta, st.panelSize);
        EXPECT_EQ(s.key->anchorMin, st.keyAnchor);
    }
    EXPECT_EQ(s.turns, std::vector<bool>({false, true, false, true}))
        << "a condition's change ran the hooks";
}
