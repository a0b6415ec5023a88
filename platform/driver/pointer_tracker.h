#pragma once
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/input.h"
#include "platform/driver/input_event.h"

namespace platform {

// Turns pointer events, as they arrive between frames, into the engine's per-frame input.
// Every back end feeds it the same way (the window's mouse and fingers, the browser's touches,
// the runner's script), so a touch means the same everywhere.
// - Fingers become touches in the order they went down, each with the smallest free id
//   (0, 1, ...), as a phone numbers them. Each event costs the same however many fingers are
//   down (a hostile or broken source may report thousands).
// - A single finger is also the mouse (position, held, pressed and released this frame).
// - The mouse works as one finger when no finger is down.
// - A press and release inside one frame still shows as held for that frame and released in
//   the next, so that no tap is lost between frames.
class PointerTracker {
  public:
    PointerTracker() = default;

    void handle(const InputEvent& e);
    // Writes the state the events so far leave for this frame, then starts gathering the next.
    void apply(engine::Input& in);

  private:
    struct Finger {
        int64_t source;  // the back end's id
        int id;          // the engine's
        glm::vec2 position;
        glm::vec2 downAt;  // where it went down
        bool downThisFrame;
        bool liftPending;
    };
    using Fingers = std::list<Finger>;
    int takeFreeId();
    void remove(Fingers::iterator f);
    void write(engine::Input& in) const;
    void nextFrame();

    using BySource = std::unordered_map<int64_t, Fingers::iterator>;
    Fingers fingers_;  // in the order they went down
    BySource bySource_;
    // The lists' and the map's nodes of lifted fingers, kept for the next ones down, so that a
    // tap allocates nothing once as many fingers have been down at once (up to kSpares).
    static constexpr size_t kSpares = 16;
    Fingers spareFingers_;
    std::vector<BySource::node_type> spareSources_;
    std::vector<int> freeIds_;  // ids below nextId_ given back, a min-heap
    int nextId_ = 0;
    glm::vec2 mousePosition_{0.0f};
    glm::vec2 mouseDownAt_{0.0f};
    bool mouseButton_ = false;
    bool mouseDown_ = false;
    bool mouseUp_ = false;
    bool mouseUpDeferred_ = false;
    bool touchDown_ = false;     // the first finger went down this frame
    bool touchUp_ = false;       // the last finger went up this frame
    glm::vec2 lastTouch_{0.0f};  // where the last finger went up
};

}  // namespace platform
