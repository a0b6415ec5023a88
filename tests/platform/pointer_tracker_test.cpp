// Finger numbering: the smallest free id, as a phone gives them, for a handful of fingers and
// for thousands at once.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "platform/driver/pointer_tracker.h"

namespace {

using K = platform::InputEvent::Kind;

std::vector<int> ids(const engine::Input& in) {
    std::vector<int> out;
    for (const auto& t : in.touches)
        out.push_back(t.fingerId);
    return out;
}

TEST(PointerTracker, FingersTakeTheSmallestFreeIdInTheOrderTheyWentDown) {
    struct Step {
        K kind;
        int64_t source;
    };
    struct Case {
        const char* what;
        std::vector<std::vector<Step>> frames;  // events before each frame
        std::vector<int> ids;                   // the touches of the last frame
    };
    const std::vector<Case> cases = {
        {"three down", {{{K::FingerDown, 70}, {K::FingerDown, 5}, {K::FingerDown, 9}}}, {0, 1, 2}},
        {"the middle one lifts, a new one takes its id, last in order",
         {{{K::FingerDown, 70}, {K::FingerDown, 5}, {K::FingerDown, 9}},
          {{K::FingerUp, 5}},
          {{K::FingerDown, 11}}},
         {0, 2, 1}},
        {"a finger down and up in one frame holds its id for that frame",
         {{{K::FingerDown, 1}, {K::FingerDown, 2}, {K::FingerUp, 1}, {K::FingerDown, 3}}},
         {0, 1, 2}},
        {"all up: numbering starts over",
         {{{K::FingerDown, 1}, {K::FingerDown, 2}, {K::FingerDown, 3}},
          {{K::LetGo, 0}},
          {{K::FingerDown, 8}}},
         {0}},
        {"a repeated down is a move",
         {{{K::FingerDown, 1}, {K::FingerDown, 1}, {K::FingerDown, 2}}},
         {0, 1}},
        {"an unknown finger's up or move changes nothing",
         {{{K::FingerDown, 1}}, {{K::FingerUp, 99}, {K::FingerMove, 98}}},
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::PointerTracker t;
        engine::Input in;
        for (const auto& frame : c.frames) {
            for (const Step& s : frame)
                t.handle(platform::InputEvent::fingerEvent(s.kind, s.source, {1, 2}));
            t.apply(in);
        }
        EXPECT_EQ(ids(in), c.ids);
    }
}

TEST(PointerTracker, AFingerDownWhereALiftedOneWasIsItselfOnly) {
    // A lifted finger's place is kept for the next one down: the new finger must answer to its
    // own source alone, where it went down, freshly down.
    platform::PointerTracker t;
    engine::Input in;
    for (int round = 0; round < 40; ++round) {
        const int64_t old = round, now = round + 1000;
        t.handle(platform::InputEvent::fingerEvent(K::FingerDown, old, {10, 20}));
        t.apply(in);
        t.handle(platform::InputEvent::fingerEvent(K::FingerUp, old, {10, 20}));
        t.handle(platform::InputEvent::fingerEvent(K::FingerDown, now, {30, 40}));
        t.handle(platform::InputEvent::fingerEvent(K::FingerMove, old, {50, 60}));
        t.apply(in);
        ASSERT_EQ(in.touches.size(), 1u);
        EXPECT_EQ(in.touches[0].position, glm::vec2(30, 40));
        EXPECT_EQ(in.touches[0].landedAt, glm::vec2(30, 40));
        EXPECT_TRUE(in.touches[0].landed);
        t.handle(platform::InputEvent::fingerEvent(K::FingerUp, now, {30, 40}));
        t.apply(in);
        ASSERT_TRUE(in.touches.empty());
    }
}

TEST(PointerTracker, TenThousandFingersAreNumberedOnceEach) {
    platform::PointerTracker t;
    engine::Input in;
    constexpr int kFingers = 10'000;
    for (int i = 0; i < kFingers; ++i)
        t.handle(platform::InputEvent::fingerEvent(K::FingerDown, 1000 + i * 7, {1, 1}));
    t.apply(in);
    ASSERT_EQ(in.touches.size(), static_cast<size_t>(kFingers));
    for (int i = 0; i < kFingers; ++i)
        EXPECT_EQ(in.touches[static_cast<size_t>(i)].fingerId, i);
    // Every other one lifts; as many come back and fill the gaps from the smallest.
    for (int i = 0; i < kFingers; i += 2)
        t.handle(platform::InputEvent::fingerEvent(K::FingerUp, 1000 + i * 7, {1, 1}));
    for (int i = 0; i < kFingers / 2; ++i)
        t.handle(platform::InputEvent::fingerEvent(K::FingerDown, -1 - i, {1, 1}));
    t.apply(in);
    std::set<int> seen;
    for (const auto& touch : in.touches)
        seen.insert(touch.fingerId);
    EXPECT_EQ(seen.size(), static_cast<size_t>(kFingers));
    EXPECT_EQ(*seen.rbegin(), kFingers - 1);
    EXPECT_EQ(in.touches.back().fingerId, kFingers - 2);  // the last down took the last gap
}

}  // namespace
