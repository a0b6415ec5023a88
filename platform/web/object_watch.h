#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

namespace engine {
class Engine;
}

namespace platform {

// Objects of the scene the page follows (its own keys placed over a panel, shown while the
// panel is open): for each, whether it is there, whether it is active, and its screen
// rectangle. After each frame poll() tells which have changed since they were last told, so
// the page hears of a change in the frame it happens and costs nothing while nothing changes.
// The page's scripts are outside input: the number of watches and a path's length are
// bounded.
class ObjectWatch {
  public:
    static constexpr int kMaxWatches = 16;
    static constexpr size_t kMaxPath = 256;

    struct State {
        bool found = false;    // an object at the path
        bool active = false;   // active in the scene (itself and every parent)
        glm::vec4 rect{0.0f};  // an interface object's screen rectangle (x, y, w, h), else 0
        // The same to the page: a rectangle that moved by less than a quarter pixel has not.
        bool same(const State& o) const;
    };
    struct Change {
        int id;
        State state;
    };

    // A watch of the object at `path` (names joined by '/', as a script's click names it); its
    // first poll reports it whatever its state. -1 when refused (too long a path, an empty one,
    // or too many watches).
    int add(const std::string& path);
    void remove(int id);
    std::vector<Change> poll(engine::Engine& e);
    static State stateOf(engine::Engine& e, const std::string& path);

  private:
    struct Watch {
        int id = 0;
        std::string path;
        uint64_t object = 0;  // the object last found at the path
        bool told = false;
        State last;
    };
    State look(engine::Engine& e, Watch& w) const;
    std::vector<Watch> watches_;
    int next_ = 1;
};

}  // namespace platform
