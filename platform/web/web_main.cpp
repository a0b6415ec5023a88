// The game in the browser: the web back end's program. The page (index.html with
// slimetoys_pre.js) turns its query parameters into this command line, loads the stored
// preferences from IndexedDB and fetches a ?script= before main() runs.
//
// Two ways to run, as on the desktop:
// - played: frames at the display's rate, fingers and the mouse from the page, the web host's
//   overlays in the page, sound through Web Audio (from the first touch on);
// - scripted (?script=URL): the headless runner's frames, one script line at a time, at a fixed
//   1/60 s, with the headless host (the script's host lines are its answers), so the trace is
//   the native runner's, frame for frame. At the script's end the trace goes into the page.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/mixer.h"
#include "engine/host/host_calls.h"
#include "engine/prefs/prefs.h"
#include "engine/render/gl.h"
#include "engine/render/png_image.h"
#include "engine/render/renderer.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_events.h"
#include "engine/ui/widgets.h"
#include "game/game.h"
#include "platform/headless/options.h"
#include "platform/headless/script.h"
#include "platform/headless/trace_writer.h"
#include "platform/host/headless_host.h"
#include "platform/web/web_host.h"
#include "platform/web/web_input.h"

extern "C" {
int st_audio_init(int rate, int ringFrames);
int st_audio_push(const int16_t* samples, int frames, int maxFrames);
void st_host_show(const char* part, int on);
void st_host_text(const char* part, const char* text);
void st_host_bind();
void st_prefs_sync();
void st_canvas_fit(int fixedW, int fixedH, void* out);
void st_page_ready();
void st_script_done();
void st_first_frame();
}

namespace {

constexpr int kRate = engine::AudioMixer::kSampleRate;
constexpr const char* kFolder = "/slimetoys";
constexpr const char* kPrefsFile = "/prefs/prefs.txt";  // IndexedDB-backed (the page mounts it)
constexpr const char* kTraceFile = "/slimetoys/trace.jsonl";
constexpr double kScriptSliceMs = 12.0;  // script frames per animation frame: this long at most

struct CanvasFit {
    int32_t width = 0, height = 0;
    float pixelsPerCssPixel = 1.0f;
    float left = 0.0f, top = 0.0f;
};

// The pointer as a script holds it between frames (the headless runner's rules).
struct ScriptPointer {
    std::vector<engine::Touch> touches;
    bool mouseHeld = false;
    glm::vec2 mouse{0.0f};
    bool hadPointer = false;

    void touch(int id, glm::vec2 p) {
        for (auto& t : touches)
            if (t.fingerId == id) {
                t.position = p;
                return;
            }
        touches.push_back({id, p});
    }
    void lift(int id) {
        std::erase_if(touches, [&](const engine::Touch& t) { return t.fingerId == id; });
    }
    void apply(engine::Input& in) {
        in.touches = touches;
        bool held = mouseHeld || !touches.empty();
        in.mousePosition = mouseHeld || touches.empty() ? mouse : touches.front().position;
        in.mouseDownThisFrame = held && !hadPointer;
        in.mouseUpThisFrame = !held && hadPointer;
        in.mouseHeld = held;
        hadPointer = held;
    }
};

bool readCanvas(int w, int h, engine::PixelImage& out) {
    out.width = w;
    out.height = h;
    out.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h / 2; ++y)
        std::swap_ranges(out.rgba.begin() + static_cast<long>(y * row),
                         out.rgba.begin() + static_cast<long>((y + 1) * row),
                         out.rgba.begin() + static_cast<long>((h - 1 - y) * row));
    for (size_t i = 3; i < out.rgba.size(); i += 4)
        out.rgba[i] = 255;
    return engine::gl::drainErrors().empty();
}

