/*
 * Pins the stored text of a preference set from both sides: serialized values must parse back
 * unchanged, and text in other forms must be refused with a telling error. A text is a header
 * line, one quoted key and number per line in key order, then a checksum line over all before it.
 * Malformed bodies pass through sealed() first, since a wrong checksum would otherwise be reported
 * before the fault under test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "engine/prefs/prefs_format.h"

namespace pf = engine::prefs_format;

namespace {

// A body with the checksum line it would need, so a test reaches the checks past the checksum.
std::string sealed(const std::string& body) {
    char buf[32];
    // Zero padding keeps the checksum at eight digits: an empty body has CRC 0 and gets "crc32
    // 00000000".
    std::snprintf(buf, sizeof buf, "crc32 %08x\n", static_cast<unsigned>(pf::crc32(body)));
    return body + buf;
}

}  // namespace

TEST(PrefsFormat, CrcMatchesTheStandardCheckValue) {
    EXPECT_EQ(pf::crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(pf::crc32(""), 0u);
}

TEST(PrefsFormat, AnyKeyBytesAndExtremeValuesRoundTrip) {
    // One key imitates the end of an entry followed by a checksum line, so it fails to round-trip
    // unless quotes and newlines are escaped. The key with a NUL gives its length, 8, because a
    // plain literal would stop at "nul".
    pf::Values values = {
        {"", 0},
        {"GDPR", 1},
        {"SOUNDUNLOCKED3", 1},
        {"vivo_gamecenter_day", 31},
        {"quote\" back\\slash", -1},
        {"line\nbreak\r\ttab", INT_MIN},
        {"=\"=1\ncrc32 00000000", INT_MAX},
        {std::string("nul\0byte", 8), 7},
        {"\xff\x80\x7f", 8},
        {"\xe5\xa3\xb0\xe9\x9f\xb3", 9},  // UTF-8 text
    };
    std::string text = pf::serialize(values);
    auto back = pf::parse(text);
    ASSERT_TRUE(back.ok) << back.error << "\n" << text;
    EXPECT_EQ(back.values, values);
    // Every key stays on its own line: escaped bytes never break the line structure.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(values.size() + 2));
}

TEST(PrefsFormat, WritesReadableSortedLines) {
    EXPECT_EQ(pf::serialize({{"b", 2}, {"a", -1}}),
              sealed("slimetoys-prefs 1\n\"a\"=-1\n\"b\"=2\n"));
}

TEST(PrefsFormat, RefusesAnythingButExactlyWhatItWrites) {
    const std::string good = pf::serialize({{"GDPR", 1}, {"SOUNDUNLOCKED0", 1}});
    std::string flipped = good;
    // The first "=1" belongs to GDPR, and +1 steps onto its digit. The line stays well formed, so
    // only the checksum can reveal the change.
    flipped[flipped.find("=1") + 1] = '3';
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    };
    // The last three cases hold readable values in a spelling serialize would not produce, such as
    // 01 for 1 or \x41 for a plain A.
    const Case cases[] = {
        {"empty", "", "empty"},
        {"cut inside a line", good.substr(0, good.size() / 2), "cut off"},
        {"cut after a whole line", good.substr(0, good.find('\n') + 1), "checksum"},
        {"digit flipped", flipped, "checksum mismatch"},
        {"trailer without newline", good.substr(0, good.size() - 1), "cut off"},
        {"foreign header", sealed("settings 1\n\"a\"=1\n"), "line 1"},
        {"checksum line alone", sealed(""), "no header"},
        {"unquoted key", sealed("slimetoys-prefs 1\na=1\n"), "line 2: expected a quoted key"},
        {"unterminated key", sealed("slimetoys-prefs 1\n\"a=1\n"), "line 2: unterminated"},
        {"unknown escape", sealed("slimetoys-prefs 1\n\"\\q\"=1\n"), "unknown escape"},
        {"upper-case hex", sealed("slimetoys-prefs 1\n\"\\xFF\"=1\n"), "bad \\x"},
        {"raw non-ASCII", sealed("slimetoys-prefs 1\n\"\xff\"=1\n"), "raw"},
        {"no value", sealed("slimetoys-prefs 1\n\"a\"=\n"), "whole number"},
        {"fraction", sealed("slimetoys-prefs 1\n\"a\"=1.5\n"), "whole number"},
        {"too big", sealed("slimetoys-prefs 1\n\"a\"=2147483648\n"), "32-bit"},
        {"repeated key", sealed("slimetoys-prefs 1\n\"a\"=1\n\"a\"=2\n"), "line 3: key repeated"},
        {"out of order", sealed("slimetoys-prefs 1\n\"b\"=1\n\"a\"=2\n"), "out of order"},
        {"leading zero", sealed("slimetoys-prefs 1\n\"a\"=01\n"), "not in the form"},
        {"minus zero", sealed("slimetoys-prefs 1\n\"a\"=-0\n"), "not in the form"},
        {"escaped printable", sealed("slimetoys-prefs 1\n\"\\x41\"=1\n"), "not in the form"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = pf::parse(c.text);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.values.empty());
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
}
