// A small world for the toys' tests: the game's camera, a scripted pointer as the platform
// reports it, and sound sources whose plays can be counted.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/audio/audio_source.h"
#include "engine/render/camera.h"
#include "engine/scene/engine.h"

namespace toytest {

// Fingers in the order they went down, the mouse, and a single touch also reported as the
// mouse (the headless runner's rules).
struct Pointer {
    std::vector<engine::Touch> touches;
    glm::vec2 mouse{-1000.0f};
    bool mouseHeld = false;
    bool had = false;

    void touch(glm::vec2 p, int id = 0) {
        for (auto& t : touches)
            if (t.fingerId == id) {
                t.position = p;
                return;
            }
        touches.push_back({id, p});
    }
    void lift(int id = 0) {
        std::erase_if(touches, [&](const engine::Touch& t) { return t.fingerId == id; });
    }
    void apply(engine::Input& in) {
        in.touches = touches;
        bool held = mouseHeld || !touches.empty();
        in.mousePosition = mouseHeld || touches.empty() ? mouse : touches.front().position;
        in.mouseDownThisFrame = held && !had;
        in.mouseUpThisFrame = !held && had;
        in.mouseHeld = held;
        had = held;
    }
};

class ParticleTrace : public engine::TraceSink {
  public:
    std::vector<std::string> events;  // "path:play", "path:stop"
    void particles(std::string_view path, bool play) override {
        events.push_back(std::string(path) + (play ? ":play" : ":stop"));
    }
};

struct ToyWorld {
    engine::Engine e;
    engine::Camera* cam = nullptr;
    Pointer pointer;
    ParticleTrace trace;

    ToyWorld() { e.setTrace(&trace); }
    ~ToyWorld() { e.setTrace(nullptr); }

    // Loads a scene of the game's camera and what `build` adds.
    void load(const std::function<void(engine::Engine&)>& build) {
        e.LoadScene([&](engine::Engine& en) {
            engine::SceneObject& c = en.CreateObject("Main Camera");
            c.setTag("MainCamera");
            c.transform().setLocalPosition({0.0f, 0.0f, -15.0f});
            cam = c.AddComponent<engine::Camera>();
            cam->fieldOfView = 60.0f;
            build(en);
        });
    }

    void frame(float dt = 1.0f / 60.0f) {
        pointer.apply(e.input());
        e.tick(dt);
    }
    void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i)
            frame(dt);
    }
    glm::vec2 px(glm::vec3 world) const { return glm::vec2(cam->WorldToScreenPoint(world)); }

    // Half a second of silence: a source with a clip plays until it is stopped here.
    static engine::AudioClipRef clip() {
        auto c = std::make_shared<engine::AudioClip>();
        c->name = "test";
        c->samples.assign(24000, 0.0f);
        return c;
    }
    std::vector<engine::Ref<engine::AudioSource>> sources(const std::string& name, int n,
                                                          engine::SceneObject* parent = nullptr) {
        engine::SceneObject& holder = e.CreateObject(name, parent);
        std::vector<engine::Ref<engine::AudioSource>> out;
        for (int i = 0; i < n; ++i) {
            auto* s = e.CreateObject(name + std::to_string(i), &holder)
                          .AddComponent<engine::AudioSource>();
            s->clip = clip();
            out.push_back(s);
        }
        return out;
    }
};

// How many of `sources` are playing; stops them, so that the next count sees only new plays.
inline int takePlays(const std::vector<engine::Ref<engine::AudioSource>>& sources) {
    int n = 0;
    for (engine::AudioSource* s : sources)
        if (s->isPlaying()) {
            ++n;
            s->Stop();
        }
    return n;
}

}  // namespace toytest