class WebApp {
  public:
    // Start-up: the engine, its services and the game's scene. Returns an exit code when the
    // game cannot run (the reason is on the page).
    int init(const platform::Options& opt, std::vector<platform::ScriptCommand> script) {
        opt_ = opt;
        scripted_ = !opt.script.empty();
        script_ = std::move(script);
        ::chdir(kFolder);

        fixedSize_ = scripted_ || opt.sizeGiven;
        fit();
        EmscriptenWebGLContextAttributes attrs;
        emscripten_webgl_init_context_attributes(&attrs);
        attrs.majorVersion = 2;
        attrs.minorVersion = 0;
        attrs.alpha = false;
        attrs.depth = false;
        attrs.stencil = false;
        attrs.antialias = false;  // the renderer multisamples its own target
        attrs.preserveDrawingBuffer = false;
        context_ = emscripten_webgl_create_context("#canvas", &attrs);
        if (context_ <= 0) {
            std::fprintf(stderr, "slimetoys: error: this browser gives no WebGL 2 context\n");
            return 1;
        }
        emscripten_webgl_make_context_current(context_);
        std::string error;
        renderer_ = engine::Renderer::create(&error, 4);
        if (!renderer_) {
            std::fprintf(stderr, "slimetoys: error: %s\n", error.c_str());
            return 1;
        }
        std::printf("renderer: %s on %s, %dx multisampling\n",
                    reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                    reinterpret_cast<const char*>(glGetString(GL_RENDERER)), renderer_->samples());

        engine_ = std::make_unique<engine::Engine>();
        engine::Engine& e = *engine_;
        e.log().addSink([](std::string_view line) {
            std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
        });
        e.screen() = {fit_.width, fit_.height};
        e.random().setSeed(opt.seed.value_or(0));
        engine::UiEvents::install(e);

        platform::HostSettings hs{opt.ggtype, platform::languageTypeForLocale(opt.locale)};
        if (scripted_) {
            host_ = std::make_unique<platform::HeadlessHost>(hs);
        } else {
            platform::WebHostView view;
            view.show = [](const std::string& part, bool on) {
                st_host_show(part.c_str(), on ? 1 : 0);
            };
            view.text = [](const std::string& part, const std::string& text) {
                st_host_text(part.c_str(), text.c_str());
            };
            auto web = std::make_unique<platform::WebHost>(e, hs, view);
            webHost_ = web.get();
            host_ = std::move(web);
            st_host_bind();
        }
        e.setHost(host_.get());

        traceFile_ = std::fopen(kTraceFile, "w+b");
        if (traceFile_) {
            trace_ = std::make_unique<platform::TraceWriter>(e, traceFile_);
            e.setTrace(trace_.get());
        }
        st_page_ready();

        auto prefs = std::make_unique<engine::Prefs>(kPrefsFile);
        prefs->setOnWrite([] { st_prefs_sync(); });
        e.setPrefs(std::move(prefs));

        game::GameSettings settings;
        settings.toy = game::hasToy(opt.toy) ? opt.toy : (scripted_ ? "" : "slime");
        settings.locale = opt.locale;
        game::buildGameScene(e, settings);

        if (!st_audio_init(kRate, kRate / 2)) std::printf("audio: this browser has no Web Audio\n");
        block_.resize(static_cast<size_t>(kRate) * 2 / 10);
        frames_ = opt.frames.value_or(script_.empty() ? 0 : script_.back().frame + 1);
        if (!scripted_) listen();
        return 0;
    }

    // One frame, from the browser's animation callback.
    void frame() {
        if (finished_) return;
        if (!fixedSize_ && resized_) {
            resized_ = false;
            fit();
            engine_->screen() = {fit_.width, fit_.height};
        }
        if (scripted_) {
            // Frames of a script do not wait for the display: as many as fit in a slice of
            // the animation frame run, and the last of them is drawn (a frame that takes a
            // screenshot is drawn as it ends). The trace is the same at any speed.
            double until = emscripten_get_now() + kScriptSliceMs;
            bool drawn = false;
            do {
                drawn = scriptedFrame();
            } while (!finished_ && !drawn && emscripten_get_now() < until);
            if (!drawn) renderer_->render(*engine_, fit_.width, fit_.height, 0);
        } else {
            playedFrame();
        }
        if (!firstDrawn_) {
            firstDrawn_ = true;
            st_first_frame();
        }
    }

    // The page's host buttons.
    void hostAction(const std::string& name) {
        if (webHost_ && !webHost_->action(name))
            std::printf("web host: no action '%s'\n", name.c_str());
    }

