#include "platform/headless/script.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace platform {

namespace {

std::vector<std::string> splitWords(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

bool toInt(const std::string& s, int64_t& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

bool toFloat(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

// The text after the first `n` words, with its inner spacing kept.
std::string restAfterWords(const std::string& line, int n) {
    size_t i = 0;
    for (int w = 0; w < n; ++w) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
    }
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
        ++i;
    std::string rest = line.substr(i);
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back())))
        rest.pop_back();
    return rest;
}

}  // namespace

std::optional<std::vector<ScriptCommand>> parseScript(const std::string& source,
                                                      const std::string& name, std::string& error) {
    std::vector<ScriptCommand> out;
    std::istringstream in(source);
    std::string raw;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = name + ":" + std::to_string(lineNo) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string line = raw.substr(0, raw.find('#'));
        auto w = splitWords(line);
        if (w.empty()) continue;
        ScriptCommand c;
        c.line = lineNo;
        if (!toInt(w[0], c.frame) || c.frame < 0)
            return fail("'" + w[0] + "' is not a frame number");
        if (w.size() < 2) return fail("a verb is missing after the frame number");
        const std::string& verb = w[1];
        auto args = w.size() - 2;
        auto needArgs = [&](size_t n, const char* form) -> bool {
            if (args != n) {
                error = name + ":" + std::to_string(lineNo) + ": expected '" + form + "'";
                return false;
            }
            return true;
        };
        if (verb == "touch") {
            if (!needArgs(3, "FRAME touch ID X Y")) return std::nullopt;
            int64_t id = 0;
            if (!toInt(w[2], id) || id < 0 || id > 1000000)
                return fail("bad finger id '" + w[2] + "'");
            if (!toFloat(w[3], c.x) || !toFloat(w[4], c.y)) return fail("bad screen point");
            c.verb = ScriptCommand::Verb::Touch;
            c.id = static_cast<int>(id);
        } else if (verb == "lift") {
            if (!needArgs(1, "FRAME lift ID")) return std::nullopt;
            int64_t id = 0;
            if (!toInt(w[2], id) || id < 0 || id > 1000000)
                return fail("bad finger id '" + w[2] + "'");
            c.verb = ScriptCommand::Verb::Lift;
            c.id = static_cast<int>(id);
        } else if (verb == "mouse") {
            if (!needArgs(3, "FRAME mouse X Y down|up")) return std::nullopt;
            if (!toFloat(w[2], c.x) || !toFloat(w[3], c.y)) return fail("bad screen point");
            if (w[4] != "down" && w[4] != "up") return fail("mouse state must be 'down' or 'up'");
            c.verb = ScriptCommand::Verb::Mouse;
            c.down = w[4] == "down";
        } else if (verb == "click") {
            if (args < 1) return fail("expected 'FRAME click PATH'");
            c.verb = ScriptCommand::Verb::Click;
            c.text = restAfterWords(line, 2);
        } else if (verb == "host") {
            if (args < 1) return fail("expected 'FRAME host METHOD [ARG]'");
            c.verb = ScriptCommand::Verb::Host;
            c.text = w[2];
            c.arg = restAfterWords(line, 3);
            c.hasArg = args >= 2;
        } else if (verb == "screenshot" || verb == "dump") {
            if (!needArgs(1, verb == "dump" ? "FRAME dump FILE" : "FRAME screenshot FILE.png"))
                return std::nullopt;
            c.verb = verb == "dump" ? ScriptCommand::Verb::Dump : ScriptCommand::Verb::Screenshot;
            c.text = w[2];
        } else if (verb == "collect-texts") {
            if (args < 1) return fail("expected 'FRAME collect-texts PATH'");
            c.verb = ScriptCommand::Verb::CollectTexts;
            c.text = restAfterWords(line, 2);
        } else if (verb == "quit") {
            if (!needArgs(0, "FRAME quit")) return std::nullopt;
            c.verb = ScriptCommand::Verb::Quit;
        } else {
            return fail("unknown verb '" + verb + "'");
        }
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace platform
