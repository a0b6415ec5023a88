/*
 * Turns one SDL event into at most one pointer event for the frame driver, keeping no state
 * between calls. Mouse positions come in window points and finger positions as fractions of the
 * window, so each has its own conversion to the same bottom-left pixel space.
 */
#include "platform/desktop/sdl_input.h"

namespace platform {

std::optional<InputEvent> translateSdlEvent(const SDL_Event& e, glm::ivec2 window,
                                            glm::ivec2 drawable) {
    using K = InputEvent::Kind;
    // In a 540x960 window with a 1080x1920 drawable, the point (100, 200) becomes (200, 1520). A
    // zero window side gives a scale of 1 instead of a division by zero.
    auto fromWindow = [&](int x, int y) {
        // Points to pixels (high-DPI), and the origin from the top left to the bottom left.
        float sx =
            window.x > 0 ? static_cast<float>(drawable.x) / static_cast<float>(window.x) : 1.0f;
        float sy =
            window.y > 0 ? static_cast<float>(drawable.y) / static_cast<float>(window.y) : 1.0f;
        return glm::vec2(static_cast<float>(x) * sx,
                         static_cast<float>(drawable.y) - static_cast<float>(y) * sy);
    };
    // Needs no window size: (0.5, 0.25) on a 1080x1920 drawable becomes (540, 1440).
    auto fromNormalised = [&](float x, float y) {
        return glm::vec2(x * static_cast<float>(drawable.x),
                         (1.0f - y) * static_cast<float>(drawable.y));
    };
    // Multiplying by an odd constant keeps different devices apart, so the same finger number on
    // two devices gives two ids. Down, move and up share this formula, so a finger keeps its id
    // throughout.
    auto finger = [&](K kind) {
        // A finger is named by its device and its number on that device.
        uint64_t id = static_cast<uint64_t>(e.tfinger.touchId) * 0x9E3779B97F4A7C15ull ^
                      static_cast<uint64_t>(e.tfinger.fingerId);
        return InputEvent::fingerEvent(kind, static_cast<int64_t>(id),
                                       fromNormalised(e.tfinger.x, e.tfinger.y));
    };
    switch (e.type) {
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            return InputEvent::mouseEvent(K::MouseMove, fromWindow(e.motion.x, e.motion.y));
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            return InputEvent::mouseEvent(e.type == SDL_MOUSEBUTTONDOWN ? K::MouseDown : K::MouseUp,
                                          fromWindow(e.button.x, e.button.y));
        case SDL_FINGERDOWN:
            return finger(K::FingerDown);
        case SDL_FINGERMOTION:
            return finger(K::FingerMove);
        case SDL_FINGERUP:
            return finger(K::FingerUp);
        case SDL_WINDOWEVENT:
            // Another window took the focus: no finger or button stays down for ever.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                return InputEvent{K::LetGo, 0, {}, {}};
            break;
        default:
            break;
    }
    // Reached by each `break` above, so ignored events end here.
    return std::nullopt;
}

}  // namespace platform
