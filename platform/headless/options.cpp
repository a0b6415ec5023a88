/*
 * Reads the command line through one table, in which each row has an option's name, the form of
 * its value, whether it needs --headless, and a function that checks the value and stores it.
 * parseOptions looks up each argument in the table and lets the row's function fill the Options,
 * while usage prints its text from the same rows. The first fault ends the parse with a message
 * and no Options, so a caller never gets a half-filled set.
 */
#include "platform/headless/options.h"

#include <charconv>

#include "engine/core/log.h"

namespace platform {

namespace {

// True only when the whole string is one number that fits T. from_chars skips no spaces and takes
// no leading '+', and the end check refuses a tail: "12x" gives false although out already holds
// 12. Callers with limits therefore read into a local first and store it after their own checks.
template <class T>
bool parseNumber(const std::string& s, T& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// A file option: any path but the empty one, which would silently mean "no file" (or, for
// --prefs, the player's real store).
std::function<bool(Options&, const std::string&, std::string&)> path(std::string Options::*field) {
    return [field](Options& o, const std::string& v, std::string& why) {
        if (v.empty()) {
            why = "the file name is empty";
            return false;
        }
        o.*field = v;
        return true;
    };
}

// The row order is the order in the usage text. A row with a null value form takes no argument,
// and its function gets an empty string. A function that returns false must set the reason, which
// parseOptions puts after the option's name. An option given twice keeps the later value.
const std::vector<OptionRow> kOptions = {
    {"--headless", nullptr, false,
     [](Options& o, const std::string&, std::string&) {
         o.headless = true;
         return true;
     }},
    {"--help", nullptr, false,
     [](Options& o, const std::string&, std::string&) {
         o.help = true;
         return true;
     }},
    {"--script", "FILE", true, path(&Options::script)},
    {"--frames", "N", true,
     [](Options& o, const std::string& v, std::string& why) {
         int64_t n = 0;
         if (!parseNumber(v, n) || n < 0) {
             why = quoteWord(v) + " is not a frame count";
             return false;
         }
         o.frames = n;
         return true;
     }},
    {"--size", "WxH", false,
     [](Options& o, const std::string& v, std::string& why) {
         // Splits at the first 'x': "540x960" gives 540 and 960, while "1x2x3" fails because "2x3"
         // is not a number. Each side must be from 1 to 16384.
         auto x = v.find('x');
         int w = 0, h = 0;
         if (x == std::string::npos || !parseNumber(v.substr(0, x), w) ||
             !parseNumber(v.substr(x + 1), h) || w <= 0 || h <= 0 || w > 16384 || h > 16384) {
             why = quoteWord(v) + " is not WIDTHxHEIGHT in pixels";
             return false;
         }
         o.width = w;
         o.height = h;
         o.sizeGiven = true;
         return true;
     }},
    {"--trace", "FILE", true, path(&Options::trace)},
    {"--prefs", "FILE", false, path(&Options::prefs)},
    {"--locale", "EN|CN|APP", false,
     [](Options& o, const std::string& v, std::string& why) {
         if (v != "EN" && v != "CN" && v != "APP") {
             why = quoteWord(v) + " is not EN, CN or APP";
             return false;
         }
         o.locale = v;
         o.localeGiven = true;
         return true;
     }},
    {"--ggtype", "N", false,
     [](Options& o, const std::string& v, std::string& why) {
         // Parsed straight into the options: a failed read may leave a number behind, but
         // parseOptions then drops the whole set.
         if (!parseNumber(v, o.ggtype)) {
             why = quoteWord(v) + " is not an integer";
             return false;
         }
         return true;
     }},
    {"--seed", "N", false,
     [](Options& o, const std::string& v, std::string& why) {
         // Being unsigned, the parse refuses "-1" instead of wrapping it round to a huge seed; a
         // number beyond 64 bits fails too.
         uint64_t s = 0;
         if (!parseNumber(v, s)) {
             why = quoteWord(v) + " is not a non-negative integer";
             return false;
         }
         o.seed = s;
         return true;
     }},
    {"--audio", "FILE.wav", true, path(&Options::audio)},
    // The usage shows the toys main() hands it in place of TOY.
    {"--toy", "TOY", false,
     [](Options& o, const std::string& v, std::string&) {
         o.toy = v;  // main() knows the game's toys and refuses one not in the build
         o.toyGiven = true;
         return true;
     }},
    {"--texts-out", "FILE", true, path(&Options::textsOut)},
    {"--fps", "N", true,
     [](Options& o, const std::string& v, std::string& why) {
         int n = 0;
         if (!parseNumber(v, n) || n < 1 || n > 1000) {
             why = quoteWord(v) + " is not a frame rate from 1 to 1000";
             return false;
         }
         o.fps = n;
         return true;
     }},
    // The mixer's volumes in per mille, joined by '-' ("800-0-0-250"): what a shared link
    // carries. Only its form is checked here (digits and dashes, bounded); the mixer reads it.
    {"--mix", "CODE", false,
     [](Options& o, const std::string& v, std::string& why) {
         const bool form = !v.empty() && v.size() <= 64 &&
                           v.find_first_not_of("0123456789-") == std::string::npos;
         if (!form) {
             why = quoteWord(v) + " is not a mix (volumes in per mille joined by '-')";
             return false;
         }
         o.mix = v;
         return true;
     }},
    {"--vibrator", "yes|no", false,
     [](Options& o, const std::string& v, std::string& why) {
         if (v != "yes" && v != "no") {
             why = quoteWord(v) + " is not yes or no";
             return false;
         }
         o.vibrator = v == "yes";
         return true;
     }},
    {"--scene", "game|adtest", false,
     [](Options& o, const std::string& v, std::string& why) {
         if (v != "game" && v != "adtest") {
             why = quoteWord(v) + " is not game or adtest";
             return false;
         }
         o.scene = v;
         return true;
     }},
    {"--realtime", nullptr, true,
     [](Options& o, const std::string&, std::string&) {
         o.realtime = true;
         return true;
     }},
};

}  // namespace

const std::vector<OptionRow>& optionTable() {
    return kOptions;
}

// Quotes a word from the command line for an error message, cut short so that a huge argument
// cannot flood it. A size that differs from the input's is the sign that it was cut.
std::string quoteWord(std::string_view w) {
    std::string cut = engine::cutText(w, 40);
    if (cut.size() == w.size()) return "'" + cut + "'";
    // "abc... (N bytes)" as "'abc...' (N bytes)"
    size_t dots = cut.rfind("... (");
    // Splits just after the three dots, so the byte count stays outside the quotes. The search
    // runs from the end because the word itself may contain the same characters.
    return "'" + cut.substr(0, dots + 3) + "'" + cut.substr(dots + 3);
}

// Builds the usage text from the table, breaking lines before an item that would pass column 96.
// Items are never split, so a long list of toys can still make a line wider than that.
std::string usage(const std::vector<std::string>& toys) {
    std::string toyList;
    for (const std::string& t : toys)
        toyList += (toyList.empty() ? "" : "|") + t;
    std::string out = "usage: slimetoys";
    size_t column = out.size();
    for (const OptionRow& s : kOptions) {
        if (std::string_view(s.name) == "--help") continue;
        std::string value = s.value ? s.value : "";
        if (std::string_view(s.name) == "--toy" && !toyList.empty()) value = toyList;
        std::string item = std::string(" [") + s.name + (s.value ? " " + value : "") + "]";
        if (column + item.size() > 96) {
            out += "\n                ";
            // The width of "usage: slimetoys", which the spaces of the new line match, so items
            // line up under the first line's.
            column = 16;
        }
        out += item;
        column += item.size();
    }
    return out + "\n";
}

// Walks the arguments from left to right, and an option with a value uses up two of them. Returns
// nothing and sets error at the first fault; error is left alone on success.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    std::vector<const char*> headlessOnly;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const OptionRow* row = nullptr;
        // "-h" is accepted here as another spelling of --help and has no row of its own.
        for (const OptionRow& s : kOptions)
            if (a == s.name || (a == "-h" && std::string_view(s.name) == "--help")) row = &s;
        if (!row) {
            error = "unknown option " + quoteWord(a);
            return std::nullopt;
        }
        std::string value;
        if (row->value) {
            // A following word that starts with "--" counts as the next option, so "--script
            // --trace" reports a missing value instead of taking "--trace" as the file. A single
            // dash passes: "--frames -1" reaches the row's function, which refuses it.
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                error = "option " + a + " needs a value";
                return std::nullopt;
            }
            value = args[++i];
        }
        std::string why;
        if (!row->read(o, value, why)) {
            error = "option " + a + ": " + why;
            return std::nullopt;
        }
        if (row->headlessOnly) headlessOnly.push_back(row->name);
    }
    // Checked only after all arguments are read, since --headless may come last: "--fps 30
    // --headless" is valid. Otherwise the message names the first such option given.
    if (!o.headless && !headlessOnly.empty()) {
        error = std::string("option ") + headlessOnly.front() + " needs --headless";
        return std::nullopt;
    }
    return o;
}

}  // namespace platform
