#include "platform/headless/runner.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "engine/audio/mixer.h"
#include "engine/audio/wav.h"
#include "engine/prefs/prefs.h"
#include "engine/render/offscreen_renderer.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "platform/headless/options.h"
#include "platform/headless/script.h"
#include "platform/headless/trace_writer.h"
#include "platform/host/headless_host.h"

namespace platform {

int commandLineError(const std::string& message) {
    std::fprintf(stderr, "slimetoys: error: %s\n", message.c_str());
    return 2;
}

namespace {

using Verb = ScriptCommand::Verb;

void writeFile(const std::string& path, const std::string& content, engine::Engine& e) {
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out) {
        std::fprintf(stderr, "slimetoys: cannot write %s\n", path.c_str());
        e.log("runner: cannot write " + path);
    }
}

std::optional<std::string> readScript(const std::string& path, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = "script " + path + " is a folder, not a file";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read script " + path;
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
        error = "cannot read script " + path;
        return std::nullopt;
    }
    return ss.str();
}

// The runner's part of each frame: the script's lines of that frame.
class ScriptedBackEnd : public BackEnd {
  public:
    ScriptedBackEnd(int width, int height) : width_(width), height_(height) {}

    // This frame's lines, set before each frame.
    const ScriptCommand* first = nullptr;
    const ScriptCommand* last = nullptr;
    engine::WavWriter wav;
    bool quit = false;

    void applyInput(engine::Engine& e) override {
        for (const ScriptCommand* c = first; c != last; ++c) {
            if (c->verb == Verb::Click) click(e, *c);
            if (c->verb == Verb::Send) send(e, *c);
        }
    }
    void playSound(const int16_t* samples, int frames) override {
        if (wav.isOpen()) wav.append(samples, frames);
    }
    void draw(engine::Engine& e) override {
        // What the frame drew, and the tree as it stands after it.
        for (const ScriptCommand* c = first; c != last; ++c) {
            if (c->verb == Verb::Dump) writeFile(c->text, dumpScene(e), e);
            if (c->verb == Verb::Screenshot) screenshot(e, c->text);
            if (c->verb == Verb::Quit) quit = true;
        }
    }

  private:
    static std::string at(const ScriptCommand& c) {
        return "runner: line " + std::to_string(c.line) + ": ";
    }
    void click(engine::Engine& e, const ScriptCommand& c) {
        engine::SceneObject* o = e.FindPath(c.text);
        engine::Button* b = o ? o->GetComponent<engine::Button>() : nullptr;
        if (!b)
            e.log(at(c) + "no button at " + c.text);
        else if (!b->Click())
            e.log(at(c) + "button " + c.text + " is hidden or not interactable");
    }
    // As a control bound to the operation calls it: by name, through the method registry,
    // on every component of the object that has it (inactive objects count, as for click).
    void send(engine::Engine& e, const ScriptCommand& c) {
        engine::SceneObject* o = e.FindPath(c.text);
        if (!o) {
            e.log(at(c) + "no object at " + c.text);
            return;
        }
        bool found = false;
        for (const auto& comp : o->components())
            found = found || (!comp->destroyed() && comp->methods().find(c.method));
        if (!found) {
            e.log(at(c) + "no component at " + c.text + " has an operation named " + c.method);
            return;
        }
        e.SendMessage(*o, c.method, c.arg);
    }
    void screenshot(engine::Engine& e, const std::string& png) {
        std::string error;
        if (!shots_) shots_ = engine::OffscreenRenderer::create(width_, height_, &error);
        if (shots_ && shots_->screenshot(e, png, &error)) return;
        std::fprintf(stderr, "slimetoys: screenshot %s: %s\n", png.c_str(), error.c_str());
        e.log("runner: screenshot " + png + ": " + error);
    }

    int width_, height_;
    std::unique_ptr<engine::OffscreenRenderer> shots_;  // made at the first screenshot
};

