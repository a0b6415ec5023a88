#pragma once
#include "platform/driver/frame_driver.h"

namespace platform {

struct Options;

// The headless runner: the game without a window, driven by a script, as tests, demos and bug
// reports use it (the contract is the README's). Reads and checks the script first: a bad
// line or file is an error (exit status 2) before anything runs. Returns the exit status.
int runHeadless(const Options& options, const SceneBuilder& build);

// The exit status and message of a command-line error: "slimetoys: error: MESSAGE" on stderr.
int commandLineError(const std::string& message);

}  // namespace platform