    engine::Engine* engine() { return engine_.get(); }
    std::string dumpText() { return engine_ ? platform::dumpScene(*engine_) : std::string(); }

    std::string traceText() {
        if (!traceFile_) return {};
        std::fflush(traceFile_);
        std::ifstream in(kTraceFile, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

  private:
    void fit() {
        float out[5];
        st_canvas_fit(fixedSize_ ? opt_.width : 0, fixedSize_ ? opt_.height : 0, out);
        std::memcpy(&fit_.width, &out[0], sizeof(int32_t));
        std::memcpy(&fit_.height, &out[1], sizeof(int32_t));
        fit_.pixelsPerCssPixel = out[2];
        fit_.left = out[3];
        fit_.top = out[4];
    }

    glm::vec2 toPixels(double clientX, double clientY) const {
        float s = fit_.pixelsPerCssPixel;
        float x = (static_cast<float>(clientX) - fit_.left) * s;
        float y = (static_cast<float>(clientY) - fit_.top) * s;
        return {x, static_cast<float>(fit_.height) - y};
    }

    static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* ev, void* self) {
        auto* app = static_cast<WebApp*>(self);
        for (int i = 0; i < ev->numTouches; ++i) {
            const EmscriptenTouchPoint& t = ev->touches[i];
            if (!t.isChanged) continue;
            glm::vec2 p =
                app->toPixels(static_cast<double>(t.clientX), static_cast<double>(t.clientY));
            if (type == EMSCRIPTEN_EVENT_TOUCHSTART)
                app->input_.touchDown(t.identifier, p);
            else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE)
                app->input_.touchMove(t.identifier, p);
            else
                app->input_.touchUp(t.identifier, p);
        }
        return EM_TRUE;  // no scrolling, zooming or made-up mouse events
    }

