#pragma once
#include <glm/vec2.hpp>

namespace engine {

class Engine;

// Whether an interface control lies under a screen point: an active, enabled Button or Slider
// with a RectTransform, under a Canvas. A toy that casts its own rays (the slime, the soap)
// asks this so that a finger on a key, or on a panel's backdrop that is a control over the
// whole screen, does not reach the toy behind it.
bool interfaceControlAt(Engine& engine, const glm::vec2& screenPoint);

}  // namespace engine
