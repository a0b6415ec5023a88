// The game's entry: reads the command line, picks the back end (the headless runner or the
// window) and hands it the game's scene builder (and the runner its text collection tool).
//
// Natively it is built twice. "slimetoys" has the headless runner only, so that a scripted run
// loads none of the window's libraries (SDL2 and what it brings, the simulated host's HTTP
// server): without --headless it becomes "slimetoys-window", the program beside it, with the
// same command line. "slimetoys-window" (SLIMETOYS_WINDOW_PROGRAM) has both back ends.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if !defined(__EMSCRIPTEN__) && !defined(SLIMETOYS_WINDOW_PROGRAM)
#include <unistd.h>

#include <filesystem>
#include <system_error>
#endif

#include "engine/prefs/prefs.h"
#include "game/game.h"
#include "game/language/text_collection.h"
#include "game/prepared.h"
#include "platform/headless/options.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/web_backend.h"
#elif defined(SLIMETOYS_WINDOW_PROGRAM)
#include "platform/desktop/desktop.h"
#endif
#include "platform/headless/runner.h"

namespace {

#if defined(SLIMETOYS_WINDOW_PROGRAM)
platform::DesktopOptions windowOptions(const platform::Options& opt) {
    platform::DesktopOptions d;
    if (opt.sizeGiven) {
        d.width = opt.width;
        d.height = opt.height;
    }
    d.host = platform::HostSettings{opt.ggtype, platform::languageTypeForLocale(opt.locale)};
    d.prefs = opt.prefs.empty() ? engine::Prefs::defaultPath() : opt.prefs;
    d.seed = opt.seed.value_or(0);
    d.vibrator = opt.vibrator;
    return d;
}
#elif !defined(__EMSCRIPTEN__)
// Replaces this process with the window program beside this one, handing it the same command
// line; returns only when it cannot be started (the reason on stderr, exit code 1).
int execWindowProgram(char** argv) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without /proc, the path this program was started by; a bare name says nothing of where
    // it lies (and the working folder is no place to look for a program).
    if (ec) self = std::strchr(argv[0], '/') ? std::filesystem::path(argv[0]) : "";
    if (self.empty()) {
        std::fprintf(stderr, "slimetoys: cannot find the window program beside this one\n");
        return 1;
    }
    const std::filesystem::path window = self.parent_path() / "slimetoys-window";
    execv(window.c_str(), argv);  // argv ends with its null, as execv wants
    std::fprintf(stderr, "slimetoys: cannot start the window program %s: %s\n", window.c_str(),
                 std::strerror(errno));
    return 1;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Start-up makes large buffers that live briefly (sounds being synthesised, pictures being
    // painted): with the threshold fixed, each one of 4 MB or more has a mapping of its own,
    // given back when freed. Left to itself glibc raises the threshold after the first frees,
    // and the freed buffers stay in the workers' heaps: about 4 MB more at the peak. (128 kB
    // saves 2 MB more but costs about 5 % of start-up in fresh pages.)
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
#endif
    std::string error;
    auto opt = platform::parseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!opt) {
        std::fprintf(stderr, "slimetoys: error: %s\n%s", error.c_str(),
                     platform::usage(game::toys()).c_str());
        return 2;
    }
    if (opt->help) {
        std::fputs(platform::usage(game::toys()).c_str(), stdout);
        return 0;
    }
    if (!game::hasToy(opt->toy))
        return platform::commandLineError("toy " + platform::quoteWord(opt->toy) +
                                          " is not in this build");
#if !defined(__EMSCRIPTEN__) && !defined(SLIMETOYS_WINDOW_PROGRAM)
    if (!opt->headless) return execWindowProgram(argv);
#endif

        // The sounds and pictures are made on other threads while the scene is built (the browser
        // build has no threads: there each is made where the scene asks for it).
#ifndef __EMSCRIPTEN__
    game::prepareStartup();
#endif
    game::GameSettings settings;
    settings.toy = opt->toy;
    settings.locale = opt->locale;
    settings.printTexts = game::useTextsOut(opt->textsOut);
    settings.scene = opt->scene;
    settings.mix = opt->mix;
    platform::SceneBuilder build = [settings](engine::Engine& e) {
        game::buildGameScene(e, settings);
    };
#ifdef __EMSCRIPTEN__
    // The browser: the page's query is the command line (a ?script= is headless).
    return platform::runWeb(*opt, build, game::collectTexts);
#elif defined(SLIMETOYS_WINDOW_PROGRAM)
    if (opt->headless) return platform::runHeadless(*opt, build, game::collectTexts);
    return platform::runDesktop(windowOptions(*opt), build);
#else
    return platform::runHeadless(*opt, build, game::collectTexts);
#endif
}
