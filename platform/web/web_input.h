#pragma once
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/input.h"

namespace platform {

// Turns the browser's touch and mouse events into the engine's per-frame pointer state, with
// the rules of the desktop window:
// - Fingers (the browser's touch identifiers) become touches in the order they went down, each
//   with the smallest free id (0, 1, ...), as a phone numbers them.
// - A single finger is also the mouse; the mouse works as one finger when no finger is down.
// - A press and release inside one frame still shows as held for that frame and released in
//   the next, so that no tap is lost between frames.
// Positions are the canvas's pixels with the origin at the bottom left (the caller converts).
class WebInput {
  public:
    WebInput() { fingers_.reserve(16); }

    // Call once per frame before the frame's events are applied.
    void beginFrame();
    void touchDown(long identifier, glm::vec2 p);
    void touchMove(long identifier, glm::vec2 p);
    void touchUp(long identifier, glm::vec2 p);  // also a cancelled touch
    void mouseMove(glm::vec2 p);
    void mouseDown(glm::vec2 p);
    void mouseUp(glm::vec2 p);
    // Lifts everything (the page lost focus or was hidden: no finger stays stuck down).
    void releaseAll();
    // Writes this frame's state.
    void apply(engine::Input& in) const;
    int fingerCount() const { return static_cast<int>(fingers_.size()); }

  private:
    struct Finger {
        long identifier;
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
    bool touchDown_ = false;
    bool touchUp_ = false;
    glm::vec2 lastTouch_{0.0f};
};

}  // namespace platform
