#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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
    std::string prefs;          // empty: the player's own store in the user's data folder
    std::string locale = "EN";  // EN, CN or APP
    bool localeGiven = false;
    int ggtype = 1;
    std::optional<uint64_t> seed;
    std::string audio;
    std::string toy = "slime";
    bool toyGiven = false;
    int fps = 60;                // headless frames per second: each frame lasts 1/fps s
    std::string scene = "game";  // game, or adtest (the ad test panel)
    bool realtime = false;       // headless frames paced to the wall clock, as the window's
    bool vibrator = true;        // whether the simulated phone has a vibrator
    std::string mix;             // the ambient mix to start with (a shared link's), as a code
    std::string textsOut;        // the text collection tool's file; given: its switch is on
    bool help = false;
};

// One option of the command line. Adding an option is one more row in options.cpp's table
// (and a field above); parsing, the usage text and the --headless check follow from the row.
struct OptionRow {
    const char* name;   // "--fps"
    const char* value;  // what the value is called in the usage ("N"); nullptr for a switch
    bool headlessOnly;  // an error without --headless
    // Takes the value (empty for a switch) into the options. False with `why` set when the
    // value is bad; the message then reads "option NAME: WHY".
    std::function<bool(Options&, const std::string& value, std::string& why)> read;
};
const std::vector<OptionRow>& optionTable();

// Parses argv; on a bad option returns nothing and sets `error` to a message naming it.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);
// The usage text; `toys` are the names --toy takes, as main() knows them (the runner knows no
// game): without them it shows TOY.
std::string usage(const std::vector<std::string>& toys = {});

// A word from the command line or a script as an error message shows it: quoted, and cut
// after 40 bytes (at a character boundary) with its full length, so that a huge word cannot
// make a huge message.
std::string quoteWord(std::string_view word);

}  // namespace platform
