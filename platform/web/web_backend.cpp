// The web back end (see web_backend.h): the browser's events become the frame driver's, its
// animation callback runs the frames, and the page's JavaScript side (slimetoys_lib.js) plays
// the sound, shows the host and keeps the preferences (a localStorage journal and IndexedDB).
#include "platform/web/web_backend.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/mixer.h"
#include "engine/host/host_calls.h"
#include "engine/net/downloads.h"
#include "engine/prefs/durable_file.h"
#include "engine/prefs/prefs.h"
#include "engine/render/gl.h"
#include "engine/render/png_image.h"
#include "engine/render/renderer.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_events.h"
#include "engine/ui/widgets.h"
#include "platform/driver/input_event.h"
#include "platform/headless/options.h"
#include "platform/headless/script.h"
#include "platform/headless/script_player.h"
#include "platform/headless/trace_writer.h"
#include "platform/host/headless_host.h"
#include "platform/host/simulated_ad_host.h"
#include "platform/host/simulated_java.h"
#include "platform/web/adaptive_resolution.h"
#include "platform/web/object_watch.h"
#include "platform/web/web_host.h"
#include "platform/web/web_java.h"

extern "C" {
int st_audio_init(int rate, int ringFrames);
int st_audio_push(const int16_t* samples, int frames, int maxFrames);
void st_host_show(const char* part, int on);
void st_host_text(const char* part, const char* text);
void st_host_word(const char* key, const char* text);
void st_host_bind();
void st_prefs_sync();
void st_canvas_fit(int fixedW, int fixedH, float pixelRatio, void* out);
int st_page_adaptive();
float st_device_pixel_ratio();
void st_page_drawing(float pixelRatio, int samples);
void st_host_layout(float bannerCss);
void st_safe_insets(float* out);
void st_page_ready();
void st_script_done();
void st_first_frame();
void st_watch_changed(int id, int found, int active, float x, float y, float w, float h);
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

bool readCanvas(int w, int h, engine::PixelImage& out) {
    return engine::gl::readFramebuffer(0, w, h, out, true).empty();
}

class WebApp : public platform::BackEnd {
  public:
    WebApp() : driver_(*this) {}

    // Start-up: the engine's services, the page's events and the game's scene. Returns an exit
    // status when the game cannot run (the reason is on the page).
    int init(const platform::Options& opt, std::vector<platform::ScriptCommand> script,
             const platform::SceneBuilder& build, const platform::TextCollector& texts) {
        opt_ = opt;
        scripted_ = !opt.script.empty();
        ::chdir(kFolder);
        // The page's file system starts empty: a script's folders are made for it.
        for (const auto& c : script)
            if (c.verb == platform::ScriptCommand::Verb::Dump ||
                c.verb == platform::ScriptCommand::Verb::Screenshot) {
                std::error_code ec;
                std::filesystem::path parent = std::filesystem::path(c.text).parent_path();
                if (!parent.empty()) std::filesystem::create_directories(parent, ec);
            }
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
        // On the console only: the trace stays the runner's.
        std::printf("renderer: %s on %s, %dx multisampling\n",
                    reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                    reinterpret_cast<const char*>(glGetString(GL_RENDERER)), renderer_->samples());
        // A player's page draws as finely as its frames allow (?adapt=0: always at the full
        // pixel ratio).
        if (!fixedSize_ && st_page_adaptive())
            adapt_ = std::make_unique<platform::AdaptiveResolution>(st_device_pixel_ratio(),
                                                                    renderer_->samples());
        st_page_drawing(fit_.pixelsPerCssPixel, renderer_->samples());

        engine::Engine& e = driver_.engine();
        e.log().addSink([](std::string_view line) {
            std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
        });
        e.screen() = {fit_.width, fit_.height};
        placeOverlays();
        e.random().setSeed(opt.seed.value_or(0));
        // A script's background work finishes where it is asked for, as in the headless
        // runner, so that its trace is the runner's frame for frame; a player's runs one task a
        // frame.
        e.worker().setInline(scripted_);
        // A player's named tasks (the mixer's loops and pictures) run in the page's worker
        // program, beside the page, so that making them holds up no frame.
        e.worker().setRemoteScript("slimetoys_worker.js");

        platform::HostSettings hs{opt.ggtype, platform::languageTypeForLocale(opt.locale)};
        if (scripted_) {
            auto headless = std::make_unique<platform::HeadlessHost>(hs);
            scriptHost_ = headless.get();
            host_ = std::move(headless);
        } else {
            platform::WebHostView view;
            view.show = [](const std::string& part, bool on) {
                st_host_show(part.c_str(), on ? 1 : 0);
            };
            view.text = [](const std::string& part, const std::string& text) {
                st_host_text(part.c_str(), text.c_str());
            };
            view.word = [](const char* key, const char* text) { st_host_word(key, text); };
            auto web = std::make_unique<platform::WebHost>(e, hs, view);
            webHost_ = web.get();
            host_ = std::move(web);
            st_host_bind();
        }
        e.setHost(host_.get());
        if (scripted_)
            player_ = std::make_unique<platform::ScriptPlayer>(std::move(script), opt.fps,
                                                               opt.frames, scriptHost_, texts);
        // The phone's Java side: a script's is the headless runner's (its --vibrator answer, no
        // buzz felt), a player's buzzes through the browser.
        if (scripted_)
            java_ = std::make_unique<platform::SimulatedJava>(opt.vibrator);
        else
            java_ = std::make_unique<platform::WebJava>();
        e.setJava(java_.get());

        traceFile_ = std::fopen(kTraceFile, "w+b");
        if (traceFile_) {
            trace_ = std::make_unique<platform::TraceWriter>(e, traceFile_);
            e.setTrace(trace_.get());
        }
        st_page_ready();

        // Each file of the store, once replaced in the page's file system, goes to the page's
        // store: its localStorage journal at once, IndexedDB after (slimetoys_pre.js).
        e.setPrefs(std::make_unique<engine::Prefs>(
            kPrefsFile, [](const std::string& path, std::string_view bytes) {
                auto error = engine::durable::replaceFile(path, bytes);
                if (!error) st_prefs_sync();
                return error;
            }));

        if (!st_audio_init(kRate, kRate / 2)) std::printf("audio: this browser has no Web Audio\n");
        if (!scripted_) listen();
        driver_.init(build);
        return 0;
    }

    // One animation frame of the browser.
    void animationFrame() {
        if (finished_) return;
        adaptDrawing();
        if (!fixedSize_ && resized_) {
            resized_ = false;
            fit();
            platform::InputEvent r;
            r.kind = platform::InputEvent::Kind::Resize;
            r.size = {fit_.width, fit_.height};
            driver_.event(r);
            placeOverlays();
        }
        if (scripted_) {
            // Frames of a script do not wait for the display: as many as fit in a slice of
            // the animation frame run, and the last of them is shown (a frame with a
            // screenshot draws itself). The trace is the same at any speed.
            double until = emscripten_get_now() + kScriptSliceMs;
            while (!player_->finished()) {
                driver_.frame(player_->frameSeconds(driver_));
                player_->endFrame(driver_);
                tellWatches();
                if (emscripten_get_now() >= until) break;
            }
            drawCanvas();
            if (player_->finished()) finish();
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

    engine::Engine* engine() { return finished_ ? nullptr : &driver_.engine(); }
    std::string dumpText() { return engine() ? platform::dumpScene(*engine()) : std::string(); }

    std::string traceText() {
        if (!traceFile_) return {};
        std::fflush(traceFile_);
        std::ifstream in(kTraceFile, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // The driver's steps that are the page's own.
    void applyInput(platform::FrameDriver& driver) override {
        if (player_) player_->applyInput(driver);
    }
    void playSound(const int16_t* samples, int frames, double queueSeconds) override {
        st_audio_push(samples, frames, static_cast<int>(kRate * queueSeconds));
    }
    void draw(engine::Engine& e) override {
        if (!player_) {
            renderer_->render(e, fit_.width, fit_.height, 0);
            return;
        }
        // A script's frame is drawn when a line looks at it; the display gets the last frame
        // of each slice (animationFrame).
        player_->afterDraw(e,
                           [this](engine::Engine& en, const std::string& png, std::string& error) {
                               renderer_->render(en, fit_.width, fit_.height, 0);
                               engine::PixelImage shot;
                               if (!readCanvas(fit_.width, fit_.height, shot)) {
                                   error = "cannot read the canvas";
                                   return false;
                               }
                               return engine::writePng(png, shot, &error);
                           });
    }

  private:
    // The drawing resolution and multisampling follow the frames' pace (AdaptiveResolution);
    // a new resolution reaches the game as a resize.
    void adaptDrawing() {
        double now = emscripten_get_now();
        double interval = lastFrameAt_ > 0.0 ? now - lastFrameAt_ : 0.0;
        lastFrameAt_ = now;
        if (!adapt_ || !adapt_->frame(interval, !fingersDown_.empty() || mouseDown_)) return;
        const platform::AdaptiveResolution::Level& l = adapt_->level();
        if (l.samples != renderer_->samples()) {
            std::string error;
            if (auto r = engine::Renderer::create(&error, l.samples))
                renderer_ = std::move(r);
            else
                std::printf("renderer: cannot change the multisampling: %s\n", error.c_str());
        }
        pixelRatio_ = l.pixelRatio;
        resized_ = true;
        std::printf("drawing at %.2f pixels per CSS pixel, %dx multisampling\n", l.pixelRatio,
                    renderer_->samples());
    }

    void drawCanvas() {
        if (!finished_) renderer_->render(driver_.engine(), fit_.width, fit_.height, 0);
    }

    void fit() {
        float out[5];
        st_canvas_fit(fixedSize_ ? opt_.width : 0, fixedSize_ ? opt_.height : 0, pixelRatio_, out);
        std::memcpy(&fit_.width, &out[0], sizeof(int32_t));
        std::memcpy(&fit_.height, &out[1], sizeof(int32_t));
        fit_.pixelsPerCssPixel = out[2];
        fit_.left = out[3];
        fit_.top = out[4];
        if (renderer_) st_page_drawing(fit_.pixelsPerCssPixel, renderer_->samples());
    }

    // The screen's safe area to the game, and the banner's strip (the one the game leaves it)
    // to the page's overlays. A script's screen is the runner's (no insets, no page host); a
    // fixed drawing size is shown inside the window, clear of its edges.
    void placeOverlays() {
        engine::Engine& e = driver_.engine();
        if (scripted_) return;
        float css[4] = {0, 0, 0, 0};
        if (!fixedSize_) st_safe_insets(css);
        float s = fit_.pixelsPerCssPixel;
        // The page reads them left, top, right, bottom; the engine keeps left, bottom, right,
        // top.
        e.screen().insets = {css[0] * s, css[3] * s, css[2] * s, css[1] * s};
        st_host_layout(platform::bannerStripPixels(e.screen()) / s);
    }

    glm::vec2 toPixels(double clientX, double clientY) const {
        float s = fit_.pixelsPerCssPixel;
        float x = (static_cast<float>(clientX) - fit_.left) * s;
        float y = (static_cast<float>(clientY) - fit_.top) * s;
        return {x, static_cast<float>(fit_.height) - y};
    }

    static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* ev, void* self) {
        auto* app = static_cast<WebApp*>(self);
        using K = platform::InputEvent::Kind;
        K kind = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? K::FingerDown
                 : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? K::FingerMove
                                                      : K::FingerUp;
        for (int i = 0; i < ev->numTouches; ++i) {
            const EmscriptenTouchPoint& t = ev->touches[i];
            if (!t.isChanged) continue;
            if (kind == K::FingerDown)
                app->fingersDown_.insert(t.identifier);
            else if (kind == K::FingerUp)
                app->fingersDown_.erase(t.identifier);
            glm::vec2 p =
                app->toPixels(static_cast<double>(t.clientX), static_cast<double>(t.clientY));
            app->driver_.event(platform::InputEvent::fingerEvent(kind, t.identifier, p));
        }
        return EM_TRUE;  // no scrolling, zooming or made-up mouse events
    }

    static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* ev, void* self) {
        auto* app = static_cast<WebApp*>(self);
        using K = platform::InputEvent::Kind;
        glm::vec2 p =
            app->toPixels(static_cast<double>(ev->clientX), static_cast<double>(ev->clientY));
        if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
            app->driver_.event(platform::InputEvent::mouseEvent(K::MouseMove, p));
        } else if (ev->button == 0) {
            bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
            if (!down && !app->mouseDown_) return EM_FALSE;  // a release of a press elsewhere
            app->mouseDown_ = down;
            app->driver_.event(
                platform::InputEvent::mouseEvent(down ? K::MouseDown : K::MouseUp, p));
        }
        return EM_TRUE;
    }

    static EM_BOOL onResize(int, const EmscriptenUiEvent*, void* self) {
        static_cast<WebApp*>(self)->resized_ = true;
        return EM_FALSE;
    }

    // The page lost the focus: no finger or button stays down for ever.
    static EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void* self) {
        auto* app = static_cast<WebApp*>(self);
        app->driver_.event({platform::InputEvent::Kind::LetGo, 0, {}, {}});
        app->mouseDown_ = false;
        app->fingersDown_.clear();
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
        engine::Engine& e = driver_.engine();
        double now = emscripten_get_now();
        double dt = (now - last_) / 1000.0;
        last_ = now;
        int rate = e.time().targetFrameRate > 0 ? e.time().targetFrameRate : 60;
        dt = platform::FrameDriver::clockFrame(dt, rate, !started_);
        started_ = true;
        driver_.frame(dt);  // the host's countdowns move on with the frame, in its host step
        tellWatches();
        if (driver_.quitRequested()) finish();
    }

  public:
    // The page's watches of the scene (its Share key over the mixer's panel): told after each
    // frame that changes them.
    platform::ObjectWatch& watches() { return watches_; }

  private:
    void tellWatches() {
        if (finished_) return;
        for (const auto& c : watches_.poll(driver_.engine()))
            st_watch_changed(c.id, c.state.found, c.state.active, c.state.rect.x, c.state.rect.y,
                             c.state.rect.z, c.state.rect.w);
    }
    platform::ObjectWatch watches_;

    void finish() {
        if (finished_) return;
        finished_ = true;
        emscripten_cancel_main_loop();
        // The scene ends as in the runner (OnDisable, OnDestroy, traced); the picture stays.
        driver_.shutdown();
        if (traceFile_) std::fflush(traceFile_);
        if (scripted_) st_script_done();
    }

    platform::FrameDriver driver_;
    platform::Options opt_;
    bool scripted_ = false;
    bool fixedSize_ = false;
    bool resized_ = false;
    bool finished_ = false;
    bool firstDrawn_ = false;
    bool started_ = false;
    bool mouseDown_ = false;
    std::set<int> fingersDown_;
    CanvasFit fit_;
    std::unique_ptr<platform::AdaptiveResolution> adapt_;
    float pixelRatio_ = 0.0f;  // drawing pixels per CSS pixel; 0: the device's
    double lastFrameAt_ = 0.0;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    std::unique_ptr<engine::Renderer> renderer_;
    std::unique_ptr<engine::HostBridge> host_;
    std::unique_ptr<platform::SimulatedJava> java_;
    platform::HeadlessHost* scriptHost_ = nullptr;
    platform::WebHost* webHost_ = nullptr;
    std::FILE* traceFile_ = nullptr;
    std::unique_ptr<platform::TraceWriter> trace_;
    std::unique_ptr<platform::ScriptPlayer> player_;
    double last_ = 0.0;
};

WebApp* app = nullptr;
std::map<int, engine::DownloadRef> consoleDownloads;  // slimetoys_download's, by handle

void frameCallback() {
    app->animationFrame();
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
// Whether the object at PATH is active in the scene: 1 or 0, -1 when there is none.
EMSCRIPTEN_KEEPALIVE int slimetoys_active(const char* path) {
    if (!app || !app->engine() || !path) return -1;
    const platform::ObjectWatch::State s = platform::ObjectWatch::stateOf(*app->engine(), path);
    return s.found ? (s.active ? 1 : 0) : -1;
}
// A slider's value at PATH, or -1 when there is no slider there.
EMSCRIPTEN_KEEPALIVE float slimetoys_slider_value(const char* path) {
    if (!app || !app->engine() || !path || std::strlen(path) > platform::ObjectWatch::kMaxPath)
        return -1.0f;
    engine::SceneObject* o = app->engine()->FindPath(path);
    auto* slider = o ? o->GetComponent<engine::Slider>() : nullptr;
    return slider ? slider->value() : -1.0f;
}
// Follows the object at PATH: st_watch_changed(id, ...) after the next frame and after every
// frame that changes it. The watch's id, or -1 when refused (see ObjectWatch's bounds).
EMSCRIPTEN_KEEPALIVE int slimetoys_watch(const char* path) {
    return app && path ? app->watches().add(path) : -1;
}
EMSCRIPTEN_KEEPALIVE void slimetoys_unwatch(int id) {
    if (app) app->watches().remove(id);
}
// The game's screen as the page gave it: "width,height,left,top,right,bottom" (pixels; the
// last four its safe-area insets).
EMSCRIPTEN_KEEPALIVE const char* slimetoys_screen() {
    static std::string text;
    text.clear();
    if (app && app->engine()) {
        const engine::Screen& s = app->engine()->screen();
        const engine::Screen::Insets& in = s.insets;
        for (float v : {static_cast<float>(s.width), static_cast<float>(s.height), in.left, in.top,
                        in.right, in.bottom})
            text += (text.empty() ? "" : ",") + std::to_string(std::lround(v));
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
// The stored preferences from the page's console (and its tests): read, and write as the game
// writes them (traced, stored, copied to IndexedDB).
EMSCRIPTEN_KEEPALIVE int slimetoys_pref_get(const char* key, int fallback) {
    return app && app->engine() ? app->engine()->prefs().GetInt(key, fallback) : fallback;
}
EMSCRIPTEN_KEEPALIVE void slimetoys_pref_set(const char* key, int value) {
    if (app && app->engine()) app->engine()->prefs().SetInt(key, value);
}
EMSCRIPTEN_KEEPALIVE void slimetoys_host_action(const char* name) {
    if (app) app->hostAction(name);
}
// A picture download started from the page's console (and its tests), through the engine's
// downloads as the game starts one (traced and logged when it ends); a handle for
// slimetoys_download_state, 0 when the game is not running.
EMSCRIPTEN_KEEPALIVE int slimetoys_download(const char* url) {
    if (!app || !app->engine() || !url) return 0;
    static int next = 0;
    consoleDownloads[++next] = app->engine()->downloads().get(url);
    return next;
}
// How that download stands, as JSON: {"done":false} while it runs; when it has ended, its
// status, bytes and error, and the picture's size when it is one. A finished download is
// forgotten once its end has been read; an unknown handle reads {"unknown":true}.
EMSCRIPTEN_KEEPALIVE const char* slimetoys_download_state(int handle) {
    static std::string text;
    auto it = consoleDownloads.find(handle);
    nlohmann::json j;
    if (it == consoleDownloads.end()) {
        j["unknown"] = true;
    } else {
        const engine::Download& d = *it->second;
        j["done"] = d.done();
        if (d.done()) {
            j["ok"] = d.ok();
            j["status"] = d.status();
            j["bytes"] = d.bytes();
            j["error"] = d.error();
            if (d.texture()) {
                j["width"] = d.texture()->width;
                j["height"] = d.texture()->height;
            }
            consoleDownloads.erase(it);
        }
    }
    text = j.dump();
    return text.c_str();
}
}

namespace platform {

// The runner's own (runner.cpp) is not in the browser build; the page shows this line.
int commandLineError(const std::string& message) {
    std::fprintf(stderr, "slimetoys: error: %s\n", message.c_str());
    return 2;
}

int runWeb(const Options& opt, const SceneBuilder& build, const TextCollector& texts) {
    std::vector<ScriptCommand> script;
    if (!opt.script.empty()) {
        std::ifstream in(opt.script, std::ios::binary);
        if (!in) return commandLineError("cannot read script " + opt.script);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string error;
        const char* url = std::getenv("SLIMETOYS_SCRIPT_URL");
        auto parsed = parseScript(ss.str(), url && *url ? url : opt.script, error);
        if (!parsed) return commandLineError(error);
        script = std::move(*parsed);
    }
    app = new WebApp();  // lives as long as the page
    if (int code = app->init(opt, std::move(script), build, texts)) return code;
    emscripten_set_main_loop(frameCallback, 0, 0);
    return 0;
}

}  // namespace platform
