#include "platform/headless/runner.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "engine/audio/mixer.h"
#include "engine/audio/wav.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_events.h"
#include "game/game.h"
#include "platform/headless/collect_texts.h"
#include "platform/headless/options.h"
#include "platform/headless/script.h"
#include "platform/headless/trace_writer.h"
#include "platform/host/headless_host.h"

namespace platform {

namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr int kAudioFramesPerFrame = engine::AudioMixer::kSampleRate / 60;  // 800

int fail(const std::string& message) {
    std::fprintf(stderr, "slimetoys: error: %s\n", message.c_str());
    return 2;
}

// The pointer as the script holds it between frames.
struct PointerState {
    std::vector<engine::Touch> touches;  // in the order the fingers went down
    bool mouseHeld = false;
    glm::vec2 mouse{0.0f};
    bool hadPointer = false;  // any touch or the mouse button held last frame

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
    // A single finger is also the mouse, as on a phone.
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

void writeFile(const std::string& path, const std::string& content, engine::Engine& e) {
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out) {
        std::fprintf(stderr, "slimetoys: cannot write %s\n", path.c_str());
        e.log("runner: cannot write " + path);
    }
}

}  // namespace

ScreenshotFn& screenshotHandler() {
    static ScreenshotFn fn;
    return fn;
}

int runHeadless(const Options& opt) {
    std::vector<ScriptCommand> script;
    if (!opt.script.empty()) {
        std::ifstream in(opt.script, std::ios::binary);
        if (!in) return fail("cannot read script " + opt.script);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string error;
        auto parsed = parseScript(ss.str(), opt.script, error);
        if (!parsed) return fail(error);
        script = std::move(*parsed);
        std::stable_sort(
            script.begin(), script.end(),
            [](const ScriptCommand& a, const ScriptCommand& b) { return a.frame < b.frame; });
    }
    if (opt.toyGiven && !game::hasToy(opt.toy))
        return fail("toy '" + opt.toy + "' is not in this build");

    engine::Engine engine;
    engine.screen() = {opt.width, opt.height};
    engine.random().setSeed(opt.seed.value_or(0));
    // Scripted fingers press buttons, drag sliders and scroll lists as they do in the window.
    engine::UiEvents::install(engine);
    // The host answers its two queries from the command line; its answers to requests are the
    // script's "host" lines.
    HeadlessHost host({opt.ggtype, languageTypeForLocale(opt.locale)});
    engine.setHost(&host);

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> traceFile(nullptr, &std::fclose);
    std::unique_ptr<TraceWriter> trace;
    if (!opt.trace.empty()) {
        traceFile.reset(std::fopen(opt.trace.c_str(), "wb"));
        if (!traceFile) return fail("cannot write trace " + opt.trace);
        trace = std::make_unique<TraceWriter>(engine, traceFile.get());
        engine.setTrace(trace.get());
    }
    // The engine outlives the trace: detach it first, whatever way this function ends.
    struct DetachTrace {
        engine::Engine& e;
        ~DetachTrace() { e.setTrace(nullptr); }
    } detachTrace{engine};
    engine::WavWriter wav;
    if (!opt.audio.empty()) {
        std::string error;
        if (!wav.open(opt.audio, engine::AudioMixer::kSampleRate, 2, error)) return fail(error);
    }
    engine.setPrefs(std::make_unique<engine::Prefs>(opt.prefs.empty() ? engine::Prefs::defaultPath()
                                                                      : opt.prefs));

    game::GameSettings settings;
    settings.toy = game::hasToy(opt.toy) ? opt.toy : "";
    settings.locale = opt.locale;
    settings.printTexts = useTextsOut(opt.textsOut);
    game::buildGameScene(engine, settings);

    int64_t frames = opt.frames.value_or(script.empty() ? 0 : script.back().frame + 1);
    PointerState pointer;
    std::vector<int16_t> block(static_cast<size_t>(kAudioFramesPerFrame) * 2);
    size_t next = 0;
    bool quit = false;
    for (int64_t f = 0; f < frames && !quit; ++f) {
        engine.setFrameNumber(f);
        size_t first = next;
        while (next < script.size() && script[next].frame == f)
            ++next;
        // Input and messages first: they happen before the frame runs.
        for (size_t i = first; i < next; ++i) {
            const ScriptCommand& c = script[i];
            switch (c.verb) {
                case ScriptCommand::Verb::Touch:
                    pointer.touch(c.id, {c.x, c.y});
                    break;
                case ScriptCommand::Verb::Lift:
                    pointer.lift(c.id);
                    break;
                case ScriptCommand::Verb::Mouse:
                    pointer.mouse = {c.x, c.y};
                    pointer.mouseHeld = c.down;
                    break;
                default:
                    break;
            }
        }
        pointer.apply(engine.input());
        for (size_t i = first; i < next; ++i) {
            const ScriptCommand& c = script[i];
            if (c.verb == ScriptCommand::Verb::Click) {
                engine::SceneObject* o = engine.FindPath(c.text);
                engine::Button* b = o ? o->GetComponent<engine::Button>() : nullptr;
                if (!b)
                    engine.log("runner: line " + std::to_string(c.line) + ": no button at " +
                               c.text);
                else if (!b->Click())
                    engine.log("runner: line " + std::to_string(c.line) + ": button " + c.text +
                               " is hidden or not interactable");
            } else if (c.verb == ScriptCommand::Verb::Host) {
                engine.SendMessage("ADManager", c.text, c.arg);
            } else if (c.verb == ScriptCommand::Verb::CollectTexts) {
                collectTexts(engine, c.text, c.line);
            }
        }
        host.deliverInbound(engine);
        engine.tick(kFrameSeconds);
        engine.audio().mix(block.data(), kAudioFramesPerFrame);
        if (wav.isOpen()) wav.append(block.data(), kAudioFramesPerFrame);
        // What the frame drew, and the tree as it stands after it.
        for (size_t i = first; i < next; ++i) {
            const ScriptCommand& c = script[i];
            if (c.verb == ScriptCommand::Verb::Dump) {
                writeFile(c.text, dumpScene(engine), engine);
            } else if (c.verb == ScriptCommand::Verb::Screenshot) {
                std::string error;
                auto& shot = screenshotHandler();
                if (!shot)
                    error = "no renderer in this build";
                else if (!shot(engine, c.text, error)) {
                } else
                    continue;
                std::fprintf(stderr, "slimetoys: screenshot %s: %s\n", c.text.c_str(),
                             error.c_str());
                engine.log("runner: screenshot " + c.text + ": " + error);
            } else if (c.verb == ScriptCommand::Verb::Quit) {
                quit = true;
            }
        }
        if (engine.quitRequested()) quit = true;
    }
    std::string error;
    if (wav.isOpen() && !wav.close(error)) return fail(error);
    if (traceFile && std::fflush(traceFile.get()) != 0)
        return fail("cannot write trace " + opt.trace);
    return 0;
}

int runMain(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto opt = parseOptions(args, error);
    if (!opt) {
        std::fprintf(stderr, "slimetoys: error: %s\n%s", error.c_str(), usage());
        return 2;
    }
    if (opt->help) {
        std::fputs(usage(), stdout);
        return 0;
    }
    if (!opt->headless) {
        auto& window = windowHandler();
        if (!window) return fail("this build has no window; run with --headless");
        return window(*opt);
    }
    return runHeadless(*opt);
}

WindowFn& windowHandler() {
    static WindowFn fn;
    return fn;
}

}  // namespace platform
