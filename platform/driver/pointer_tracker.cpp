/*
 * Folds pointer events into state that lasts one frame and copies that state into the engine's
 * input. Any number of events may pass through handle between frames; apply then writes the
 * snapshot and clears the marks for what went down or up. A release that follows its press before
 * a snapshot was written is parked as a flag, and nextFrame carries it out once the press has been
 * shown.
 */
#include "platform/driver/pointer_tracker.h"

#include <algorithm>

namespace platform {

// Takes the lowest number no finger in the list holds: with 0 and 2 in use the answer is 1.
int PointerTracker::freeId() const {
    for (int id = 0;; ++id) {
        bool used = false;
        for (const Finger& f : fingers_)
            used = used || f.id == id;
        if (!used) return id;
    }
}

void PointerTracker::handle(const InputEvent& e) {
    using K = InputEvent::Kind;
    switch (e.kind) {
        case K::MouseMove:
            mousePosition_ = e.position;
            break;
        case K::MouseDown:
            mousePosition_ = e.position;
            mouseDownAt_ = e.position;
            mouseButton_ = true;
            mouseDown_ = true;
            // A new press cancels a parked release, so down, up, down before one frame leaves the
            // button held.
            mouseUpDeferred_ = false;
            break;
        case K::MouseUp:
            mousePosition_ = e.position;
            if (mouseDown_) {
                mouseUpDeferred_ = true;  // pressed this frame: release in the next
            } else if (mouseButton_) {
                mouseButton_ = false;
                mouseUp_ = true;
            }
            break;
        case K::FingerDown: {
            for (Finger& f : fingers_)
                if (f.source == e.finger) {
                    f.position = e.position;  // a repeated down: a move
                    // The finger came back before its lift was carried out, so it stays down under
                    // the same id.
                    f.liftPending = false;
                    return;
                }
            if (fingers_.empty()) touchDown_ = true;
            fingers_.push_back({e.finger, freeId(), e.position, e.position, true, false});
            break;
        }
        case K::FingerMove:
            for (Finger& f : fingers_)
                if (f.source == e.finger) f.position = e.position;
            break;
        case K::FingerUp:
            for (size_t i = 0; i < fingers_.size(); ++i) {
                Finger& f = fingers_[i];
                if (f.source != e.finger) continue;
                f.position = e.position;
                if (f.downThisFrame) {
                    f.liftPending = true;
                } else {
                    // Read the position before the erase, which leaves the reference f dangling.
                    lastTouch_ = f.position;
                    fingers_.erase(fingers_.begin() + static_cast<long>(i));
                    if (fingers_.empty()) touchUp_ = true;
                }
                break;
            }
            break;
        case K::LetGo: {
            // Work on a copy, since each FingerUp handled below may erase from fingers_.
            const std::vector<Finger> down = fingers_;
            for (const Finger& f : down)
                handle(InputEvent::fingerEvent(K::FingerUp, f.source, f.position));
            if (mouseButton_ && !mouseUpDeferred_)
                handle(InputEvent::mouseEvent(K::MouseUp, mousePosition_));
            break;
        }
        case K::Resize:
        case K::Quit:
            break;  // the driver's, not the pointer's
    }
}

void PointerTracker::apply(engine::Input& in) {
    // Write first: nextFrame resets the marks that write reports.
    write(in);
    nextFrame();
}

void PointerTracker::write(engine::Input& in) const {
    in.touches.clear();
    for (const Finger& f : fingers_)
        in.touches.push_back({f.id, f.position, f.downThisFrame, f.downAt});
    if (!in.touches.empty()) {
        // As on a phone, the first finger is also the mouse.
        in.mousePosition = in.touches.front().position;
        in.mouseHeld = true;
        in.mouseDownThisFrame = touchDown_;
        in.mouseUpThisFrame = false;
        return;
    }
    // The frame a last finger lifts, the mouse reports where it was.
    in.mousePosition = touchUp_ && !mouseButton_ ? lastTouch_ : mousePosition_;
    in.mouseHeld = mouseButton_;
    in.mouseDownThisFrame = mouseDown_;
    in.mouseLanded = mouseDown_;
    in.mouseLandedAt = mouseDownAt_;
    in.mouseUpThisFrame = mouseUp_ || touchUp_;
}

void PointerTracker::nextFrame() {
    // Finishes parked lifts. A tap made before frame 5 is held in frame 5; its finger goes here,
    // and touchUp_ makes frame 6 report the release.
    size_t before = fingers_.size();
    for (const Finger& f : fingers_)
        if (f.liftPending) lastTouch_ = f.position;
    std::erase_if(fingers_, [](const Finger& f) { return f.liftPending; });
    touchUp_ = before > 0 && fingers_.empty();
    touchDown_ = false;
    for (Finger& f : fingers_)
        f.downThisFrame = false;
    mouseDown_ = false;
    mouseUp_ = false;
    // This comes after mouseUp_ is cleared, or the parked release would be wiped before a frame
    // saw it.
    if (mouseUpDeferred_) {
        mouseUpDeferred_ = false;
        mouseButton_ = false;
        mouseUp_ = true;
    }
}

}  // namespace platform
