#include "engine/input/pointer_events.h"

namespace engine {
// Placeholder until the 2D colliders land.
void PointerEvents::process() {}
}  // namespace engine
