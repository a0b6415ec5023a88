/*
 * Pins down the behaviour of the engine core's random numbers, float formatting, log and text
 * cutting. The tests share no state: each builds its own generators or logs and compares results
 * with fixed values or with the log's own constants. The formatting and cutting tests run over
 * small tables, and a failure prints the input of its row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"

// With 4000 draws over eight values, a set of size 8 shows that -4 to 3 all turn up. The empty
// range 3 to 3 gives back its lower end.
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

TEST(Log, KeepsABoundedHistoryOfCutLinesAndGivesSinksEveryLineWhole) {
    engine::Log log;
    size_t sunk = 0, longest = 0;
    log.addSink([&](std::string_view line) {
        ++sunk;
        longest = std::max(longest, line.size());
    });
    const std::string big(1 << 20, 'm');
    for (size_t i = 0; i < engine::Log::kHistoryLines + 5; ++i)
        log.write(i == 3 ? big : "line " + std::to_string(i));
    EXPECT_EQ(log.written(), engine::Log::kHistoryLines + 5);
    EXPECT_EQ(sunk, engine::Log::kHistoryLines + 5);
    EXPECT_EQ(longest, big.size());
    ASSERT_EQ(log.history().size(), engine::Log::kHistoryLines);
    EXPECT_EQ(log.history().front(), "line 5");  // the oldest five are gone
    EXPECT_EQ(log.history().back(), "line " + std::to_string(engine::Log::kHistoryLines + 4));

    // A second log with one line shows the stored form: the first kLineBytes bytes, then a note
    // with the original size, 1 << 20 = 1048576.
    engine::Log kept;
    kept.write(big);
    EXPECT_EQ(kept.history()[0], std::string(engine::Log::kLineBytes, 'm') + "... (1048576 bytes)");
}

// The limit counts bytes and leaves out the added note. Cutting the five-byte text at 3 would
// split its last character, so only "ab" stays.
TEST(Log, CutTextStopsAtACharacterBoundary) {
    struct Case {
        std::string text;
        size_t max;
        std::string kept;
    } cases[] = {
        {"short", 5, "short"},
        {"abcdef", 3, "abc... (6 bytes)"},
        {"ab\xe4\xb8\xad", 3, "ab... (5 bytes)"},  // a three-byte character across the cut
        {"ab\xe4\xb8\xad", 5, "ab\xe4\xb8\xad"},
        {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::cutText(c.text, c.max), c.kept) << c.text;
}