// The script's fingers as pointer events: a script names a finger's place from a frame on,
// so a touch of a finger that is down is a move, and a lift happens where it was.
class ScriptedPointer {
  public:
    void apply(const ScriptCommand& c, FrameDriver& driver) {
        using K = InputEvent::Kind;
        switch (c.verb) {
            case Verb::Touch:
                driver.event(InputEvent::fingerEvent(
                    fingers_.count(c.id) ? K::FingerMove : K::FingerDown, c.id, {c.x, c.y}));
                fingers_[c.id] = {c.x, c.y};
                break;
            case Verb::Lift:
                if (auto it = fingers_.find(c.id); it != fingers_.end()) {
                    driver.event(InputEvent::fingerEvent(K::FingerUp, c.id, it->second));
                    fingers_.erase(it);
                }
                break;
            case Verb::Mouse:
                if (c.down)
                    driver.event(InputEvent::mouseEvent(mouseHeld_ ? K::MouseMove : K::MouseDown,
                                                        {c.x, c.y}));
                else
                    driver.event(
                        InputEvent::mouseEvent(mouseHeld_ ? K::MouseUp : K::MouseMove, {c.x, c.y}));
                mouseHeld_ = c.down;
                break;
            default:
                break;
        }
    }

  private:
    std::map<int, glm::vec2> fingers_;
    bool mouseHeld_ = false;
};

}  // namespace

int runHeadless(const Options& opt, const SceneBuilder& build) {
    std::vector<ScriptCommand> script;
    if (!opt.script.empty()) {
        std::string error;
        auto source = readScript(opt.script, error);
        if (!source) return commandLineError(error);
        auto parsed = parseScript(*source, opt.script, error);
        if (!parsed) return commandLineError(error);
        script = std::move(*parsed);
        std::stable_sort(
            script.begin(), script.end(),
            [](const ScriptCommand& a, const ScriptCommand& b) { return a.frame < b.frame; });
    }

    ScriptedBackEnd backEnd(opt.width, opt.height);
    // The host answers its two queries from the command line; its answers to requests are the
    // script's "host" lines. It outlives the driver's engine.
    HeadlessHost host({opt.ggtype, languageTypeForLocale(opt.locale)});
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> traceFile(nullptr, &std::fclose);
    std::unique_ptr<TraceWriter> trace;
    FrameDriver driver(backEnd);
    engine::Engine& engine = driver.engine();
    engine.screen() = {opt.width, opt.height};
    engine.random().setSeed(opt.seed.value_or(0));
    engine.setHost(&host);
    if (!opt.trace.empty()) {
        traceFile.reset(std::fopen(opt.trace.c_str(), "wb"));
        if (!traceFile) return commandLineError("cannot write trace " + opt.trace);
        trace = std::make_unique<TraceWriter>(engine, traceFile.get());
        engine.setTrace(trace.get());
    }
    if (!opt.audio.empty()) {
        std::string error;
        if (!backEnd.wav.open(opt.audio, engine::AudioMixer::kSampleRate, 2, error))
            return commandLineError(error);
    }
    engine.setPrefs(std::make_unique<engine::Prefs>(opt.prefs.empty() ? engine::Prefs::defaultPath()
                                                                      : opt.prefs));
    driver.init(build);

    // Without --frames the run ends after the script's last line; a last frame at the end of
    // the number range must not overflow the count.
    int64_t lastFrame = script.empty() ? -1 : script.back().frame;
    int64_t frames = opt.frames.value_or(
        lastFrame == std::numeric_limits<int64_t>::max() ? lastFrame : lastFrame + 1);
    const double period = 1.0 / opt.fps;
    ScriptedPointer pointer;
    size_t next = 0;
    for (int64_t f = 0; f < frames; ++f) {
        size_t first = next;
        while (next < script.size() && script[next].frame == f)
            ++next;
        double seconds = period;
        for (size_t i = first; i < next; ++i) {
            const ScriptCommand& c = script[i];
            pointer.apply(c, driver);
            if (c.verb == Verb::Host) host.post(c.text, c.arg);
            if (c.verb == Verb::Stall) seconds = c.seconds;
        }
        backEnd.first = script.data() + first;
        backEnd.last = script.data() + next;
        driver.frame(seconds);
        if (backEnd.quit || driver.quitRequested()) break;
    }
    driver.shutdown();
    std::string error;
    if (backEnd.wav.isOpen() && !backEnd.wav.close(error)) return commandLineError(error);
    if (traceFile && std::fflush(traceFile.get()) != 0)
        return commandLineError("cannot write trace " + opt.trace);
    return 0;
}

}  // namespace platform
