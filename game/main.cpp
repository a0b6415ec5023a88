// The game's entry: reads the command line, picks the back end (the headless runner or the
// window) and hands it the game's scene builder (and the runner its text collection tool).
#include <cstdio>
#include <string>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/prefs/prefs.h"
#include "game/game.h"
#include "game/language/text_collection.h"
#include "game/prepared.h"
#include "platform/headless/options.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/web_backend.h"
#else
#include "platform/desktop/desktop.h"
#endif
#include "platform/headless/runner.h"

namespace {

#ifndef __EMSCRIPTEN__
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
#else
    if (opt->headless) return platform::runHeadless(*opt, build, game::collectTexts);
    return platform::runDesktop(windowOptions(*opt), build);
#endif
}
