#pragma once
#include <glm/vec2.hpp>
#include <vector>

namespace engine {

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};  // pixels, origin bottom left
    // A finger that went down in this frame and may have moved since: where it landed. A
    // quick flick's first stretch, from the landing to the frame's position, is part of it.
    bool landed = false;
    glm::vec2 landedAt{0.0f};
};

// Pointer state of the current frame, filled by the platform before the frame runs. As on a
// phone, a single touch is also reported as the mouse (position and primary button).
struct Input {
    std::vector<Touch> touches;
    glm::vec2 mousePosition{0.0f};
    bool mouseHeld = false;  // primary button (or a touch) is down this frame
    bool mouseDownThisFrame = false;
    // As for a touch: the button went down in this frame at mouseLandedAt, and the mouse may
    // have moved since. Platforms that do not know leave it false.
    bool mouseLanded = false;
    glm::vec2 mouseLandedAt{0.0f};
    bool mouseUpThisFrame = false;  // released in this frame
    // Whether the mouse's position belongs to the scene. In the scene's view of the input
    // (Engine::sceneInput) it is false while the interface holds the mouse (a panel under it),
    // and the position then means nothing to the toys; what the platform delivers is always true.
    bool mouseInScene = true;

    int touchCount() const { return static_cast<int>(touches.size()); }
    const Touch& touch(int i) const { return touches[static_cast<size_t>(i)]; }
};

}  // namespace engine
