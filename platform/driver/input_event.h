#pragma once
#include <cstdint>

#include <glm/ext/vector_int2.hpp>
#include <glm/vec2.hpp>

namespace platform {

// What a back end tells the frame driver between frames, in the engine's terms: positions in
// drawable pixels with the origin at the bottom left, whatever the window system uses.
struct InputEvent {
    enum class Kind {
        FingerDown,  // a finger touches (a repeated down of the same finger is a move)
        FingerMove,
        FingerUp,
        MouseMove,
        MouseDown,  // the primary button
        MouseUp,
        // The window or page lost the pointers (the focus went elsewhere, the system took the
        // touches): every finger lifts and the button is released where each one last was.
        LetGo,
        Resize,  // the drawable's new size in `size`
        Quit,    // the player closes the game
    };
    Kind kind = Kind::MouseMove;
    // The back end's own name for the finger (SDL's finger id, a browser's touch identifier,
    // a script's finger number); the engine numbers fingers itself.
    int64_t finger = 0;
    glm::vec2 position{0.0f};
    glm::ivec2 size{0};

    static InputEvent fingerEvent(Kind k, int64_t id, glm::vec2 p) { return {k, id, p, {}}; }
    static InputEvent mouseEvent(Kind k, glm::vec2 p) { return {k, 0, p, {}}; }
};

}  // namespace platform
