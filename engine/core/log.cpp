#include "engine/core/log.h"

#include <cmath>
#include <cstdio>

namespace engine {

void Log::write(std::string_view line) {
    ++written_;
    if (keepHistory_) {
        // Moving a thousand strings down is cheap beside writing the line; the log is not a
        // per-vertex path.
        if (history_.size() == kHistoryLines) history_.erase(history_.begin());
        history_.push_back(cutText(line, kLineBytes));
    }
    for (auto& sink : sinks_)
        sink(line);
}

std::string cutText(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    std::size_t cut = maxBytes;
    // Back to the start of a character: UTF-8 continuation bytes are 10xxxxxx.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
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
