#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/trace.h"
#include "engine/core/worker.h"
#include "engine/input/input.h"
#include "engine/resources/resources.h"
#include "engine/scene/methods.h"
#include "engine/scene/routine.h"
#include "engine/scene/scene_object.h"
#include "engine/time/time.h"

namespace engine {

class AudioMixer;
class PhysicsWorld;
class Prefs;
class HostBridge;
class JavaBridge;
class Camera;
class PointerEvents;
class Downloads;
class UiEvents;

struct Screen {
    enum class Orientation { Portrait, Landscape, AutoRotation };
    // The edges of the screen that the interface keeps clear of, in pixels: a notch, rounded
    // corners, the system's bars, as the back end reports them (none on the desktop and
    // headless).
    struct Insets {
        float left = 0.0f, bottom = 0.0f, right = 0.0f, top = 0.0f;
    };
    int width = 1080;
    int height = 1920;
    Orientation orientation = Orientation::Portrait;
    Insets insets;

    Screen() = default;
    Screen(int w, int h) : width(w), height(h) {}

    // The rectangle inside the insets, pixels from the bottom left: x, y, width, height (never
    // negative, however large the insets).
    struct Rect {
        float x, y, w, h;
    };
    Rect safeRect() const {
        auto clampPos = [](float v) { return v > 0.0f ? v : 0.0f; };
        float l = clampPos(insets.left), b = clampPos(insets.bottom);
        float w = clampPos(static_cast<float>(width) - l - clampPos(insets.right));
        float h = clampPos(static_cast<float>(height) - b - clampPos(insets.top));
        return {l, b, w, h};
    }
    // Wider than tall inside the insets: the interface takes its landscape arrangement.
    bool landscape() const {
        Rect r = safeRect();
        return r.w > r.h;
    }
};

// The engine: the scene tree, the frame loop and the services behaviours reach (time, input,
// log, random, audio, physics, preferences, the host). One per running game; tests make many.
class Engine {
  public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- services
    Time& time() { return time_; }
    // The pointers as the platform delivers them; the interface reads these.
    Input& input() { return input_; }
    // The pointers left for the scene's toys this frame: the delivered ones less those the
    // interface holds (a press that landed on a panel, a pointer over one, every pointer while a
    // modal panel is on screen; see UiEvents). Without an interface it is the delivered input.
    // A pointer the interface takes in the middle of a press is lifted, as the toys see it.
    const Input& sceneInput() const { return sceneInput_; }
    Input& sceneInputForInterface() { return sceneInput_; }
    Log& log() { return log_; }
    void log(std::string_view line) { log_.write(line); }
    Random& random() { return random_; }
    Screen& screen() { return screen_; }
    AudioMixer& audio() { return *audio_; }
    PhysicsWorld& physics() { return *physics_; }
    PointerEvents& pointers() { return *pointers_; }
    Resources& resources() { return resources_; }
    // Picture downloads, moved on once per frame before the behaviours' updates.
    Downloads& downloads() { return *downloads_; }
    // The interface's pointer handling (buttons, sliders, scroll views); none until a platform
    // or test installs it (UiEvents::install), so that bare engines keep their input raw.
    UiEvents* interfaceEvents() const { return ui_.get(); }
    void setInterfaceEvents(std::unique_ptr<UiEvents> ui);
    Prefs& prefs();
    // The scene torn down (OnDisable, OnDestroy) and the preferences' last changes written,
    // their faults logged; the engine's services still live. Destruction does it when it has
    // not been done.
    void tearDown();
    void setPrefs(std::unique_ptr<Prefs> prefs);
    HostBridge* host() const { return host_; }
    void setHost(HostBridge* host) { host_ = host; }  // not owned
    // The bridge to the phone's Java side (engine/java/java_bridge.h), or null.
    JavaBridge* java() const { return java_; }
    void setJava(JavaBridge* java) { java_ = java; }  // not owned
    TraceSink& trace() { return trace_ ? *trace_ : nullTrace_; }
    // Whether anyone listens: lets callers skip building trace texts (paths allocate).
    bool tracing() const { return trace_ != nullptr; }
    void setTrace(TraceSink* sink) { trace_ = sink; }  // not owned
    // The first active, enabled camera tagged "MainCamera".
    Camera* mainCamera();
    // Background work that a frame must not wait for (see worker.h).
    Worker& worker() { return worker_; }
    bool quitRequested() const { return quit_; }
    void Quit() { quit_ = true; }

