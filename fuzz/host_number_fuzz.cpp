// Numbers given by name (host messages, scene bindings): the parser accepts exactly blanks,
// one optional sign and decimal digits of a value in range, and then reads that value.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/scene/methods.h"

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t';
}

// The rule, written out plainly: what the integer parser must answer.
bool expectedInt(std::string_view s, long long& value) {
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > 2147483647LL) return false;
    value = v;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    int got = 12345;
    long long want = 0;
    const bool ok = engine::MethodTable::parseInt(text, got);
    if (ok != expectedInt(text, want)) std::abort();
    if (ok && got != want) std::abort();
    if (!ok && got != 12345) std::abort();  // a refusal leaves the output alone

    float f = 0.5f;
    if (engine::MethodTable::parseFloat(text, f)) {
        if (!std::isfinite(f)) std::abort();
        // Whatever reads as an integer reads as the same number as a float (up to rounding).
        if (ok && std::fabs(static_cast<double>(f) - static_cast<double>(want)) >
                      std::fabs(static_cast<double>(want)) * 1e-6 + 1e-6)
            std::abort();
    } else if (ok) {
        std::abort();  // an integer is also a float
    } else if (f != 0.5f) {
        std::abort();
    }
    return 0;
}
