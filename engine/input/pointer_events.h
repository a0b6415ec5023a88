#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/physics2d/physics2d.h"

namespace engine {

class Engine;
class Collider2D;
class Camera;

// Turns the pointers of the scene (the mouse or any finger, as Engine::sceneInput leaves them
// after the interface took its own) into OnPointerEnter and OnPointerDown events on the 2D
// colliders under them, once per frame before the behaviours' updates.
//
// - A pointer is a fingertip, a disc of fingertipRadius() pixels, and a held one follows its
//   path: the segment from where it was in the last frame to where it is now, swept by that
//   disc. A flick that crosses eight cells in one frame enters all eight, in the order crossed,
//   and a sweep along the seam between two rows enters the cells on both sides.
// - At each point of the fingertip only the topmost collider counts (see Physics2D::topmost):
//   overlapping soap bubbles are reached one at a time, the one the player sees in front.
// - Enter: a collider comes under the fingertip that was not under it at the end of the last
//   frame (no press needed; a finger that lands on a collider enters it). A hovering mouse is
//   tested where it is, without a path. Down: a new press this frame (a new finger, or the
//   mouse button going down), after the Enters, to the one collider under the fingertip's
//   centre (or, if none is, the nearest under its disc).
// - Events go to every enabled component of the collider's object, at once, so a collider that
//   an Enter handler disables gets no Down, and a later pointer in the same frame no longer
//   finds it.
// - Fingers are the pointers while any touch is down; the mouse then only mirrors the first
//   touch, so it is tracked silently and not counted twice. When the last finger lifts, the
//   mouse takes over where it was and does not enter the collider it was already over.
class PointerEvents {
  public:
    explicit PointerEvents(Engine& engine) : engine_(engine) { hits_.reserve(64); }
    void process();
    Physics2D& physics2d() { return physics2d_; }

    // The fingertip's radius in screen pixels: 3.5% of the screen's shorter side (38 px on a
    // 1080 x 1920 phone, about 2.5 mm), unless set.
    float fingertipRadius() const;
    void setFingertipRadius(float pixels) { radius_ = pixels; }
    // Whether the Enter being delivered comes from a held pointer (a finger, a pressed mouse)
    // rather than a hovering mouse.
    bool deliveringHeldEnter() const { return heldEnter_; }

  private:
    static constexpr int kMouseId = -0x7fffffff;
    static constexpr std::size_t kMaxPointers = 16;  // fingers beyond that are ignored
    static constexpr std::size_t kMaxOver = 12;      // colliders under one fingertip kept
    struct Slot {
        int id = 0;
        // Component ids of the colliders under the fingertip at the end of the last frame.
        std::array<uint64_t, kMaxOver> over{};
        std::size_t overCount = 0;
        glm::vec2 last{0.0f};  // where it was at the end of the last frame
        bool held = false;     // it was held at the end of the last frame
        bool seen = false;
    };
    struct Hit {
        uint64_t id;
        Collider2D* collider;
        float along;  // where on the path it was first touched, pixels from the start
    };

    Slot* slotFor(int id, bool& isNew);
    Slot* findSlot(int id);
    void handle(Slot& slot, const glm::vec2& screen, bool pressed, bool held, bool isNew,
                const glm::vec2* landedAt);
    void touchAt(const glm::vec2& screen, float along);
    Collider2D* topmostAt(const glm::vec2& screen);
    Collider2D* pressTarget(const glm::vec2& screen);
    void deliver(Collider2D& collider, bool down);
    void clearOver(Slot& slot) { slot.overCount = 0; }

    Engine& engine_;
    Physics2D physics2d_;
    std::array<Slot, kMaxPointers> slots_{};
    std::size_t slotCount_ = 0;
    Camera* camera_ = nullptr;  // this frame's main camera, looked up on first need
    bool cameraLooked_ = false;
    float radius_ = 0.0f;    // 0: from the screen
    std::vector<Hit> hits_;  // the current pointer's colliders this frame, kept storage
    bool heldEnter_ = false;
};

}  // namespace engine