    // ---- objects
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    // A copy of `original` (its subtree, components and settings) as the last child of
    // `parent` (nullptr: a root), keeping the original's local placement. References inside
    // the original point into the copy. The copy is awoken before this returns.
    SceneObject& Instantiate(const SceneObject& original, SceneObject* parent);
    SceneObject& Instantiate(const SceneObject& original, const glm::vec3& worldPosition,
                             const glm::quat& worldRotation, SceneObject* parent);
    // Destruction happens at the end of the frame (or after `delaySeconds` of scaled time).
    void Destroy(SceneObject& object, float delaySeconds = 0.0f);
    void Destroy(Component& component);
    // Whether Destroy(component) was called and the component waits for the end of the frame.
    bool destroyQueued(const Component& component) const;
    void DontDestroyOnLoad(SceneObject& object);

    // Builds a scene: objects made inside `build` are awoken together when it returns, so that
    // their settings are in place before Awake. Non-persistent objects of the previous scene
    // are destroyed first. Asked for inside a frame, or inside a call the engine is making
    // (a host message, an Awake), the load waits until the end of that frame or call: the old
    // scene holds the caller, and destroying it at once would free the code that asked. The
    // latest request wins; `build` is copied and must not point into the old scene.
    void LoadScene(const std::function<void(Engine&)>& build);
    bool sceneLoadPending() const { return pendingLoad_.has_value(); }

    // First active object with this name (roots in order, depth-first).
    SceneObject* Find(std::string_view name);
    // Object by path of names from a root, "Canvas/Panel/Button"; inactive objects count.
    SceneObject* FindPath(std::string_view path);
    const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }
    SceneObject* objectById(uint64_t id) const;
    Component* componentById(uint64_t id) const;

    // Calls `method` on every component of the first active object named `objectName` that
    // has it. Unknown objects or methods, and arguments the method cannot take, are logged and
    // ignored; what the log echoes of a name or an argument (they come from the host) is cut
    // to kEchoedBytes. Returns whether a method ran.
    static constexpr size_t kEchoedBytes = 200;
    bool SendMessage(std::string_view objectName, std::string_view method,
                     std::string_view arg = {});
    bool SendMessage(SceneObject& object, std::string_view method, std::string_view arg = {});

    // ---- frame
    // Start-up: the before-first-frame calls (Start) of everything woken so far, outside any
    // frame. The frame driver runs it once after building the scene, so that frame 0 finds
    // every object started (a click at frame 0 reaches a button bound in Start).
    void startScene();
    // One frame of `seconds` (unscaled). The order, in full:
    void tick(float seconds);
    // The one frame counter: the number of the frame being run, from its input to its drawing
    // (0 the first, and during start-up). beginFrame() opens the next frame: the driver calls
    // it before the frame's input, and tick() does when nobody did. From then until its tick
    // ends, whatever the frame's input starts (a routine, a delayed call, a delayed destroy)
    // is scheduled in this frame, as if a tap had started it: its first wait ends in the next
    // frame, and this frame's time does not count towards its delay.
    int64_t frame() const { return frame_; }
    // The number the next frame will have: frame(), or frame() + 1 once it has run its tick.
    int64_t nextFrame() const { return frameTicked_ ? frame_ + 1 : frame_; }
    void beginFrame();
    // Inside tick(): destruction and scene loads wait for the frame's end.
    bool inFrame() const { return inFrame_; }
    // Between beginFrame() and the end of the frame's tick.
    bool frameOpen() const { return frameOpen_; }
    // The frame a delay asked for now belongs to: the open frame, whose time has passed
    // already and does not count towards the delay; -1 between frames.
    int64_t schedulingFrame() const { return frameOpen_ ? frame_ : -1; }

    // Internal, for Component.
    void invoke(Component& c, std::string_view method, float seconds);
    void cancelInvokes(const Component& c);
    void startRoutine(Component& c, Routine r);
    void stopRoutines(const Component& c);
    void componentEnabledChanged(Component& c, bool enabled);
    void objectActivationChanged(SceneObject& root, bool nowActive);
    void componentAttached(SceneObject& o, Component& c);
    uint64_t nextId() { return ++lastId_; }
    void registerObject(SceneObject& o) {
        objects_[o.id()] = &o;
        structureChanged();
    }
    // Changes whenever an object or component is added or removed or an object moves in the
    // tree (not on activation): a renderer keeps its draw lists until it changes. Unique across
    // engines, so that a list made for one engine is never taken for another's.
    uint64_t structureVersion() const { return structureVersion_; }
    void structureChanged();

