#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One line of a runner script: `FRAME VERB ARGS...`.
struct ScriptCommand {
    enum class Verb { Touch, Lift, Mouse, Click, Host, Screenshot, Dump, Quit, CollectTexts };
    int64_t frame = 0;
    Verb verb = Verb::Quit;
    int line = 0;
    int id = 0;          // touch, lift
    float x = 0, y = 0;  // touch, mouse
    bool down = false;   // mouse
    std::string text;    // click or collect-texts path, host method, screenshot/dump file
    std::string arg;     // host argument (the rest of the line)
    bool hasArg = false;
};

// Parses a whole script; a bad line gives nothing and an error naming the line.
std::optional<std::vector<ScriptCommand>> parseScript(const std::string& source,
                                                      const std::string& name, std::string& error);

}  // namespace platform
