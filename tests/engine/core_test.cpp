#include <gtest/gtest.h>

#include <set>

#include "engine/core/log.h"
#include "engine/core/random.h"

TEST(Random, IntegerDrawExcludesUpperEndFloatIncludesBoth) {
    engine::Random r(42);
    std::set<int> seen;
    for (int i = 0; i < 4000; ++i) {
        int n = r.range(-4, 4);
        ASSERT_GE(n, -4);
        ASSERT_LT(n, 4);
        seen.insert(n);
    }
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_EQ(r.range(3, 3), 3);
    for (int i = 0; i < 10000; ++i) {
        float f = r.range(0.3f, 1.0f);
        ASSERT_GE(f, 0.3f);
        ASSERT_LE(f, 1.0f);
    }
}

TEST(Random, SameSeedSameSequence) {
    engine::Random a(7), b(7), c(8);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        uint32_t x = a.nextU32();
        EXPECT_EQ(x, b.nextU32());
        differs |= x != c.nextU32();
    }
    EXPECT_TRUE(differs);
}

TEST(FormatFloat, GeneralFormatWithSevenDigits) {
    struct Case {
        float v;
        const char* text;
    } cases[] = {
        {880.0f, "880"}, {1.0f / 3.0f, "0.3333333"}, {59.98333f, "59.98333"},      {0.0f, "0"},
        {-2.5f, "-2.5"}, {9999999.0f, "9999999"},    {0.016666668f, "0.01666667"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::formatFloat(c.v), c.text) << c.v;
}
