#include "platform/headless/options.h"

#include <charconv>

namespace platform {

const char* usage() {
    return "usage: slimetoys [--headless] [--script FILE] [--frames N] [--size WxH] [--trace "
           "FILE]\n"
           "                 [--prefs FILE] [--locale EN|CN|APP] [--ggtype N] [--seed N]\n"
           "                 [--audio FILE.wav] [--toy slime|bubbles|wrap|soap] [--texts-out "
           "FILE]\n";
}

template <class T>
static bool parseNumber(const std::string& s, T& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                error = "option " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--script") {
            if (!value(o.script)) return std::nullopt;
        } else if (a == "--frames") {
            if (!value(v)) return std::nullopt;
            int64_t n = 0;
            if (!parseNumber(v, n) || n < 0) {
                error = "option --frames: '" + v + "' is not a frame count";
                return std::nullopt;
            }
            o.frames = n;
        } else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            auto x = v.find('x');
            int w = 0, h = 0;
            if (x == std::string::npos || !parseNumber(v.substr(0, x), w) ||
                !parseNumber(v.substr(x + 1), h) || w <= 0 || h <= 0 || w > 16384 || h > 16384) {
                error = "option --size: '" + v + "' is not WIDTHxHEIGHT in pixels";
                return std::nullopt;
            }
            o.width = w;
            o.height = h;
            o.sizeGiven = true;
        } else if (a == "--trace") {
            if (!value(o.trace)) return std::nullopt;
        } else if (a == "--prefs") {
            if (!value(o.prefs)) return std::nullopt;
        } else if (a == "--locale") {
            if (!value(v)) return std::nullopt;
            if (v != "EN" && v != "CN" && v != "APP") {
                error = "option --locale: '" + v + "' is not EN, CN or APP";
                return std::nullopt;
            }
            o.locale = v;
            o.localeGiven = true;
        } else if (a == "--ggtype") {
            if (!value(v)) return std::nullopt;
            if (!parseNumber(v, o.ggtype)) {
                error = "option --ggtype: '" + v + "' is not an integer";
                return std::nullopt;
            }
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            uint64_t s = 0;
            if (!parseNumber(v, s)) {
                error = "option --seed: '" + v + "' is not a non-negative integer";
                return std::nullopt;
            }
            o.seed = s;
        } else if (a == "--audio") {
            if (!value(o.audio)) return std::nullopt;
        } else if (a == "--toy") {
            if (!value(o.toy)) return std::nullopt;
            o.toyGiven = true;
        } else if (a == "--texts-out") {
            if (!value(o.textsOut)) return std::nullopt;
        } else {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    if (!o.headless && (!o.script.empty() || o.frames || !o.trace.empty() || !o.audio.empty())) {
        error = "options --script, --frames, --trace and --audio need --headless";
        return std::nullopt;
    }
    return o;
}

}  // namespace platform
