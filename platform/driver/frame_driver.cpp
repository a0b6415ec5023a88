#include "platform/driver/frame_driver.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/mixer.h"
#include "engine/host/host.h"
#include "engine/java/java_bridge.h"
#include "engine/net/downloads.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_events.h"

namespace platform {

namespace {
// Sound is handed to the back end in blocks of at most 0.1 s, so a long frame (a stall)
// needs no bigger buffer.
constexpr int kBlockFrames = engine::AudioMixer::kSampleRate / 10;
}  // namespace

FrameDriver::FrameDriver(BackEnd& backEnd)
    : backEnd_(backEnd), engine_(std::make_unique<engine::Engine>()) {
    block_.resize(static_cast<size_t>(kBlockFrames) * engine::AudioMixer::kChannels);
}

FrameDriver::~FrameDriver() {
    shutdown();
}

void FrameDriver::init(const SceneBuilder& build) {
    // Fingers press buttons, drag sliders and scroll lists in every back end alike.
    engine::UiEvents::install(*engine_);
    if (build) build(*engine_);
    engine_->startScene();
}

void FrameDriver::event(const InputEvent& e) {
    if (!engine_) return;
    switch (e.kind) {
        case InputEvent::Kind::Resize:
            // The size only: the insets are the back end's to report.
            if (e.size.x > 0 && e.size.y > 0) {
                engine_->screen().width = e.size.x;
                engine_->screen().height = e.size.y;
            }
            break;
        case InputEvent::Kind::Quit:
            engine_->Quit();
            break;
        default:
            pointers_.handle(e);
            break;
    }
}

// One frame, in full. Everything it causes carries its number, from the input to the picture.
void FrameDriver::frame(double seconds) {
    if (!engine_) return;
    if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
    engine_->beginFrame();         // open: all below is this frame's and carries its number
    readInput();                   // the back end's own input, then the pointers as left
    deliverHostMessages(seconds);  // the host's clock moves on, then its queued answers
    pollDownloads();               // transfers moved on without waiting; pictures decoded
    tickEngine(seconds);           // Engine::tick: starts, physics, updates, calls, routines
    mixSound(seconds);             // the frame's share of sound, to the device or the file
    draw();                        // the picture, and what looks at it
}

double FrameDriver::clockFrame(double measured, int rate, bool first) {
    double period = 1.0 / (rate > 0 ? rate : 60);
    if (first || !std::isfinite(measured) || measured <= 0.0) return period;
    return std::min(measured, kLongestClockFrame);
}

void FrameDriver::readInput() {
    backEnd_.applyInput(*this);
    pointers_.apply(engine_->input());
}

// The one place where the phone's time passes: before the answers, so that a countdown that
// ends in this frame is answered in it.
void FrameDriver::deliverHostMessages(double seconds) {
    if (engine::JavaBridge* java = engine_->java()) java->advance(seconds);
    if (engine::HostBridge* host = engine_->host()) {
        host->advance(seconds);
        host->deliverInbound(*engine_);
    }
}

void FrameDriver::pollDownloads() {
    engine_->downloads().poll();
}

void FrameDriver::tickEngine(double seconds) {
    engine_->tick(static_cast<float>(seconds));
}

void FrameDriver::mixSound(double seconds) {
    // The sound follows the sum of the frame times, not each frame's rounding: 1/144 s is
    // 333.33 sample frames, and rounding per frame would drift by a third of a sample a frame.
    elapsed_ += seconds;
    const int64_t due =
        std::llround(elapsed_ * static_cast<double>(engine::AudioMixer::kSampleRate));
    while (soundFrames_ < due) {
        int n = static_cast<int>(std::min<int64_t>(due - soundFrames_, kBlockFrames));
        engine_->audio().mix(block_.data(), n);
        backEnd_.playSound(block_.data(), n, soundQueueLimit(seconds));
        soundFrames_ += n;
    }
}

void FrameDriver::draw() {
    backEnd_.draw(*engine_);
}

int64_t FrameDriver::nextFrame() const {
    return engine_ ? engine_->nextFrame() : 0;
}

bool FrameDriver::quitRequested() const {
    return !engine_ || engine_->quitRequested();
}

std::vector<std::string> FrameDriver::shutdown() {
    std::vector<std::string> unsaved;
    if (!engine_) return unsaved;
    engine_->tearDown();
    engine::Prefs& prefs = engine_->prefs();
    if (!prefs.saved()) {
        unsaved = prefs.faults();
        if (unsaved.empty()) unsaved.push_back("Prefs: changes were left unsaved");
    }
    engine_.reset();
    return unsaved;
}

}  // namespace platform
