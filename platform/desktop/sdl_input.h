#pragma once
#include <cstdint>
#include <vector>

#include <SDL.h>
#include <glm/vec2.hpp>

#include "engine/input/input.h"

namespace platform {

// Turns SDL's mouse and finger events into the engine's per-frame pointer state.
// - Fingers become touches in the order they went down, each with the smallest free id
//   (0, 1, ...), as a phone numbers them; positions are drawable pixels, origin bottom left.
// - A single finger is also the mouse (position, held, pressed and released this frame).
// - The mouse works as one finger when no finger is down. SDL's mouse events made up from
//   touches are ignored, so a touch never counts twice.
// - A press and release inside one frame still shows as held for that frame and released in
//   the next, so that no tap is lost between frames.
class SdlInput {
  public:
    SdlInput() { fingers_.reserve(16); }

    // Call once per frame before the frame's events.
    void beginFrame();
    // `window` and `drawable` are the window's size in points and in pixels.
    void handle(const SDL_Event& e, glm::ivec2 window, glm::ivec2 drawable);
    // Writes this frame's state.
    void apply(engine::Input& in) const;

  private:
    struct Finger {
        SDL_TouchID touch;
        SDL_FingerID finger;
        int id;
        glm::vec2 position;
        bool downThisFrame;
        bool liftPending;
    };
    int freeId() const;

    std::vector<Finger> fingers_;
    glm::vec2 mousePosition_{0.0f};
    bool mouseButton_ = false;
    bool mouseDown_ = false;
    bool mouseUp_ = false;
    bool mouseUpDeferred_ = false;
    bool touchDown_ = false;     // the first finger went down this frame
    bool touchUp_ = false;       // the last finger went up this frame
    glm::vec2 lastTouch_{0.0f};  // where the last finger went up
};

}  // namespace platform
