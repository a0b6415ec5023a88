#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The command line of the game, shared by the headless runner and the window.
struct Options {
    bool headless = false;
    std::string script;
    std::optional<int64_t> frames;
    int width = 1080;
    int height = 1920;
    bool sizeGiven = false;
    std::string trace;
    std::string prefs;
    std::string locale = "EN";  // EN, CN or APP
    bool localeGiven = false;
    int ggtype = 1;
    std::optional<uint64_t> seed;
    std::string audio;
    std::string toy = "slime";
    bool toyGiven = false;
    std::string textsOut;  // the text collection tool's file; given: its switch is on
    bool help = false;
};

// Parses argv; on a bad option returns nothing and sets `error` to a message naming it.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);
const char* usage();

}  // namespace platform
