/*
 * Keeps the fingers and the mouse button as the events leave them and turns that state into the
 * engine's input once a frame. Events come in through handle in any number; apply then writes the
 * state out and afterwards clears what holds for one frame only. Fingers sit in a list in landing
 * order, and a map from the back end's id leads to each list node. The map stores list iterators,
 * so a finger must stay in the list, and unmoved in memory, for as long as its map entry exists.
 */
#include "platform/driver/pointer_tracker.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>

namespace platform {

// The heap holds only ids below nextId_, so its top, when there is one, is the smallest free id.
// With 0, 1 and 2 down and 1 lifted, the next finger gets 1 and the one after it 3.
int PointerTracker::takeFreeId() {
    if (freeIds_.empty()) return nextId_++;
    std::pop_heap(freeIds_.begin(), freeIds_.end(), std::greater<>());
    const int id = freeIds_.back();
    freeIds_.pop_back();
    return id;
}

// Both containers lose the finger together, and the map goes first because its key is read from
// the list node. The two spare stores grow and shrink in step, so checking the size of one is
// enough.
void PointerTracker::remove(Fingers::iterator f) {
    freeIds_.push_back(f->id);
    std::push_heap(freeIds_.begin(), freeIds_.end(), std::greater<>());
    if (spareSources_.size() < kSpares) {
        spareSources_.push_back(bySource_.extract(f->source));
        spareFingers_.splice(spareFingers_.end(), fingers_, f);
    } else {
        bySource_.erase(f->source);
        fingers_.erase(f);
    }
    if (fingers_.empty()) {
        // Every id is free again: numbering starts over at 0.
        freeIds_.clear();
        nextId_ = 0;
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
            // A press after a release in the same frame cancels the waiting release: down, up,
            // down leaves the button held.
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
            if (auto it = bySource_.find(e.finger); it != bySource_.end()) {
                it->second->position = e.position;  // a repeated down: a move
                // The finger is down again before its lift was carried out, so it stays the same
                // touch with the same id and landing point.
                it->second->liftPending = false;
                return;
            }
            // Only a finger that lands on an empty screen presses the mouse; a second one must not
            // look like a new click.
            if (fingers_.empty()) touchDown_ = true;
            const Finger down{e.finger, takeFreeId(), e.position, e.position, true, false};
            if (spareFingers_.empty()) {
                fingers_.push_back(down);
            } else {
                spareFingers_.front() = down;
                fingers_.splice(fingers_.end(), spareFingers_, spareFingers_.begin());
            }
            const auto added = std::prev(fingers_.end());
            if (spareSources_.empty()) {
                bySource_.emplace(e.finger, added);
            } else {
                BySource::node_type node = std::move(spareSources_.back());
                spareSources_.pop_back();
                // A node taken out of the map may have its key changed, so it can serve another
                // finger.
                node.key() = e.finger;
                node.mapped() = added;
                bySource_.insert(std::move(node));
            }
            break;
        }
        case K::FingerMove:
            if (auto it = bySource_.find(e.finger); it != bySource_.end())
                it->second->position = e.position;
            break;
        case K::FingerUp: {
            auto it = bySource_.find(e.finger);
            if (it == bySource_.end()) break;
            Finger& f = *it->second;
            f.position = e.position;
            // A finger that landed in this frame stays listed so that write still shows it;
            // nextFrame removes it afterwards.
            if (f.downThisFrame) {
                f.liftPending = true;
            } else {
                lastTouch_ = f.position;
                remove(it->second);
                if (fingers_.empty()) touchUp_ = true;
            }
            break;
        }
        case K::LetGo: {
            // Copied first, because each FingerUp may take its finger out of the list being
            // walked.
            std::vector<std::pair<int64_t, glm::vec2>> down;
            down.reserve(fingers_.size());
            for (const Finger& f : fingers_)
                down.emplace_back(f.source, f.position);
            for (const auto& [source, position] : down)
                handle(InputEvent::fingerEvent(K::FingerUp, source, position));
            if (mouseButton_ && !mouseUpDeferred_)
                handle(InputEvent::mouseEvent(K::MouseUp, mousePosition_));
            break;
        }
        case K::Resize:
        case K::Quit:
            break;  // the driver's, not the pointer's
    }
}

// Writing comes first: nextFrame clears the one-frame flags, and the engine would miss them.
void PointerTracker::apply(engine::Input& in) {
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
    size_t before = fingers_.size();
    for (auto it = fingers_.begin(); it != fingers_.end();) {
        // Taken before the removal, which moves the node to the spare list or frees it.
        auto next = std::next(it);
        if (it->liftPending) {
            lastTouch_ = it->position;
            remove(it);
        }
        it = next;
    }
    // Set here only for lifts held back above. A tap that begins and ends in frame 5 is a touch in
    // frame 5 and a mouse release in frame 6.
    touchUp_ = before > 0 && fingers_.empty();
    touchDown_ = false;
    for (Finger& f : fingers_)
        f.downThisFrame = false;
    mouseDown_ = false;
    mouseUp_ = false;
    // Must follow the clearing of mouseUp_, or the deferred release would be wiped before any
    // frame saw it.
    if (mouseUpDeferred_) {
        mouseUpDeferred_ = false;
        mouseButton_ = false;
        mouseUp_ = true;
    }
}

}  // namespace platform
