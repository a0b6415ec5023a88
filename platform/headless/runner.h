#pragma once
#include "platform/driver/frame_driver.h"
#include "platform/headless/script_player.h"

namespace platform {

struct Options;

// The headless runner: the game without a window, driven by a script, as tests, demos and bug
// reports use it (the contract is the README's). Reads and checks the script first: a bad
// line or file is an error (exit status 2) before anything runs. `texts` serves the script's
// collect-texts lines. Returns the exit status.
int runHeadless(const Options& options, const SceneBuilder& build, const TextCollector& texts = {});

// The exit status and message of a command-line error: "slimetoys: error: MESSAGE" on stderr.
int commandLineError(const std::string& message);

}  // namespace platform
