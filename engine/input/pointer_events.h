#pragma once

namespace engine {

class Engine;

// Turns the pointer (the mouse or any finger) into OnPointerEnter and OnPointerDown events on
// the 2D colliders under it, once per frame before the behaviours' updates.
class PointerEvents {
  public:
    explicit PointerEvents(Engine& engine) : engine_(engine) {}
    void process();

  private:
    Engine& engine_;
};

}  // namespace engine
