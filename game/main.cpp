#include <cstdio>
#include <memory>
#include <string>

#include "engine/prefs/prefs.h"
#include "engine/render/offscreen_renderer.h"
#include "engine/scene/engine.h"
#include "game/game.h"
#include "platform/desktop/desktop.h"
#include "platform/headless/options.h"
#include "platform/headless/runner.h"
#include "platform/host/desktop_host.h"
#include "platform/host/desktop_java.h"

namespace {

// Screenshots of headless runs: one offscreen renderer, made at the first screenshot.
bool headlessScreenshot(engine::Engine& e, const std::string& png, std::string& error) {
    static std::unique_ptr<engine::OffscreenRenderer> shots;
    if (!shots)
        shots = engine::OffscreenRenderer::create(e.screen().width, e.screen().height, &error);
    return shots && shots->screenshot(e, png, &error);
}

// The game in its window, set up as the headless runner sets it up, with the desktop host.
int window(const platform::Options& opt) {
    if (opt.toyGiven && !game::hasToy(opt.toy)) {
        std::fprintf(stderr, "slimetoys: error: toy '%s' is not in this build\n", opt.toy.c_str());
        return 2;
    }
    platform::DesktopOptions d;
    if (opt.sizeGiven) {
        d.width = opt.width;
        d.height = opt.height;
    }
    std::unique_ptr<platform::DesktopHost> host;
    std::unique_ptr<platform::DesktopJava> java;
    d.beforeFrame = [&host, &java](engine::Engine& e, float seconds) {
        host->advance(seconds);
        host->deliverInbound(e);
        java->advance(seconds);
    };
    d.beforeExit = [&host, &java](engine::Engine& e) {
        e.setHost(nullptr);
        host.reset();
        e.setJava(nullptr);
        java.reset();
    };
    return platform::runDesktop(d, [&](engine::Engine& e) {
        e.random().setSeed(opt.seed.value_or(0));
        host = std::make_unique<platform::DesktopHost>(
            e, platform::HostSettings{opt.ggtype, platform::languageTypeForLocale(opt.locale)});
        e.setHost(host.get());
        java = std::make_unique<platform::DesktopJava>(e, opt.vibrator);
        e.setJava(java.get());
        e.setPrefs(std::make_unique<engine::Prefs>(opt.prefs.empty() ? engine::Prefs::defaultPath()
                                                                     : opt.prefs));
        game::GameSettings settings;
        settings.toy = game::hasToy(opt.toy) ? opt.toy : "slime";
        settings.locale = opt.locale;
        game::buildGameScene(e, settings);
    });
}

}  // namespace

int main(int argc, char** argv) {
    platform::screenshotHandler() = headlessScreenshot;
    platform::windowHandler() = window;
    return platform::runMain(argc, argv);
}
