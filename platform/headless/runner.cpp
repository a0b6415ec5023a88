#include "platform/headless/runner.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "engine/audio/mixer.h"
#include "engine/audio/wav.h"
#include "engine/prefs/prefs.h"
#include "engine/render/offscreen_renderer.h"
#include "engine/scene/engine.h"
#include "platform/headless/options.h"
#include "platform/headless/script.h"
#include "platform/headless/script_player.h"
#include "platform/headless/trace_writer.h"
#include "platform/host/headless_host.h"
#include "platform/host/simulated_java.h"

namespace platform {

int commandLineError(const std::string& message) {
    std::fprintf(stderr, "slimetoys: error: %s\n", message.c_str());
    return 2;
}

namespace {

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

// The runner's part of each frame: the script's clicks, sends, dumps and screenshots, and the
// sound into the --audio file.
class ScriptedBackEnd : public BackEnd {
  public:
    ScriptedBackEnd(ScriptPlayer& player, int width, int height)
        : player_(player), width_(width), height_(height) {}

    engine::WavWriter wav;

    void applyInput(FrameDriver& driver) override { player_.applyInput(driver); }
    void playSound(const int16_t* samples, int frames, double) override {
        if (wav.isOpen()) wav.append(samples, frames);
    }
    void draw(engine::Engine& e) override {
        // Drawn offscreen only when a line asks for the picture.
        player_.afterDraw(
            e, [this](engine::Engine& en, const std::string& png, std::string& error) {
                if (!shots_) shots_ = engine::OffscreenRenderer::create(width_, height_, &error);
                return shots_ && shots_->screenshot(en, png, &error);
            });
    }

  private:
    ScriptPlayer& player_;
    int width_, height_;
    std::unique_ptr<engine::OffscreenRenderer> shots_;  // made at the first screenshot
};

}  // namespace

int runHeadless(const Options& opt, const SceneBuilder& build, const TextCollector& texts) {
    std::vector<ScriptCommand> script;
    if (!opt.script.empty()) {
        std::string error;
        auto source = readScript(opt.script, error);
        if (!source) return commandLineError(error);
        auto parsed = parseScript(*source, opt.script, error);
        if (!parsed) return commandLineError(error);
        script = std::move(*parsed);
    }

    // The host answers its two queries from the command line; its answers to requests are the
    // script's "host" lines. It outlives the driver's engine.
    HeadlessHost host({opt.ggtype, languageTypeForLocale(opt.locale)});
    ScriptPlayer player(std::move(script), opt.fps, opt.frames, &host, texts);
    ScriptedBackEnd backEnd(player, opt.width, opt.height);
    // The phone's Java side (the vibrator), with or without a vibrator; it outlives the engine.
    SimulatedJava java(opt.vibrator);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> traceFile(nullptr, &std::fclose);
    std::unique_ptr<TraceWriter> trace;
    FrameDriver driver(backEnd);
    engine::Engine& engine = driver.engine();
    engine.screen() = {opt.width, opt.height};
    engine.random().setSeed(opt.seed.value_or(0));
    engine.setHost(&host);
    engine.setJava(&java);
    // Background work (the ambient loops, the pictures' decoding) finishes where it is asked
    // for: a run gives the same frames and the same sound whatever the machine's load. A run
    // paced to the wall clock meets the outside world as the window does: its worker is a
    // thread, so that no frame waits for a picture.
    engine.worker().setInline(!opt.realtime);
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
    // With --realtime each frame starts when its time has come, so that the network and
    // anything else outside the game sees the frames at their pace.
    const auto started = std::chrono::steady_clock::now();
    double due = 0.0;  // seconds of the frames run so far
    while (!player.finished()) {
        double seconds = player.frameSeconds(driver);
        if (opt.realtime)
            std::this_thread::sleep_until(
                started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(due)));
        driver.frame(seconds);
        due += seconds;
        player.endFrame(driver);
    }
    // A preference write that failed in the last frames (a full disk) loses the player's
    // changes: said on standard error, and the run fails.
    const std::vector<std::string> unsaved = driver.shutdown();
    for (const std::string& fault : unsaved)
        std::fprintf(stderr, "slimetoys: preferences not saved: %s\n", fault.c_str());
    std::string error;
    if (backEnd.wav.isOpen() && !backEnd.wav.close(error)) return commandLineError(error);
    if (traceFile && std::fflush(traceFile.get()) != 0)
        return commandLineError("cannot write trace " + opt.trace);
    return unsaved.empty() ? 0 : 1;
}

}  // namespace platform