    static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* ev, void* self) {
        auto* app = static_cast<WebApp*>(self);
        glm::vec2 p =
            app->toPixels(static_cast<double>(ev->clientX), static_cast<double>(ev->clientY));
        if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
            app->input_.mouseMove(p);
        } else if (ev->button == 0) {
            if (type == EMSCRIPTEN_EVENT_MOUSEDOWN)
                app->input_.mouseDown(p);
            else
                app->input_.mouseUp(p);
        }
        return EM_TRUE;
    }

    static EM_BOOL onResize(int, const EmscriptenUiEvent*, void* self) {
        static_cast<WebApp*>(self)->resized_ = true;
        return EM_FALSE;
    }

    static EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void* self) {
        static_cast<WebApp*>(self)->input_.releaseAll();
        return EM_FALSE;
    }

    void listen() {
        const char* c = "#canvas";
        emscripten_set_touchstart_callback(c, this, EM_TRUE, onTouch);
        emscripten_set_touchmove_callback(c, this, EM_TRUE, onTouch);
        emscripten_set_touchend_callback(c, this, EM_TRUE, onTouch);
        emscripten_set_touchcancel_callback(c, this, EM_TRUE, onTouch);
        emscripten_set_mousedown_callback(c, this, EM_TRUE, onMouse);
        // Moves and the release anywhere in the page, so a drag that leaves the canvas ends.
        emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, onMouse);
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, onMouse);
        emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onResize);
        emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onBlur);
    }

    void playedFrame() {
        engine::Engine& e = *engine_;
        double now = emscripten_get_now();
        float dt = static_cast<float>((now - last_) / 1000.0);
        // The host's countdowns run on the clock, as a video plays, however slowly the game
        // draws; a hidden tab's pause (no frames) does not count.
        float hostSeconds = frame_ == 0 ? 0.0f : std::clamp(dt, 0.0f, 0.25f);
        last_ = now;
        int rate = e.time().targetFrameRate > 0 ? e.time().targetFrameRate : 60;
        float period = 1.0f / static_cast<float>(rate);
        // The first frame, and one after the tab was hidden, count as one frame period.
        if (frame_ == 0 || dt > 0.1f || dt <= 0.0f) dt = period;
        e.setFrameNumber(frame_);
        input_.apply(e.input());
        input_.beginFrame();
        if (webHost_) webHost_->advance(hostSeconds);
        host_->deliverInbound(e);
        e.tick(dt);
        mixSeconds(dt);
        renderer_->render(e, fit_.width, fit_.height, 0);
        ++frame_;
        if (e.quitRequested()) finish();
    }

    void mixSeconds(float dt) {
        double want = static_cast<double>(dt) * kRate + carry_;
        int n = static_cast<int>(want);
        carry_ = want - n;
        n = std::min(n, static_cast<int>(block_.size() / 2));
        engine_->audio().mix(block_.data(), n);
        st_audio_push(block_.data(), n, static_cast<int>(kRate * 0.12));
    }

    // One frame of the script; true when it drew the canvas (for a screenshot).
    bool scriptedFrame() {
        engine::Engine& e = *engine_;
        if (frame_ >= frames_) {
            finish();
            return false;
        }
        int64_t f = frame_;
        e.setFrameNumber(f);
        size_t first = next_;
        while (next_ < script_.size() && script_[next_].frame == f)
            ++next_;
        using Verb = platform::ScriptCommand::Verb;
        for (size_t i = first; i < next_; ++i) {
            const auto& c = script_[i];
            if (c.verb == Verb::Touch) pointer_.touch(c.id, {c.x, c.y});
            if (c.verb == Verb::Lift) pointer_.lift(c.id);
            if (c.verb == Verb::Mouse) {
                pointer_.mouse = {c.x, c.y};
                pointer_.mouseHeld = c.down;
            }
        }
        pointer_.apply(e.input());
        for (size_t i = first; i < next_; ++i) {
            const auto& c = script_[i];
            if (c.verb == Verb::Click) {
                engine::SceneObject* o = e.FindPath(c.text);
                engine::Button* b = o ? o->GetComponent<engine::Button>() : nullptr;
                if (!b)
                    e.log("runner: line " + std::to_string(c.line) + ": no button at " + c.text);
                else if (!b->Click())
                    e.log("runner: line " + std::to_string(c.line) + ": button " + c.text +
                          " is hidden or not interactable");
            } else if (c.verb == Verb::Host) {
                e.SendMessage("ADManager", c.text, c.arg);
            }
        }
        host_->deliverInbound(e);
        constexpr float kFrameSeconds = 1.0f / 60.0f;
        e.tick(kFrameSeconds);
        int n = kRate / 60;
        e.audio().mix(block_.data(), n);
        st_audio_push(block_.data(), n, static_cast<int>(kRate * 0.12));
        bool quit = false, drawn = false;
        for (size_t i = first; i < next_; ++i) {
            const auto& c = script_[i];
            // The page's file system starts empty: a script's folders are made for it.
            if (c.verb == Verb::Dump || c.verb == Verb::Screenshot) {
                std::error_code ec;
                std::filesystem::path parent = std::filesystem::path(c.text).parent_path();
                if (!parent.empty()) std::filesystem::create_directories(parent, ec);
            }
            if (c.verb == Verb::Dump) {
                std::ofstream out(c.text, std::ios::binary);
                out << platform::dumpScene(e);
                if (!out) e.log("runner: cannot write " + c.text);
            } else if (c.verb == Verb::Screenshot) {
                if (!drawn) renderer_->render(e, fit_.width, fit_.height, 0);
                drawn = true;
                engine::PixelImage shot;
                std::string why;
                if (!readCanvas(fit_.width, fit_.height, shot) ||
                    !engine::writePng(c.text, shot, &why)) {
                    if (why.empty()) why = "cannot read the canvas";
                    std::fprintf(stderr, "slimetoys: screenshot %s: %s\n", c.text.c_str(),
                                 why.c_str());
                    e.log("runner: screenshot " + c.text + ": " + why);
                }
            } else if (c.verb == Verb::Quit) {
                quit = true;
            }
        }
        ++frame_;
        if (quit || e.quitRequested() || frame_ >= frames_) {
            if (!drawn) renderer_->render(e, fit_.width, fit_.height, 0);
            drawn = true;
            finish();
        }
        return drawn;
    }

    void finish() {
        if (finished_) return;
        finished_ = true;
        if (traceFile_) std::fflush(traceFile_);
        if (scripted_) st_script_done();
        emscripten_cancel_main_loop();
    }

    platform::Options opt_;
    bool scripted_ = false;
    bool fixedSize_ = false;
    bool resized_ = false;
    bool finished_ = false;
    bool firstDrawn_ = false;
    CanvasFit fit_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    std::unique_ptr<engine::Renderer> renderer_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::HostBridge> host_;
    platform::WebHost* webHost_ = nullptr;
    std::FILE* traceFile_ = nullptr;
    std::unique_ptr<platform::TraceWriter> trace_;
    std::vector<platform::ScriptCommand> script_;
    size_t next_ = 0;
    int64_t frame_ = 0;
    int64_t frames_ = 0;
    double last_ = 0.0;
    double carry_ = 0.0;
    std::vector<int16_t> block_;
    platform::WebInput input_;
    ScriptPointer pointer_;
};

