#pragma once
#include <vector>

namespace engine {

class Engine;
class Canvas;

// The canvases that start an interface tree (active, enabled, with no canvas above them), in
// drawing order: by sortingOrder, ties in scene order. `out` is cleared and refilled, so a
// caller that keeps it allocates nothing in a steady frame.
void collectCanvases(Engine& engine, std::vector<Canvas*>& out);

// Once per frame, before pointers are handled and before drawing: row layouts, slider fills and
// handles. Idempotent.
void layoutCanvas(Canvas& canvas);

}  // namespace engine
