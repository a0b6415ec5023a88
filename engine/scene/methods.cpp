#include "engine/scene/methods.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace engine {

static std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The text of a number as a host or a scene binding sends it: blanks around it, at most one
// sign, then decimal digits (for a float, with a point and an exponent). Anything else, "+-5",
// "--5", "0x10", "5px", is refused as a whole rather than read in part.
static bool signedDecimal(std::string_view& text, bool& negative) {
    text = trimmed(text);
    negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The body starts with a digit (or a float's point): a second sign or a blank is refused.
    return !text.empty() && ((text.front() >= '0' && text.front() <= '9') || text.front() == '.');
}

bool MethodTable::parseInt(std::string_view text, int& out) {
    bool negative = false;
    if (!signedDecimal(text, negative) || text.front() == '.') return false;
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    // -2147483648 fits, 2147483648 does not.
    const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    if (magnitude > limit) return false;
    out =
        negative ? static_cast<int>(-static_cast<int64_t>(magnitude)) : static_cast<int>(magnitude);
    return true;
}

bool MethodTable::parseFloat(std::string_view text, float& out) {
    bool negative = false;
    if (!signedDecimal(text, negative)) return false;
    // from_chars reads decimal only (no hex, no "inf" or "nan" past the check above).
    float v = 0;
    auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
    out = negative ? -v : v;
    return true;
}

}  // namespace engine
