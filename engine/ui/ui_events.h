#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace engine {

class Engine;
class Canvas;
class SceneObject;
class ScrollRect;

// Pointer handling for the interface, once per frame from engine.input(): a press and a
// release over the same Button clicks it; a press on a Slider sets and drags its value; a drag
// that starts inside a ScrollRect (past a small threshold) scrolls it and cancels the press of
// the button under the finger, as on a phone. Every finger is a pointer of its own; the mouse
// is one pointer while no finger is down (a single touch is also reported as the mouse).
//
// Targets are kept by component id, so a control destroyed between frames is simply dropped.
//
// The interface sees the pointers first and holds the ones that are its own; the scene's view
// of the input (Engine::sceneInput) is what is left, so no toy needs to ask. A pointer is the
// interface's
// - for the whole press, when the press landed on an interface object that takes pointers, or
//   while a ModalPanel was on screen (the panel took it: it stays taken until lifted);
// - for as long as it is over such an object (a finger that slides under a panel, a hovering
//   mouse over the top bar);
// - whenever a ModalPanel is on screen.
// To the scene, a finger the interface takes in the middle of a press is lifted, and one that
// comes back out from under a panel lands anew.
class UiEvents {
  public:
    explicit UiEvents(Engine& engine);

    // Makes one for `engine`, which runs it in every frame before the behaviours' updates, after
    // the physics and the 2D pointer events (Engine::tick). The engine owns it; the reference
    // stays valid until the next install or the engine's end.
    static UiEvents& install(Engine& engine);

    // Lays out the canvases, advances flung scroll views and handles this frame's pointers.
    void process();

    // The topmost interface object under a screen point that takes pointers (an Image or
    // RawImage with raycastTarget, or a Button, Slider or ScrollRect), honouring the clipping
    // of scroll views; nullptr over no interface.
    SceneObject* raycast(const glm::vec2& screenPoint);

    // Pixels a pointer must travel inside a scroll view before the press becomes a drag.
    float dragThreshold = 10.0f;

    // Whether an active ModalPanel is on screen (as of this frame's pointer handling).
    bool modalShown() const { return modal_; }

  private:
    struct Pointer {
        int id = 0;  // finger id; -1 the mouse
        glm::vec2 position{0.0f};
        glm::vec2 pressPosition{0.0f};
        uint64_t button = 0;  // component ids, 0 for none
        uint64_t slider = 0;
        uint64_t scroll = 0;
        bool dragging = false;
        bool seen = false;     // present in the current frame
        bool claimed = false;  // the interface's until lifted (pressed on it, or under a modal)
    };
    struct Current {
        int id;
        glm::vec2 position;
    };

    void press(Pointer& p);
    void move(Pointer& p);
    void release(Pointer& p);
    // What takes pointers on screen this frame, in drawing order (a later one lies on top):
    // each object with its screen rectangle and the clipping of the scroll views above it.
    struct Target {
        SceneObject* object;
        glm::vec4 rect, clip;
    };
    void collectTargets(SceneObject& o, const glm::vec4& parentRect, float scale, glm::vec4 clip);
    SceneObject* hitTargets(const glm::vec2& point) const;
    void advanceFlings(SceneObject& o, float dt);
    bool scrollHeld(uint64_t scrollId) const;
    void setSliderFrom(uint64_t sliderId, const glm::vec2& point);
    bool findModal(SceneObject& o) const;
    const Pointer* pointerById(int id) const;
    // Whether the interface holds the pointer `id` at `point` this frame.
    bool holds(int id, const glm::vec2& point);
    void writeSceneInput();

    Engine& engine_;
    std::vector<Pointer> pointers_;
    std::vector<Current> current_;
    std::vector<Canvas*> canvases_;
    // Within process(): the targets of one walk of the interface, used by every hit test of
    // the frame until something a hit may have changed (a click's listeners, a slider's, a
    // scroll view dragged) makes the next one walk again.
    std::vector<Target> targets_;
    bool inProcess_ = false;
    bool targetsCurrent_ = false;
    bool modal_ = false;
    bool sceneHeld_ = false;  // the scene saw a pointer held in the last frame
    bool resting_ = false;    // the mouse rests where a press the interface held ended
    glm::vec2 restingAt_{0.0f};
};

}  // namespace engine