WebApp* app = nullptr;

void frameCallback() {
    app->frame();
}

int fail(const std::string& message) {
    std::fprintf(stderr, "slimetoys: error: %s\n", message.c_str());
    return 2;
}

}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE const char* slimetoys_trace_text() {
    static std::string text;
    text = app ? app->traceText() : std::string();
    return text.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* slimetoys_dump_text() {
    static std::string text;
    text = app ? app->dumpText() : std::string();
    return text.c_str();
}
// The stored preferences from the page's console (and its tests): read, and write as the game
// writes them (traced, stored, copied to IndexedDB).
EMSCRIPTEN_KEEPALIVE int slimetoys_pref_get(const char* key, int fallback) {
    return app && app->engine() ? app->engine()->prefs().GetInt(key, fallback) : fallback;
}
EMSCRIPTEN_KEEPALIVE void slimetoys_pref_set(const char* key, int value) {
    if (app && app->engine()) app->engine()->prefs().SetInt(key, value);
}
// The screen rectangle of the interface object at PATH ("x,y,w,h" in canvas pixels, origin at
// the bottom left), or "" when there is none: where a player finds a button.
EMSCRIPTEN_KEEPALIVE const char* slimetoys_rect(const char* path) {
    static std::string text;
    text.clear();
    engine::SceneObject* o = app && app->engine() ? app->engine()->FindPath(path) : nullptr;
    if (auto* rt = o ? o->GetComponent<engine::RectTransform>() : nullptr) {
        glm::vec4 r = rt->screenRect();
        text = std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.z) + "," +
               std::to_string(r.w);
    }
    return text.c_str();
}
// A host call made from the page's console (and its tests), as the game would make it: traced,
// then handled by the page's host, whose answers reach "ADManager" between frames.
EMSCRIPTEN_KEEPALIVE void slimetoys_host_call(const char* method, const char* arg) {
    if (!app || !app->engine()) return;
    std::vector<engine::HostArg> args;
    if (arg && *arg) args.emplace_back(std::string(arg));
    engine::callHostStatic(*app->engine(), "page", method, args);
}
EMSCRIPTEN_KEEPALIVE void slimetoys_host_action(const char* name) {
    if (app) app->hostAction(name);
}
}

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto opt = platform::parseOptions(args, error);
    if (!opt) return fail(error);
    if (opt->toyGiven && !game::hasToy(opt->toy))
        return fail("toy '" + opt->toy + "' is not in this build");
    std::vector<platform::ScriptCommand> script;
    if (!opt->script.empty()) {
        std::ifstream in(opt->script, std::ios::binary);
        if (!in) return fail("cannot read script " + opt->script);
        std::stringstream ss;
        ss << in.rdbuf();
        auto parsed = platform::parseScript(ss.str(), "script", error);
        if (!parsed) return fail(error);
        script = std::move(*parsed);
        std::stable_sort(script.begin(), script.end(),
                         [](const platform::ScriptCommand& a, const platform::ScriptCommand& b) {
                             return a.frame < b.frame;
                         });
    }
    app = new WebApp();
    if (int code = app->init(*opt, std::move(script))) return code;
    emscripten_set_main_loop(frameCallback, 0, 0);
    return 0;
}
