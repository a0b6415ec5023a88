/*
 * Opens an SDL window with a GL context and runs a scene in it until the player quits, the game
 * asks to stop or a frame limit is reached. parseDesktopArgs fills the options, and runDesktop
 * sets up the window, renderer, back end and frame driver in that order. Each pass of its loop
 * hands input and sizes to the driver, runs one frame and waits for the next deadline.
 * WindowBackEnd is where the driver's sound and picture reach the device and the window. A failed
 * screenshot or unsaved preferences show up in the exit code.
 */
#include "platform/desktop/desktop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/audio/mixer.h"
#include "engine/prefs/prefs.h"
#include "engine/render/gl.h"
#include "engine/render/png_image.h"
#include "engine/render/renderer.h"
#include "engine/scene/engine.h"
#include "platform/desktop/audio_queue.h"
#include "platform/desktop/sdl_input.h"
#include "platform/host/desktop_host.h"
#include "platform/host/desktop_java.h"

namespace platform {

namespace {

// Accepts a string only if all of it is one decimal number: `*end` refuses "12x", and the s[0]
// test refuses an empty string, where strtol stops at once without an error. The range check comes
// before the cast, so the value fits an int. `out` keeps its old value on failure.
bool parseInt(const char* s, int& out) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (!s[0] || *end || v < -1 || v > 1000000000) return false;
    out = static_cast<int>(v);
    return true;
}

// The window's back buffer as drawn (before the swap), as a picture with rows from the top.
bool readWindow(int w, int h, engine::PixelImage& out) {
    // readFramebuffer answers with an error text, so an empty one means success; framebuffer 0 is
    // the window itself.
    return engine::gl::readFramebuffer(0, w, h, out, true).empty();  // the window is opaque
}

// Owns the window and its context. The context goes first because it belongs to the window; either
// may be null after a failed attempt.
struct Window {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    ~Window() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
    }
};

// A GL ES 3.0 context first (what phones and browsers give, so the window runs the same
// code); desktop GL 3.3 core where the driver offers no ES.
bool openWindow(const DesktopOptions& o, Window& w, std::string* error) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    struct Attempt {
        int profile, major, minor;
    } attempts[] = {{SDL_GL_CONTEXT_PROFILE_ES, 3, 0}, {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3}};
    // SLIMETOYS_DESKTOP_GL=1 tries desktop GL first (to check that path on a machine with ES).
    if (const char* d = std::getenv("SLIMETOYS_DESKTOP_GL"); d && d[0] == '1')
        std::swap(attempts[0], attempts[1]);
    std::string reasons;
    // Each attempt makes a new window, because SDL applies GL attributes when the window is
    // created. Resetting them first keeps one attempt's settings out of the next.
    for (const Attempt& a : attempts) {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the renderer draws into its own target
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        w.window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    o.width, o.height, flags);
        if (!w.window) {
            reasons += std::string(" window: ") + SDL_GetError() + ";";
            continue;
        }
        w.context = SDL_GL_CreateContext(w.window);
        if (w.context) return true;
        reasons +=
            std::string(a.profile == SDL_GL_CONTEXT_PROFILE_ES ? " GL ES 3.0: " : " GL 3.3: ") +
            SDL_GetError() + ";";
        // Cleared as well as destroyed, so that neither the next attempt nor ~Window meets a dead
        // pointer.
        SDL_DestroyWindow(w.window);
        w.window = nullptr;
    }
    // Both attempts' reasons are reported, since the failure of the fallback alone would not
    // explain why the first choice was refused.
    if (error) *error = "cannot open a GL window:" + reasons;
    return false;
}

}  // namespace

