#include "engine/core/log.h"

#include <cmath>
#include <cstdio>

namespace engine {

void Log::write(std::string_view line) {
    if (keepHistory_) history_.emplace_back(line);
    for (auto& sink : sinks_)
        sink(line);
}

std::string formatFloat(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(value));
    std::string s = buf;
    // %G may give exponent form "1.234568E+07"; keep it as the game's text does ("E+07").
    auto e = s.find('E');
    std::string mantissa = e == std::string::npos ? s : s.substr(0, e);
    std::string exponent = e == std::string::npos ? "" : s.substr(e);
    if (mantissa.find('.') != std::string::npos) {
        while (!mantissa.empty() && mantissa.back() == '0')
            mantissa.pop_back();
        if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
    }
    if (mantissa == "-0") mantissa = "0";
    return mantissa + exponent;
}

}  // namespace engine
