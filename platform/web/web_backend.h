#pragma once
#include "platform/driver/frame_driver.h"
#include "platform/headless/script_player.h"

namespace platform {

struct Options;

// The game in the browser, through the frame driver: WebGL 2 on the page's canvas, the
// browser's touches (every finger) and mouse, sound through Web Audio from the first touch on,
// the page's host, and preferences in IndexedDB. The page (index.html with slimetoys_pre.js)
// turns its query parameters into `options`, loads the stored preferences and fetches a
// ?script= before main() runs.
//
// Played, frames follow the display; with a script (options.script), frames are the headless
// runner's, one script frame after another at 1/fps s each with the headless host (the
// script's host lines are its answers), so the trace is the native runner's frame for frame;
// at the script's end the trace goes into the page (<pre id="slimetoys-trace">). `texts` serves
// a script's collect-texts lines.
//
// Returns at once with the browser's animation callback running the frames (0), or an exit
// status when the game cannot start (the reason on the page).
int runWeb(const Options& options, const SceneBuilder& build, const TextCollector& texts);

}  // namespace platform