  private:
    friend class SceneObject;
    struct DelayedCall {
        uint64_t component;
        const MethodTable::Method* method;
        float secondsLeft;
        int64_t scheduledInFrame;  // frame whose time does not count (-1: between frames)
    };
    struct RoutineEntry {
        uint64_t component;
        uint64_t object;
        Routine routine;
        // Frame in which its current wait began (-1: between frames). A routine that
        // suspended during a frame (its input or its updates) is first resumed in the next
        // frame, as a delay.
        int64_t waitingSince = -1;
    };
    struct DelayedDestroy {
        uint64_t object;
        float secondsLeft;
        int64_t scheduledInFrame;
    };

    void awakeAndEnable(SceneObject& o);
    void activateSubtree(SceneObject& root);
    void deactivateSubtree(SceneObject& root);
    void runPendingStarts();
    void updateBehaviours();
    void advanceDelayedCalls();
    void resumeRoutines();
    void applyQueuedChanges();
    void loadNow(const std::function<void(Engine&)>& build);
    void loadPendingScene();
    void destroyQueued();
    void destroyNow(SceneObject& o);
    void forgetComponent(Component& c);
    std::unique_ptr<SceneObject> cloneTree(const SceneObject& src, SceneObject* parent,
                                           CloneMap& map);
    void finishConstruction(SceneObject& root);
    bool resumeRoutine(RoutineEntry& e);
    SceneObject* findActive(SceneObject& o, std::string_view name);

    Time time_;
    Input input_;
    Input sceneInput_;
    class Log log_;
    Random random_;
    Screen screen_;
    std::unique_ptr<AudioMixer> audio_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<PointerEvents> pointers_;
    std::unique_ptr<Downloads> downloads_;
    std::unique_ptr<Prefs> prefs_;
    Resources resources_;
    HostBridge* host_ = nullptr;
    JavaBridge* java_ = nullptr;
    TraceSink* trace_ = nullptr;
    TraceSink nullTrace_;
    std::unique_ptr<UiEvents> ui_;
    bool quit_ = false;
    int64_t frame_ = 0;
    bool frameTicked_ = false;  // frame_ has run its tick: the next beginFrame moves on
    bool frameOpen_ = false;    // from beginFrame to the end of the frame's tick

    // Lifecycle and message calls made outside a frame (scene loads, activation, host
    // messages). A Destroy made inside one waits until the outermost call has returned:
    // destroying at once would free the caller (a singleton's duplicate in its own Awake).
    class DispatchScope {
      public:
        explicit DispatchScope(Engine& e) : e_(e) { ++e_.dispatching_; }
        ~DispatchScope();
        DispatchScope(const DispatchScope&) = delete;
        DispatchScope& operator=(const DispatchScope&) = delete;

      private:
        Engine& e_;
    };
    int dispatching_ = 0;

    uint64_t lastId_ = 0;
    int loading_ = 0;
    bool inFrame_ = false;
    std::vector<std::unique_ptr<SceneObject>> roots_;  // owns
    std::unordered_map<uint64_t, SceneObject*> objects_;
    std::unordered_map<uint64_t, Component*> components_;
    uint64_t structureVersion_ = 0;
    std::vector<Component*> updateList_;  // creation order; null slots compacted at frame end
    bool updateListHoles_ = false;
    std::vector<Component*> pendingStarts_;
    // Ids of the subtrees being shown or hidden, nested activations stacked (see
    // activateSubtree).
    std::vector<uint64_t> subtreeIds_;
    std::vector<SceneObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<DelayedCall> delayedCalls_;
    std::vector<RoutineEntry> routines_;
    std::vector<RoutineEntry> newRoutines_;
    // Routines inside resume(), innermost last (a routine may start one that runs at once).
    struct RunningRoutine {
        uint64_t component;
        Routine::Handle handle;
    };
    std::vector<RunningRoutine> runningRoutines_;
    bool resumingRoutines_ = false;
    std::optional<std::function<void(Engine&)>> pendingLoad_;
    bool loadingPending_ = false;
    // Last: stopped and joined first, so no task runs on while the engine goes away.
    Worker worker_;
};

}  // namespace engine
