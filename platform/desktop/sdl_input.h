#pragma once
#include <optional>

#include <SDL.h>
#include <glm/vec2.hpp>

#include "platform/driver/input_event.h"

namespace platform {

// SDL's mouse and finger events as the frame driver's pointer events: positions in drawable
// pixels with the origin at the bottom left (`window` and `drawable` are the window's size in
// points and in pixels). The mouse is the left button; SDL's mouse events made up from touches
// give nothing, so a touch never counts twice. Other events give nothing.
std::optional<InputEvent> translateSdlEvent(const SDL_Event& e, glm::ivec2 window,
                                            glm::ivec2 drawable);

}  // namespace platform
