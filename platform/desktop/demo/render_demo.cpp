// The renderer's showcase: a blob to press, its material picker and a light slider.
//   render_demo [window options]                      in a window (see parseDesktopArgs)
//   render_demo --offscreen FILE.png [--look N] [--size WxH] [--frames N] [--press X Y]
//                                                     a picture without a display
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/offscreen_renderer.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_events.h"
#include "platform/desktop/demo/showcase.h"
#include "platform/desktop/desktop.h"

namespace {

// Steps the scene without a window or display and writes its final state to `file` as a PNG. Every
// tick advances a fixed 1/60 s, so the result does not depend on the machine's speed. Returns the
// process exit code: 0, or 1 when the renderer or the picture fails.
int offscreen(const std::string& file, int look, int w, int h, int frames, bool press, float px,
              float py) {
    engine::Engine e;
    e.screen().width = w;
    e.screen().height = h;
    engine::UiEvents::install(e);
    e.LoadScene([look](engine::Engine& en) { engine::buildShowcase(en, look); });
    for (int f = 0; f < frames; ++f) {
        // A press held through the last frames shows the dent.
        bool down = press && f >= frames - 20;
        // The list is rebuilt for each tick, otherwise one held finger would pile up as many
        // touches. With 60 frames the press starts at frame 40; with 20 or fewer it is down from
        // the start.
        e.input().touches.clear();
        if (down) e.input().touches.push_back({0, {px, py}});
        e.input().mouseHeld = down;
        e.input().mousePosition = {px, py};
        e.tick(1.0f / 60.0f);
    }
    std::string error;
    auto r = engine::OffscreenRenderer::create(w, h, &error);
    if (!r || !r->screenshot(e, file, &error)) {
        std::fprintf(stderr, "render_demo: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Arguments not handled here are passed on to parseDesktopArgs, which starts reading at index
    // 1, so the program name must keep its place at index 0.
    std::vector<char*> rest{argv[0]};
    std::string file;
    int look = 0, w = 1080, h = 1920, frames = 2;
    bool press = false;
    float px = 0, py = 0;
    for (int i = 1; i < argc; ++i) {
        // An option missing its value fails this test too, lands in `rest` and is then refused as
        // an unknown argument.
        if (!std::strcmp(argv[i], "--offscreen") && i + 1 < argc) {
            file = argv[++i];
        } else if (!std::strcmp(argv[i], "--look") && i + 1 < argc) {
            look = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--press") && i + 2 < argc) {
            press = true;
            px = static_cast<float>(std::atof(argv[++i]));
            py = static_cast<float>(std::atof(argv[++i]));
        } else {
            rest.push_back(argv[i]);
        }
    }
    platform::DesktopOptions options;
    options.title = "slimetoys renderer";
    std::string error;
    if (!platform::parseDesktopArgs(static_cast<int>(rest.size()), rest.data(), options, &error)) {
        std::fprintf(stderr, "render_demo: %s\n", error.c_str());
        return 2;
    }
    if (!file.empty()) {
        // The portrait default of 1080x1920 gives way only to an explicit --size, since
        // options.width and options.height hold values of their own without it.
        bool sized = false;
        for (char* a : rest)
            sized = sized || !std::strcmp(a, "--size");
        if (sized) {
            w = options.width;
            h = options.height;
        }
        if (options.frames > 0) frames = options.frames;
        return offscreen(file, look, w, h, frames, press, px, py);
    }
    return platform::runDesktop(options, [look](engine::Engine& e) {
        e.LoadScene([look](engine::Engine& en) { engine::buildShowcase(en, look); });
    });
}
