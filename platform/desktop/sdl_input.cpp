#include "platform/desktop/sdl_input.h"

#include <algorithm>

namespace platform {

int SdlInput::freeId() const {
    for (int id = 0;; ++id) {
        bool used = false;
        for (const Finger& f : fingers_)
            used = used || f.id == id;
        if (!used) return id;
    }
}

void SdlInput::beginFrame() {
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
    if (mouseUpDeferred_) {
        mouseUpDeferred_ = false;
        mouseButton_ = false;
        mouseUp_ = true;
    }
}

void SdlInput::handle(const SDL_Event& e, glm::ivec2 window, glm::ivec2 drawable) {
    auto fromWindow = [&](int x, int y) {
        // Points to pixels (high-DPI), and the origin from the top left to the bottom left.
        float sx =
            window.x > 0 ? static_cast<float>(drawable.x) / static_cast<float>(window.x) : 1.0f;
        float sy =
            window.y > 0 ? static_cast<float>(drawable.y) / static_cast<float>(window.y) : 1.0f;
        return glm::vec2(static_cast<float>(x) * sx,
                         static_cast<float>(drawable.y) - static_cast<float>(y) * sy);
    };
    auto fromNormalised = [&](float x, float y) {
        return glm::vec2(x * static_cast<float>(drawable.x),
                         (1.0f - y) * static_cast<float>(drawable.y));
    };
    switch (e.type) {
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            mousePosition_ = fromWindow(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            mousePosition_ = fromWindow(e.button.x, e.button.y);
            mouseButton_ = true;
            mouseDown_ = true;
            mouseUpDeferred_ = false;
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            mousePosition_ = fromWindow(e.button.x, e.button.y);
            if (mouseDown_) {
                mouseUpDeferred_ = true;  // pressed this frame: release in the next
            } else if (mouseButton_) {
                mouseButton_ = false;
                mouseUp_ = true;
            }
            break;
        case SDL_FINGERDOWN: {
            glm::vec2 p = fromNormalised(e.tfinger.x, e.tfinger.y);
            for (Finger& f : fingers_)
                if (f.touch == e.tfinger.touchId && f.finger == e.tfinger.fingerId) {
                    f.position = p;  // a repeated down: a move
                    return;
                }
            if (fingers_.empty()) touchDown_ = true;
            fingers_.push_back({e.tfinger.touchId, e.tfinger.fingerId, freeId(), p, true, false});
            break;
        }
        case SDL_FINGERMOTION:
            for (Finger& f : fingers_)
                if (f.touch == e.tfinger.touchId && f.finger == e.tfinger.fingerId)
                    f.position = fromNormalised(e.tfinger.x, e.tfinger.y);
            break;
        case SDL_FINGERUP:
            for (size_t i = 0; i < fingers_.size(); ++i) {
                Finger& f = fingers_[i];
                if (f.touch != e.tfinger.touchId || f.finger != e.tfinger.fingerId) continue;
                f.position = fromNormalised(e.tfinger.x, e.tfinger.y);
                if (f.downThisFrame) {
                    f.liftPending = true;
                } else {
                    lastTouch_ = f.position;
                    fingers_.erase(fingers_.begin() + static_cast<long>(i));
                    if (fingers_.empty()) touchUp_ = true;
                }
                break;
            }
            break;
        default:
            break;
    }
}

void SdlInput::apply(engine::Input& in) const {
    in.touches.clear();
    for (const Finger& f : fingers_)
        in.touches.push_back({f.id, f.position});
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
    in.mouseUpThisFrame = mouseUp_ || touchUp_;
}

}  // namespace platform
