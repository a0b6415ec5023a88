/*
 * Steps an Animator by hand and checks the pose it writes to a child object. Each test gives the
 * panel's animator a state built from a one-second ramp, calls Play, advances the engine through
 * run and reads the child's value back. Play writes the first pose at once and each tick moves the
 * clip on, so an expected value is simply the elapsed fraction of the ramp. Clips find their
 * target by name below the animator, which is what lets a copied panel move its own child.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/anim/animator.h"
#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"

using engine::AnimationClip;
using engine::Animator;
using Prop = AnimationClip::Property;

namespace {

// A panel with one child: the animator sits on the panel, the clips move the child.
struct AnimFixture : ::testing::Test {
    engine::Engine e;
    engine::SceneObject* panel = nullptr;
    engine::SceneObject* child = nullptr;
    Animator* anim = nullptr;

    void SetUp() override {
        e.LoadScene([&](engine::Engine& en) {
            panel = &en.CreateObject("Panel");
            child = &en.CreateObject("Child", panel);
            // The anchor, anchored position and alpha properties need these two components as
            // targets, and childX dereferences both without a check.
            child->AddComponent<engine::RectTransform>();
            child->AddComponent<engine::Image>();
            anim = panel->AddComponent<Animator>();
        });
    }
    // One second from 0 to 10 on x (alpha 0 to 1) of the child.
    static AnimationClip ramp(Prop p, bool loop = false) {
        // The second value is twice the first because AnchorsX takes the left anchor from one and
        // the right anchor from the other. At 0.5 s they are 5 and 10, so a mix-up of the two
        // shows.
        float hi = p == Prop::ImageAlpha ? 1.0f : 10.0f;
        AnimationClip c;
        c.loop = loop;
        c.add("Child", p, {{0.0f, glm::vec3(0.0f)}, {1.0f, glm::vec3(hi, 2 * hi, 0.0f)}});
        return c;
    }
    float childX(Prop p) const {
        switch (p) {
            case Prop::LocalPosition:
                return child->transform().localPosition().x;
            case Prop::LocalScale:
                return child->transform().localScale().x;
            case Prop::AnchoredPosition:
                return child->GetComponent<engine::RectTransform>()->anchoredPosition.x;
            case Prop::ImageAlpha:
                return child->GetComponent<engine::Image>()->color.a;
            case Prop::AnchorsX: {
                // Both anchors follow: the right one carries the key's second value.
                auto* rt = child->GetComponent<engine::RectTransform>();
                // -1 lies outside the ramp's range, so a right anchor that did not follow fails
                // whatever value the test expects.
                return rt->anchorMax.x == 2.0f * rt->anchorMin.x ? rt->anchorMin.x : -1.0f;
            }
        }
        return -1.0f;
    }
    // 0.25 has an exact binary form, so the frame times add up without rounding: two frames are
    // exactly 0.5 s.
    void run(int frames, float dt = 0.25f) {
        for (int i = 0; i < frames; ++i)
            e.tick(dt);
    }
};

TEST_F(AnimFixture, EachPropertyFollowsItsKeysAndHoldsTheLastOne) {
    struct Case {
        Prop prop;
        float atHalf, atEnd;
    };
    for (Case c : {Case{Prop::LocalPosition, 5.0f, 10.0f}, Case{Prop::LocalScale, 5.0f, 10.0f},
                   Case{Prop::AnchoredPosition, 5.0f, 10.0f}, Case{Prop::ImageAlpha, 0.5f, 1.0f},
                   Case{Prop::AnchorsX, 5.0f, 10.0f}}) {
        SCOPED_TRACE(static_cast<int>(c.prop));
        // From the second case on this replaces the clip of the previous property under the same
        // name.
        anim->AddState("Open", ramp(c.prop));
        anim->AddState("Rest", AnimationClip{});
        // After the first case "Open" is still the current state, and playing the current state
        // does not restart it. Passing through the empty "Rest" makes the next Play a real change
        // of state.
        anim->Play("Rest");
        // Some other value, to see that Play itself writes the first pose.
        child->transform().setLocalPosition(glm::vec3(7.0f));
        child->transform().setLocalScale(glm::vec3(7.0f));
        child->GetComponent<engine::RectTransform>()->anchoredPosition = glm::vec2(7.0f);
        child->GetComponent<engine::Image>()->color.a = 0.7f;
        child->GetComponent<engine::RectTransform>()->anchorMin.x = 7.0f;
        anim->Play("Open");
        EXPECT_EQ(anim->currentState(), "Open");
        EXPECT_FLOAT_EQ(childX(c.prop), 0.0f);
        run(2);  // 0.5 s
        EXPECT_FLOAT_EQ(childX(c.prop), c.atHalf);
        run(4);  // 1.5 s: past the last key
        EXPECT_FLOAT_EQ(childX(c.prop), c.atEnd);
        EXPECT_FALSE(anim->isPlaying());
    }
}

TEST_F(AnimFixture, FinishedClipLeavesTheObjectToOtherCode) {
    anim->AddState("Open", ramp(Prop::LocalPosition));
    anim->Play("Open");
    // 1.25 s takes the clip past its end at 1 s. From then on the animator writes nothing, so the
    // 3 set next survives two more frames instead of going back to 10.
    run(5);
    child->transform().setLocalPosition({3.0f, 0.0f, 0.0f});
    run(2);
    EXPECT_FLOAT_EQ(child->transform().localPosition().x, 3.0f);
}

TEST_F(AnimFixture, ScaledAndUnscaledTimeWhilePaused) {
    struct Case {
        Animator::UpdateMode mode;
        float expected;
    };
    for (Case c : {Case{Animator::UpdateMode::Normal, 0.0f},
                   Case{Animator::UpdateMode::UnscaledTime, 5.0f}}) {
        e.time().timeScale = 0.0f;
        anim->updateMode = c.mode;
        anim->AddState("Open", ramp(Prop::LocalPosition));
        // The explicit start time forces a restart, which the second case needs because "Open" is
        // already current. With the time scale at 0 only the unscaled mode advances: 0.5 s gives
        // 5.
        anim->Play("Open", 0.0f);
        run(2);
        EXPECT_FLOAT_EQ(child->transform().localPosition().x, c.expected);
    }
}

TEST_F(AnimFixture, UnknownStateIsLoggedAndIgnored) {
    anim->AddState("Open", ramp(Prop::LocalPosition));
    anim->Play("Open");
    run(2);
    // The misspelt name is deliberate. The refused call must neither stop nor rewind the running
    // clip: one more frame takes it from 0.5 s to 0.75 s, hence 7.5 below.
    anim->Play("Opne");
    EXPECT_EQ(anim->currentState(), "Open");
    EXPECT_NE(e.log().history().back().find("Opne"), std::string::npos);
    run(1);
    EXPECT_FLOAT_EQ(child->transform().localPosition().x, 7.5f);
}

TEST_F(AnimFixture, PlayingTheCurrentStateRunsOnUnlessRestarted) {
    anim->AddState("Open", ramp(Prop::LocalPosition));
    anim->Play("Open");
    run(2);
    anim->Play("Open");
    EXPECT_FLOAT_EQ(anim->stateTime(), 0.5f);
    // A given start time restarts even the current state, and the pose is written inside the call:
    // x is 0 again without a tick.
    anim->Play("Open", 0.0f);
    EXPECT_FLOAT_EQ(anim->stateTime(), 0.0f);
    EXPECT_FLOAT_EQ(child->transform().localPosition().x, 0.0f);
}

TEST_F(AnimFixture, LoopingClipWraps) {
    anim->AddState("Spin", ramp(Prop::LocalPosition, true));
    anim->Play("Spin");
    // 1.25 s wraps to 0.25 s, which gives 2.5. A looping clip has no end, so it still counts as
    // playing.
    run(5);  // 1.25 s
    EXPECT_FLOAT_EQ(child->transform().localPosition().x, 2.5f);
    EXPECT_TRUE(anim->isPlaying());
}

TEST_F(AnimFixture, SpawnedCopyAnimatesItsOwnChild) {
    anim->AddState("Open", ramp(Prop::LocalPosition));
    // The state has to be added before this call, since the copy plays "Open" without being given
    // it. The original was never played, so it reports no state and its child stays at 0.
    engine::SceneObject& copy = e.Instantiate(*panel, nullptr);
    auto* copyAnim = copy.GetComponent<Animator>();
    ASSERT_NE(copyAnim, anim);
    copyAnim->Play("Open");
    run(2);
    EXPECT_FLOAT_EQ(copy.Find("Child")->transform().localPosition().x, 5.0f);
    EXPECT_FLOAT_EQ(child->transform().localPosition().x, 0.0f);
    EXPECT_EQ(copyAnim->describe(), "state=Open playing");
    EXPECT_EQ(anim->describe(), "state=none");
}

}  // namespace
