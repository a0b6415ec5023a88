/*
 * Turns the text of a script into a list of commands, one for each line that is not blank or only
 * a comment, and gives up at the first bad line with its number in the error. A line is cut at its
 * comment and split into words; the frame number is read, and the verb picks a table row that
 * gives the allowed word count and a function to fill in the command. That function gets both the
 * words and the line's text, because free text must keep its inner spacing. Commands stay in the
 * order of their lines, whatever their frames.
 */
#include "platform/headless/script.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string_view>

#include "platform/headless/options.h"

namespace platform {

namespace {

// The cast matters: isspace is undefined for negative values, which bytes of non-ASCII text can be
// where char is signed.
bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::vector<std::string> splitWords(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// The whole word must be an integer that fits: "5a", "+5" and an overflowing value are all
// refused.
bool toInt(const std::string& s, int64_t& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// strtof also accepts "inf" and "nan" and turns too large a number into infinity; the isfinite
// test refuses all three.
bool toFloat(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

// As toFloat, but in double precision, for lengths of time.
bool toDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

// The text after the first `n` words, with its inner spacing kept.
std::string restAfterWords(const std::string& line, int n) {
    size_t i = 0;
    for (int w = 0; w < n; ++w) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
    }
    while (i < line.size() && isBlank(line[i]))
        ++i;
    // For "10 click  A  B " and n = 2 the result is "A  B". With fewer than n words i stops at the
    // end of the line and the rest is empty.
    std::string rest = line.substr(i);
    while (!rest.empty() && isBlank(rest.back()))
        rest.pop_back();
    return rest;
}

// What a verb's line holds after FRAME VERB: its words and the line itself (for the rest).
struct Line {
    // Both members are references, so a Line must not outlive the words and the text it was made
    // from.
    const std::vector<std::string>& w;  // all words, w[0] the frame, w[1] the verb
    const std::string& text;
    // Needs at least two words, or the unsigned subtraction wraps; parseScript checks this first.
    size_t args() const { return w.size() - 2; }
};

using ParseFn = std::function<bool(const Line&, ScriptCommand&, std::string& why)>;

// The two counts leave out the frame and the verb: "FRAME touch ID X Y" has 3.
struct VerbRow {
    ScriptCommand::Verb verb;
    const char* form;  // as the error for a wrong number of words shows it
    size_t minArgs, maxArgs;
    ParseFn parse;
};

bool fingerId(const std::string& w, ScriptCommand& c, std::string& why) {
    int64_t id = 0;
    // The upper bound also makes the narrowing to int below lossless.
    if (!toInt(w, id) || id < 0 || id > 1000000) {
        why = "bad finger id " + quoteWord(w);
        return false;
    }
    c.id = static_cast<int>(id);
    return true;
}

bool screenPoint(const std::string& x, const std::string& y, ScriptCommand& c, std::string& why) {
    if (toFloat(x, c.x) && toFloat(y, c.y)) return true;
    why = "bad screen point";
    return false;
}

// The largest size_t, so the test against maxArgs cannot fail; for verbs whose last argument may
// contain spaces.
constexpr size_t kAny = static_cast<size_t>(-1);

// Adding a verb: a row here, its Verb, and what the runner does with it (runner.cpp).
const std::map<std::string, VerbRow, std::less<>>& verbs() {
    using V = ScriptCommand::Verb;
    // Built on the first call and then shared by later ones.
    static const std::map<std::string, VerbRow, std::less<>> table = {
        {"touch",
         {V::Touch, "FRAME touch ID X Y", 3, 3,
          [](const Line& l, ScriptCommand& c, std::string& why) {
              return fingerId(l.w[2], c, why) && screenPoint(l.w[3], l.w[4], c, why);
          }}},
        {"lift",
         {V::Lift, "FRAME lift ID", 1, 1,
          [](const Line& l, ScriptCommand& c, std::string& why) {
              return fingerId(l.w[2], c, why);
          }}},
        {"mouse",
         {V::Mouse, "FRAME mouse X Y down|up", 3, 3,
          [](const Line& l, ScriptCommand& c, std::string& why) {
              if (!screenPoint(l.w[2], l.w[3], c, why)) return false;
              if (l.w[4] != "down" && l.w[4] != "up") {
                  why = "mouse state must be 'down' or 'up'";
                  return false;
              }
              c.down = l.w[4] == "down";
              return true;
          }}},
        {"click",
         {V::Click, "FRAME click PATH", 1, kAny,
          [](const Line& l, ScriptCommand& c, std::string&) {
              // Taken from the line, not from the words, so a path may hold spaces: "5 click
              // Menu/Big Button" gives "Menu/Big Button".
              c.text = restAfterWords(l.text, 2);
              return true;
          }}},
        {"host",
         {V::Host, "FRAME host METHOD [ARG]", 1, kAny,
          [](const Line& l, ScriptCommand& c, std::string&) {
              c.text = l.w[2];
              c.arg = restAfterWords(l.text, 3);
              // The count includes METHOD, so 2 means that an argument follows it. The flag tells
              // a missing argument from text.
              c.hasArg = l.args() >= 2;
              return true;
          }}},
        {"send",
         {V::Send, "FRAME send PATH METHOD [ARG]", 2, kAny,
          [](const Line& l, ScriptCommand& c, std::string&) {
              // The path is a single word here, unlike click's, because METHOD has to follow it.
              c.text = l.w[2];
              c.method = l.w[3];
              c.arg = restAfterWords(l.text, 4);
              c.hasArg = l.args() >= 3;
              return true;
          }}},
        {"stall",
         {V::Stall, "FRAME stall SECONDS", 1, 1,
          [](const Line& l, ScriptCommand& c, std::string& why) {
              if (!toDouble(l.w[2], c.seconds) || c.seconds <= 0.0 ||
                  c.seconds > kMaxStallSeconds) {
                  why = "stall " + quoteWord(l.w[2]) + " is not a number of seconds above 0 " +
                        "and at most 3600";
                  return false;
              }
              return true;
          }}},
        {"screenshot",
         {V::Screenshot, "FRAME screenshot FILE.png", 1, 1,
          [](const Line& l, ScriptCommand& c, std::string&) {
              c.text = l.w[2];
              return true;
          }}},
        {"dump",
         {V::Dump, "FRAME dump FILE", 1, 1,
          [](const Line& l, ScriptCommand& c, std::string&) {
              c.text = l.w[2];
              return true;
          }}},
        {"collect-texts",
         {V::CollectTexts, "FRAME collect-texts PATH", 1, kAny,
          [](const Line& l, ScriptCommand& c, std::string&) {
              c.text = restAfterWords(l.text, 2);
              return true;
          }}},
        {"quit",
         {V::Quit, "FRAME quit", 0, 0,
          [](const Line&, ScriptCommand&, std::string&) { return true; }}},
    };
    return table;
}

}  // namespace

// A '#' starts a comment only at the start of the line or after a blank: "5 quit # done" is cut
// after the blank, while "5 click Item#2" stays whole.
std::string stripComment(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || isBlank(line[i - 1]))) return line.substr(0, i);
    return line;
}

std::optional<std::vector<ScriptCommand>> parseScript(const std::string& source,
                                                      const std::string& name, std::string& error) {
    std::vector<ScriptCommand> out;
    std::istringstream in(source);
    std::string raw;
    int lineNo = 0;
    // Captures by reference, so the message carries the number of the line being read when it is
    // called.
    auto fail = [&](const std::string& why) {
        error = name + ":" + std::to_string(lineNo) + ": " + why;
        return std::nullopt;
    };
    std::map<int64_t, int> stallLines;  // frame -> the line that stalls it
    while (std::getline(in, raw)) {
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string line = stripComment(raw);
        auto w = splitWords(line);
        // Skipped lines have been counted already, so error messages match the line numbers of the
        // file.
        if (w.empty()) continue;
        ScriptCommand c;
        c.line = lineNo;
        if (!toInt(w[0], c.frame) || c.frame < 0)
            return fail(quoteWord(w[0]) + " is not a frame number");
        if (w.size() < 2) return fail("a verb is missing after the frame number");
        auto found = verbs().find(w[1]);
        if (found == verbs().end()) return fail("unknown verb " + quoteWord(w[1]));
        const VerbRow& v = found->second;
        // Refers to w and line, which both last until the end of this round.
        Line l{w, line};
        if (l.args() < v.minArgs || l.args() > v.maxArgs)
            return fail(std::string("expected '") + v.form + "'");
        c.verb = v.verb;
        std::string why;
        if (!v.parse(l, c, why)) return fail(why);
        if (c.verb == ScriptCommand::Verb::Stall) {
            auto [at, fresh] = stallLines.emplace(c.frame, lineNo);
            if (!fresh)
                return fail("frame " + std::to_string(c.frame) + " already stalls (line " +
                            std::to_string(at->second) + ")");
        }
        out.push_back(std::move(c));
    }
    // A source with no commands gives an empty list, which is not an error.
    return out;
}

}  // namespace platform
