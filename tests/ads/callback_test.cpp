/*
 * Checks when two ads::Callback values compare equal and that calling one runs its function on its
 * target. Each test builds its own engine and attaches Target components, whose hits field shows
 * which member ran: a() adds 1 and b() adds 10. The equality test walks a table of pairs, while
 * the other test follows one callback from creation to call.
 */
#include <gtest/gtest.h>

#include "ads/callback.h"
#include "engine/scene/engine.h"

namespace {

struct Target : engine::Behaviour<Target> {
    static constexpr const char* kTypeName = "Target";
    int hits = 0;
    void a() { ++hits; }
    void b() { hits += 10; }
};

using ads::Callback;

// A lambda expression has one closure type however often this runs, so two results can differ only
// in their target. Writing the lambda out twice gives two types, which must compare unequal.
Callback<> fromLambda(const Target& t) {
    return Callback<>::of(t, [] {});
}

TEST(Callback, EqualWhenTargetAndFunctionAgree) {
    engine::Engine e;
    auto* t1 = e.CreateObject("one").AddComponent<Target>();
    auto* t2 = e.CreateObject("two").AddComponent<Target>();
    struct Case {
        const char* what;
        Callback<> x, y;
        bool equal;
    };
    const Case cases[] = {
        {"same member, same target", Callback<>::of(*t1, &Target::a),
         Callback<>::of(*t1, &Target::a), true},
        {"same member, other target", Callback<>::of(*t1, &Target::a),
         Callback<>::of(*t2, &Target::a), false},
        {"other member, same target", Callback<>::of(*t1, &Target::a),
         Callback<>::of(*t1, &Target::b), false},
        {"one lambda expression twice", fromLambda(*t1), fromLambda(*t1), true},
        {"one lambda expression, two targets", fromLambda(*t1), fromLambda(*t2), false},
        {"two lambda expressions", Callback<>::make(0, [] {}), Callback<>::make(0, [] {}), false},
        {"lambda and member", fromLambda(*t1), Callback<>::of(*t1, &Target::a), false},
        {"two empty ones", Callback<>(), Callback<>(), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.x == c.y, c.equal) << c.what;
}

TEST(Callback, RunsItsFunctionOnItsTarget) {
    engine::Engine e;
    auto* t = e.CreateObject("one").AddComponent<Target>();
    Callback<> cb = Callback<>::of(*t, &Target::b);
    ASSERT_TRUE(cb);
    EXPECT_EQ(cb.target(), t->id());
    cb();
    EXPECT_EQ(t->hits, 10);
    EXPECT_FALSE(Callback<>());
}

}  // namespace