// Stops at the first bad argument and returns false; options read before it have already been
// stored in `o`.
bool parseDesktopArgs(int argc, char** argv, DesktopOptions& o, std::string* error) {
    bool frameGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves `i` past it, so the loop does not read a value as an
        // option. When none is left it writes the error itself, which is why the callers write
        // theirs only if `v` is not null.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                if (error) *error = a + " needs " + what;
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--size") {
            const char* v = value("WxH");
            int w = 0, h = 0;
            if (!v || std::sscanf(v, "%dx%d", &w, &h) != 2 || w < 64 || h < 64 || w > 8192 ||
                h > 8192) {
                if (v && error)
                    *error = std::string("--size wants WxH (64 to 8192), not '") + v + "'";
                return false;
            }
            o.width = w;
            o.height = h;
        } else if (a == "--frames" || a == "--screenshot-frame" || a == "--samples") {
            const char* v = value("a number");
            int n = 0;
            if (!v || !parseInt(v, n) || n < 0) {
                if (v && error) *error = a + " wants a number, not '" + v + "'";
                return false;
            }
            if (a == "--frames") o.frames = n;
            if (a == "--samples") o.samples = n;
            if (a == "--screenshot-frame") {
                o.screenshotFrame = n;
                frameGiven = true;
            }
        } else if (a == "--screenshot") {
            const char* v = value("a file");
            if (!v) return false;
            o.screenshot = v;
        } else if (a == "--no-audio") {
            o.audio = false;
        } else {
            if (error) *error = "unknown argument '" + a + "'";
            return false;
        }
    }
    // Decided after the loop so that the order of the options does not matter. Frames count from
    // 0, so a run of 10 takes its picture at frame 9, the last one; without a positive limit it is
    // frame 60. A frame the user gave is kept.
    if (!o.screenshot.empty() && !frameGiven) o.screenshotFrame = o.frames > 0 ? o.frames - 1 : 60;
    return true;
}

namespace {

// The window's part of each frame: the sound to the device, the picture to the window.
class WindowBackEnd : public BackEnd {
  public:
    // Keeps references only: options, window and renderer must all outlive this object.
    WindowBackEnd(const DesktopOptions& options, Window& window, engine::Renderer& renderer)
        : options_(options), window_(window), renderer_(renderer) {}

    AudioQueue audio;
    glm::ivec2 windowSize{0}, drawable{0};
    int code = 0;

    void playSound(const int16_t* samples, int frames, double queueSeconds) override {
        audio.queue(samples, frames, queueSeconds);
    }
    void draw(engine::Engine& e) override {
        renderer_.render(e, drawable.x, drawable.y, 0);
        // The picture is read between drawing and swapping, as the back buffer's contents are
        // undefined after a swap. A failure sets `code` but does not stop the run.
        if (e.frame() == options_.screenshotFrame && !options_.screenshot.empty()) {
            engine::PixelImage shot;
            std::string why;
            if (!readWindow(drawable.x, drawable.y, shot) ||
                !engine::writePng(options_.screenshot, shot, &why)) {
                std::fprintf(stderr, "slimetoys: screenshot: %s\n",
                             why.empty() ? "cannot read the window" : why.c_str());
                code = 1;
            }
        }
        SDL_GL_SwapWindow(window_.window);
    }

  private:
    const DesktopOptions& options_;
    Window& window_;
    engine::Renderer& renderer_;
};

}  // namespace

