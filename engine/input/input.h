#pragma once
#include <glm/vec2.hpp>
#include <vector>

namespace engine {

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};  // pixels, origin bottom left
};

// Pointer state of the current frame, filled by the platform before the frame runs. As on a
// phone, a single touch is also reported as the mouse (position and primary button).
struct Input {
    std::vector<Touch> touches;
    glm::vec2 mousePosition{0.0f};
    bool mouseHeld = false;  // primary button (or a touch) is down this frame
    bool mouseDownThisFrame = false;
    bool mouseUpThisFrame = false;  // released in this frame
    // Whether the mouse's position belongs to the scene. In the scene's view of the input
    // (Engine::sceneInput) it is false while the interface holds the mouse (a panel under it),
    // and the position then means nothing to the toys; what the platform delivers is always true.
    bool mouseInScene = true;

    int touchCount() const { return static_cast<int>(touches.size()); }
    const Touch& touch(int i) const { return touches[static_cast<size_t>(i)]; }
};

}  // namespace engine
