#pragma once

namespace platform {

// Parses the command line and runs the game headless (scripted) or in its window.
int runMain(int argc, char** argv);

}  // namespace platform