int runDesktop(const DesktopOptions& options, const SceneBuilder& build) {
    // Audio is not started here: AudioQueue::open does that itself, so a machine without sound
    // still gets its window.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "slimetoys: cannot start SDL video: %s\n", SDL_GetError());
        return 1;
    }
    int code = 0;
    {
        // The block makes the window, renderer and driver go away before the SDL_Quit that ends a
        // normal run.
        Window win;
        std::string error;
        if (!openWindow(options, win, &error)) {
            std::fprintf(stderr, "slimetoys: %s\n", error.c_str());
            SDL_Quit();
            return 1;
        }
        // Vsync where the display offers it; the loop below paces the frames either way.
        SDL_GL_SetSwapInterval(1);
        std::unique_ptr<engine::Renderer> renderer =
            engine::Renderer::create(&error, options.samples);
        if (!renderer) {
            std::fprintf(stderr, "slimetoys: %s\n", error.c_str());
            SDL_Quit();
            return 1;
        }

        WindowBackEnd backEnd(options, win, *renderer);
        // Made before the driver and gone after it: the engine calls the host to its end.
        std::unique_ptr<DesktopHost> host;
        std::unique_ptr<DesktopJava> java;
        FrameDriver driver(backEnd);
        engine::Engine& engine = driver.engine();
        if (options.logToStderr)
            engine.log().addSink([](std::string_view line) {
                // The player's console gets the lines as the log keeps them, cut.
                std::string kept = engine::cutText(line, engine::Log::kLineBytes);
                std::fprintf(stderr, "%s\n", kept.c_str());
            });
        engine.log(std::string("renderer: ") +
                   reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
                   reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", " +
                   std::to_string(renderer->samples()) + "x multisampling");
        // Window size and drawable size differ on high-density displays, so both are kept: pointer
        // events are translated using the two, while drawing and the Resize event use pixels.
        auto readSizes = [&] {
            SDL_GetWindowSize(win.window, &backEnd.windowSize.x, &backEnd.windowSize.y);
            SDL_GL_GetDrawableSize(win.window, &backEnd.drawable.x, &backEnd.drawable.y);
            driver.event({InputEvent::Kind::Resize, 0, {}, backEnd.drawable});
        };
        readSizes();

        if (options.audio) {
            std::string why;
            if (!backEnd.audio.open(engine::AudioMixer::kSampleRate, &why))
                engine.log("warning: no audio device, the game runs silent (" + why + ")");
            else if (const char* driverName = SDL_GetCurrentAudioDriver())
                engine.log(std::string("audio: 48 kHz stereo through SDL's ") + driverName +
                           " driver");
        }
        // Seed, host, Java side and preferences are all in place before driver.init builds the
        // scene, so code that runs during the build can already use them.
        engine.random().setSeed(options.seed);
        if (options.host) {
            host = std::make_unique<DesktopHost>(engine, *options.host);
            engine.setHost(host.get());
        }
        java = std::make_unique<DesktopJava>(engine, options.vibrator);
        engine.setJava(java.get());
        engine.setPrefs(options.prefs.empty() ? std::make_unique<engine::Prefs>()
                                              : std::make_unique<engine::Prefs>(options.prefs));
        driver.init(build);

        const Uint64 frequency = SDL_GetPerformanceFrequency();
        Uint64 last = SDL_GetPerformanceCounter();
        Uint64 deadline = last;
        bool running = true;
        while (running) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                // Events already waiting are still handled after a quit, but no further frame is
                // run.
                if (e.type == SDL_QUIT) running = false;
                if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                                  e.window.event == SDL_WINDOWEVENT_RESIZED))
                    readSizes();
                if (auto pointer = translateSdlEvent(e, backEnd.windowSize, backEnd.drawable))
                    driver.event(*pointer);
            }
            if (!running) break;
            // Read again before every frame, to catch a change of pixel size that came without one
            // of the window events above.
            readSizes();

            Uint64 now = SDL_GetPerformanceCounter();
            double dt = static_cast<double>(now - last) / static_cast<double>(frequency);
            last = now;
            // Read afresh each time, so the game can change its frame rate while running; zero or
            // a negative value means 60.
            int rate = engine.time().targetFrameRate > 0 ? engine.time().targetFrameRate : 60;
            driver.frame(FrameDriver::clockFrame(dt, rate, driver.nextFrame() == 0));
            if (driver.quitRequested()) running = false;
            // Checked after the frame, so even a limit of 0 runs one frame. A negative limit means
            // none.
            if (options.frames >= 0 && driver.nextFrame() >= options.frames) running = false;

            // Steady pacing: the next frame is due one period after the last deadline, not
            // after "now", so that small oversleeps do not add up.
            Uint64 step = static_cast<Uint64>(static_cast<double>(frequency) / rate);
            deadline += step;
            Uint64 after = SDL_GetPerformanceCounter();
            // A delay shorter than one period is made up by the following frames. A longer one is
            // dropped, otherwise a stall would be followed by a burst of frames without any wait.
            // At 60 per second, being 20 ms late restarts the schedule and being 10 ms late does
            // not.
            if (after > deadline + step) deadline = after;  // fell behind: start afresh
            while (after < deadline) {
                Uint64 left = deadline - after;
                // Sleeps one millisecond less than is left, because SDL_Delay may run over. With
                // 10.4 ms left it sleeps 9 and looks again; once less than 2 ms remain the wait
                // ends a little early instead of spinning. The deadline itself does not move, so
                // this does not build up.
                Uint32 ms = static_cast<Uint32>(left * 1000 / frequency);
                if (ms > 1) SDL_Delay(ms - 1);
                after = SDL_GetPerformanceCounter();
                if (ms <= 1) break;
            }
        }
        // Called explicitly, while window and renderer still exist, because its result is needed:
        // preferences that could not be saved turn a successful exit code into 1.
        const std::vector<std::string> unsaved = driver.shutdown();
        for (const std::string& fault : unsaved)
            std::fprintf(stderr, "slimetoys: preferences not saved: %s\n", fault.c_str());
        backEnd.audio.close();
        code = backEnd.code;
        if (!unsaved.empty() && code == 0) code = 1;
    }
    SDL_Quit();
    return code;
}

}  // namespace platform
