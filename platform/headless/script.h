#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One line of a runner script: `FRAME VERB ARGS...`.
struct ScriptCommand {
    enum class Verb { Touch, Lift, Mouse, Click, Host, Send, Stall, Screenshot, Dump, Quit };
    int64_t frame = 0;
    Verb verb = Verb::Quit;
    int line = 0;
    int id = 0;          // touch, lift
    float x = 0, y = 0;  // touch, mouse
    bool down = false;   // mouse
    double seconds = 0;  // stall
    std::string text;    // click and send path, host method, screenshot/dump file
    std::string method;  // send
    std::string arg;     // host and send argument (the rest of the line)
    bool hasArg = false;
};

// The longest a `stall` may make one frame, in seconds.
constexpr double kMaxStallSeconds = 3600.0;

// Parses a whole script; a bad line gives nothing and an error naming the line. The commands
// come back in file order (the runner runs them by frame, in file order within a frame).
std::optional<std::vector<ScriptCommand>> parseScript(const std::string& source,
                                                      const std::string& name, std::string& error);

// The text of a script line without its comment: a "#" at the start of the line or after a
// blank starts one; elsewhere (as in a URL's "#part") it is text.
std::string stripComment(const std::string& line);

}  // namespace platform
