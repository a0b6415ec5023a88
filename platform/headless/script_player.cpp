#include "platform/headless/script_player.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>

#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "platform/driver/frame_driver.h"
#include "platform/headless/trace_writer.h"
#include "platform/host/headless_host.h"

namespace platform {

namespace {

using Verb = ScriptCommand::Verb;

std::string at(const ScriptCommand& c) {
    return "runner: line " + std::to_string(c.line) + ": ";
}

void writeFile(const std::string& path, const std::string& content, engine::Engine& e) {
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out) {
        std::fprintf(stderr, "slimetoys: cannot write %s\n", path.c_str());
        e.log("runner: cannot write " + path);
    }
}

}  // namespace

ScriptPlayer::ScriptPlayer(std::vector<ScriptCommand> script, int fps,
                           std::optional<int64_t> frames, HeadlessHost* host, TextCollector texts)
    : script_(std::move(script)),
      period_(1.0 / std::max(fps, 1)),
      host_(host),
      texts_(std::move(texts)) {
    std::stable_sort(
        script_.begin(), script_.end(),
        [](const ScriptCommand& a, const ScriptCommand& b) { return a.frame < b.frame; });
    // Without a count the run ends after the last line's frame; a last frame at the end of
    // the number range must not overflow the count.
    int64_t last = script_.empty() ? -1 : script_.back().frame;
    frames_ = frames.value_or(last == std::numeric_limits<int64_t>::max() ? last : last + 1);
}

bool ScriptPlayer::finished() const {
    return quit_ || frame_ >= frames_;
}

double ScriptPlayer::frameSeconds(const FrameDriver& driver) {
    frame_ = driver.nextFrame();
    first_ = next_;
    while (next_ < script_.size() && script_[next_].frame == frame_)
        ++next_;
    double seconds = period_;
    for (size_t i = first_; i < next_; ++i)
        if (script_[i].verb == Verb::Stall) seconds = script_[i].seconds;
    return seconds;
}

void ScriptPlayer::applyInput(FrameDriver& driver) {
    engine::Engine& e = driver.engine();
    for (size_t i = first_; i < next_; ++i) {
        const ScriptCommand& c = script_[i];
        switch (c.verb) {
            case Verb::Touch:
            case Verb::Lift:
            case Verb::Mouse:
                pointer(c, driver);
                break;
            case Verb::Click:
                click(e, c);
                break;
            case Verb::Send:
                send(e, c);
                break;
            case Verb::CollectTexts:
                collectTexts(e, c);
                break;
            case Verb::Host:
                if (host_)
                    host_->post(c.text, c.arg);
                else
                    e.log(at(c) + "no host to send " + c.text);
                break;
            default:
                break;
        }
    }
}

void ScriptPlayer::afterDraw(engine::Engine& e, const ScreenshotFn& screenshot) {
    // What the frame drew, and the tree as it stands after it.
    for (size_t i = first_; i < next_; ++i) {
        const ScriptCommand& c = script_[i];
        if (c.verb == Verb::Dump) writeFile(c.text, dumpScene(e), e);
        if (c.verb == Verb::Quit) quit_ = true;
        if (c.verb != Verb::Screenshot) continue;
        std::string error = "no renderer in this build";
        if (screenshot && screenshot(e, c.text, error)) continue;
        std::fprintf(stderr, "slimetoys: screenshot %s: %s\n", c.text.c_str(), error.c_str());
        e.log("runner: screenshot " + c.text + ": " + error);
    }
}

void ScriptPlayer::endFrame(const FrameDriver& driver) {
    first_ = next_;
    frame_ = driver.nextFrame();
    quit_ = quit_ || driver.quitRequested();
}

// The first line of a run starts the tool's output afresh; each collects the subtree at its
// path. A path that names no object is a log line.
void ScriptPlayer::collectTexts(engine::Engine& e, const ScriptCommand& c) {
    engine::SceneObject* root = e.FindPath(c.text);
    if (!root) {
        e.log(at(c) + "no object at " + c.text);
        return;
    }
    if (!texts_) {
        e.log(at(c) + "no text collection tool in this build");
        return;
    }
    texts_(e, *root, !textsStarted_);
    textsStarted_ = true;
}

// A script names a finger's place from a frame on, so a touch of a finger that is down is a
// move, and a lift happens where the finger was.
void ScriptPlayer::pointer(const ScriptCommand& c, FrameDriver& driver) {
    using K = InputEvent::Kind;
    switch (c.verb) {
        case Verb::Touch: {
            K kind = fingers_.count(c.id) ? K::FingerMove : K::FingerDown;
            driver.event(InputEvent::fingerEvent(kind, c.id, {c.x, c.y}));
            fingers_[c.id] = {c.x, c.y};
            break;
        }
        case Verb::Lift:
            if (auto it = fingers_.find(c.id); it != fingers_.end()) {
                driver.event(InputEvent::fingerEvent(K::FingerUp, c.id, it->second));
                fingers_.erase(it);
            }
            break;
        case Verb::Mouse: {
            K kind = c.down ? (mouseHeld_ ? K::MouseMove : K::MouseDown)
                            : (mouseHeld_ ? K::MouseUp : K::MouseMove);
            driver.event(InputEvent::mouseEvent(kind, {c.x, c.y}));
            mouseHeld_ = c.down;
            break;
        }
        default:
            break;
    }
}

void ScriptPlayer::click(engine::Engine& e, const ScriptCommand& c) {
    engine::SceneObject* o = e.FindPath(c.text);
    engine::Button* b = o ? o->GetComponent<engine::Button>() : nullptr;
    if (!b)
        e.log(at(c) + "no button at " + c.text);
    else if (!b->Click())
        e.log(at(c) + "button " + c.text + " is hidden or not interactable");
}

// As a control bound to the operation calls it: by name, through the method registry, on
// every component of the object that has it (inactive objects count, as for click).
void ScriptPlayer::send(engine::Engine& e, const ScriptCommand& c) {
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

}  // namespace platform
