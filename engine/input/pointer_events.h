#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/physics2d/physics2d.h"

namespace engine {

class Engine;
class Collider2D;

// Turns the pointer (the mouse or any finger) into OnPointerEnter and OnPointerDown events on
// the 2D colliders under it, once per frame before the behaviours' updates.
//
// - Each pointer is over at most one collider: the topmost under it (see Physics2D::topmost).
//   Overlapping soap bubbles must burst one at a time, and a finger sweeping a sheet of cells
//   is over one cell at a time, so events go to the one the player sees in front.
// - Enter: the pointer is over a collider it was not over in the previous frame (no press
//   needed; a finger that lands on a collider enters it). Down: a new press this frame (a new
//   finger, or the mouse button going down) over a collider, after its Enter.
// - Events go to every enabled component of the collider's object, at once, so a collider that
//   an Enter handler disables gets no Down, and a later pointer in the same frame no longer
//   finds it.
// - A pointer over an interface control (an active Button or Slider with a RectTransform,
//   under a Canvas) reaches no collider: tapping a button above a toy is not a touch of the toy.
// - Fingers are the pointers while any touch is down; the mouse then only mirrors the first
//   touch, so it is tracked silently and not counted twice. When the last finger lifts, the
//   mouse takes over where it was and does not enter the collider it was already over.
class PointerEvents {
  public:
    explicit PointerEvents(Engine& engine) : engine_(engine) {}
    void process();
    Physics2D& physics2d() { return physics2d_; }

  private:
    static constexpr int kMouseId = -0x7fffffff;
    static constexpr std::size_t kMaxPointers = 16;  // fingers beyond that are ignored
    struct Slot {
        int id = 0;
        uint64_t over = 0;  // component id of the collider under it last frame, 0 for none
        bool seen = false;
    };

    Slot* slotFor(int id, bool& isNew);
    Slot* findSlot(int id);
    void handle(Slot& slot, const glm::vec2& screen, bool pressed, bool live);
    PointerHit2D hitAt(const glm::vec2& screen);
    bool overControl(const glm::vec2& screen) const;
    void deliver(Collider2D& collider, bool down);

    Engine& engine_;
    Physics2D physics2d_;
    std::array<Slot, kMaxPointers> slots_{};
    std::size_t slotCount_ = 0;
    class Camera* camera_ = nullptr;  // this frame's main camera, looked up on first need
    bool cameraLooked_ = false;
};

}  // namespace engine
