// The page's drawing resolution follows its frames' pace: down when slow (resolution first,
// then multisampling, never below one drawing pixel per CSS pixel), up again when there is room.
#include "platform/web/adaptive_resolution.h"

#include <gtest/gtest.h>

using platform::AdaptiveResolution;

namespace {

// Frames at `ms` each, `n` of them; how many changed the level.
int play(AdaptiveResolution& a, double ms, int n, bool held = false) {
    int changes = 0;
    for (int i = 0; i < n; ++i)
        changes += a.frame(ms, held) ? 1 : 0;
    return changes;
}

}  // namespace

TEST(AdaptiveResolution, LevelsGoDownInResolutionThenMultisamplingNeverBelowRatioOne) {
    struct Case {
        float dpr;
        int samples;
        std::vector<AdaptiveResolution::Level> want;
    };
    const Case cases[] = {
        {3.0f,
         4,
         {{3.0f, 4},
          {2.4f, 4},
          {1.92f, 4},
          {1.536f, 4},
          {1.2288f, 4},
          {1.0f, 4},
          {1.0f, 2},
          {1.0f, 0}}},
        {1.0f, 4, {{1.0f, 4}, {1.0f, 2}, {1.0f, 0}}},
        {0.5f, 0, {{1.0f, 0}}},
        {1.25f, 2, {{1.25f, 2}, {1.0f, 2}, {1.0f, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpr);
        AdaptiveResolution a(c.dpr, c.samples);
        ASSERT_EQ(a.levels().size(), c.want.size());
        for (size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_NEAR(a.levels()[i].pixelRatio, c.want[i].pixelRatio, 1e-3) << i;
            EXPECT_EQ(a.levels()[i].samples, c.want[i].samples) << i;
        }
    }
}

TEST(AdaptiveResolution, SlowFramesStepDownOneLevelAtATimeToTheLast) {
    // Each level is judged on its own last half second, and at least 8 frames: at 30 frames a
    // second that is 16 frames, at 4 a second 8 frames (2 s), at 2 a second 8 frames too.
    struct Case {
        double ms;
        int framesPerStep;
    };
    for (const Case& c : {Case{33.0, 16}, Case{250.0, 8}, Case{500.0, 8}, Case{23.0, 22}}) {
        SCOPED_TRACE(c.ms);
        AdaptiveResolution a(3.0f, 4);
        EXPECT_EQ(play(a, c.ms, c.framesPerStep - 1), 0);
        EXPECT_EQ(play(a, c.ms, 1), 1);
        EXPECT_EQ(a.index(), 1);
        EXPECT_EQ(play(a, c.ms, c.framesPerStep * 6), 6);
        EXPECT_EQ(a.index(), 7);
        EXPECT_EQ(a.level().pixelRatio, 1.0f);
        EXPECT_EQ(a.level().samples, 0);
        EXPECT_EQ(play(a, c.ms, 100), 0);  // the last level stays
    }
}

TEST(AdaptiveResolution, SteadySixtyStaysAndAHitchOrAHiddenTabIsNoPace) {
    AdaptiveResolution a(2.0f, 4);
    EXPECT_EQ(play(a, 16.7, 2000), 0);
    // A few long frames among fast ones, and the long gap of a hidden tab, change nothing.
    for (int i = 0; i < 100; ++i) {
        EXPECT_FALSE(a.frame(i % 10 == 0 ? 60.0 : 16.7, false));
    }
    EXPECT_FALSE(a.frame(5000.0, false));  // a hidden tab's pause
    EXPECT_EQ(play(a, 16.7, 20), 0);
    EXPECT_EQ(a.index(), 0);
}

TEST(AdaptiveResolution, RoomAgainStepsBackUpAndAFailedTryWaitsLonger) {
    AdaptiveResolution a(2.0f, 4);
    play(a, 40.0, 2 * 13);
    ASSERT_EQ(a.index(), 2);
    // Fast frames for the first wait: one step up.
    EXPECT_EQ(play(a, 16.7, AdaptiveResolution::kFirstFastFrames), 1);
    EXPECT_EQ(a.index(), 1);
    // Too slow there at once: down again, and the next try waits twice as long.
    EXPECT_EQ(play(a, 30.0, 17), 1);
    EXPECT_EQ(a.index(), 2);
    EXPECT_EQ(play(a, 16.7, 2 * AdaptiveResolution::kFirstFastFrames - 1), 0);
    EXPECT_EQ(play(a, 16.7, 1), 1);
    EXPECT_EQ(a.index(), 1);
}

TEST(AdaptiveResolution, NoStepWhileHeldTheStepComesWhenLetGo) {
    AdaptiveResolution a(3.0f, 4);
    EXPECT_EQ(play(a, 50.0, 200, true), 0);
    EXPECT_EQ(a.index(), 0);
    EXPECT_TRUE(a.frame(50.0, false));
    EXPECT_EQ(a.index(), 1);
}
