/*
 * Events change the finger list and mouse flags between frames, and apply copies the result into
 * the engine's input without changing it. beginFrame then clears the one-frame press and release
 * flags and carries out the releases that were put off. It must run before the next events arrive:
 * after them, it would wipe their presses before apply saw them.
 */
#include "platform/web/web_input.h"

#include <algorithm>

namespace platform {

// With ids 0 and 2 taken this returns 1. The loop ends because n fingers can block at most n ids.
int WebInput::freeId() const {
    for (int id = 0;; ++id) {
        bool used = false;
        for (const Finger& f : fingers_)
            used = used || f.id == id;
        if (!used) return id;
    }
}

void WebInput::beginFrame() {
    size_t before = fingers_.size();
    for (const Finger& f : fingers_)
        if (f.liftPending) lastTouch_ = f.position;
    std::erase_if(fingers_, [](const Finger& f) { return f.liftPending; });
    // Reports put-off lifts only. A last finger removed by touchUp left the list earlier, so
    // before is 0 and its flag is cleared here.
    touchUp_ = before > 0 && fingers_.empty();
    touchDown_ = false;
    for (Finger& f : fingers_)
        f.downThisFrame = false;
    mouseDown_ = false;
    mouseUp_ = false;
    if (mouseUpDeferred_) {
        mouseUpDeferred_ = false;
        mouseButton_ = false;
        mouseUp_ = true;
    }
}

void WebInput::touchDown(long identifier, glm::vec2 p) {
    for (Finger& f : fingers_)
        if (f.identifier == identifier) {
            f.position = p;  // a repeated start: a move
            return;
        }
    // Only the first finger down counts as a mouse press.
    if (fingers_.empty()) touchDown_ = true;
    fingers_.push_back({identifier, freeId(), p, true, false});
}

void WebInput::touchMove(long identifier, glm::vec2 p) {
    for (Finger& f : fingers_)
        if (f.identifier == identifier && !f.liftPending) f.position = p;
}

void WebInput::touchUp(long identifier, glm::vec2 p) {
    for (size_t i = 0; i < fingers_.size(); ++i) {
        Finger& f = fingers_[i];
        if (f.identifier != identifier || f.liftPending) continue;
        f.position = p;
        // A finger that went down in this frame stays listed, so apply still reports it held;
        // beginFrame removes it.
        if (f.downThisFrame) {
            f.liftPending = true;
        } else {
            lastTouch_ = f.position;
            fingers_.erase(fingers_.begin() + static_cast<long>(i));
            if (fingers_.empty()) touchUp_ = true;
        }
        return;
    }
}

void WebInput::mouseMove(glm::vec2 p) {
    mousePosition_ = p;
}

void WebInput::mouseDown(glm::vec2 p) {
    mousePosition_ = p;
    mouseButton_ = true;
    mouseDown_ = true;
    mouseUpDeferred_ = false;
}

void WebInput::mouseUp(glm::vec2 p) {
    mousePosition_ = p;
    if (mouseDown_) {
        mouseUpDeferred_ = true;  // pressed this frame: release in the next
    } else if (mouseButton_) {
        mouseButton_ = false;
        mouseUp_ = true;
    }
}

void WebInput::releaseAll() {
    std::vector<long> ids;
    for (const Finger& f : fingers_)
        ids.push_back(f.identifier);
    // touchUp may erase from fingers_, so the ids are copied first and the inner loop stops right
    // after the call.
    for (long id : ids)
        for (const Finger& f : fingers_)
            if (f.identifier == id) {
                touchUp(id, f.position);
                break;
            }
    if (mouseButton_) mouseUp(mousePosition_);
}

void WebInput::apply(engine::Input& in) const {
    in.touches.clear();
    for (const Finger& f : fingers_)
        in.touches.push_back({f.id, f.position});
    if (!in.touches.empty()) {
        in.mousePosition = in.touches.front().position;
        in.mouseHeld = true;
        in.mouseDownThisFrame = touchDown_;
        in.mouseUpThisFrame = false;
        return;
    }
    // The release is reported where the last finger lifted, unless the mouse button is held.
    in.mousePosition = touchUp_ && !mouseButton_ ? lastTouch_ : mousePosition_;
    in.mouseHeld = mouseButton_;
    in.mouseDownThisFrame = mouseDown_;
    in.mouseUpThisFrame = mouseUp_ || touchUp_;
}

}  // namespace platform
