// 2D colliders and the pointer events they receive: the shapes, entering and pressing, which
// collider of several is hit, and the hazards of handlers that change what the pointer sees.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <glm/trigonometric.hpp>

#include "engine/input/pointer_events.h"
#include "engine/physics2d/collider2d.h"
#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_events.h"
#include "engine/ui/widgets.h"

namespace {

using engine::Engine;
using engine::SceneObject;

// Writes "label:enter" and "label:down" into a shared list.
class Probe : public engine::Behaviour<Probe> {
  public:
    static constexpr const char* kTypeName = "Probe";
    std::string label;
    // Not owned, and written to without a check, so it has to be set before the first event
    // arrives. World::box points it at the world's shared list, which keeps the events of several
    // probes in one order.
    std::vector<std::string>* out = nullptr;
    std::function<void(Probe&)> onEnter;
    void OnPointerEnter() override {
        out->push_back(label + ":enter");
        // Runs after the event has been recorded, so the entry is in the list even when the hook
        // disables or destroys something.
        if (onEnter) onEnter(*this);
    }
    void OnPointerDown() override { out->push_back(label + ":down"); }
};

// The pointer as the platform reports it: fingers in the order they went down, the mouse, and
// a single touch also reported as the mouse.
struct Pointer {
    // The order matters: the first finger is the one that also stands in for the mouse.
    std::vector<engine::Touch> touches;
    glm::vec2 mouse{-1000.0f};  // off screen unless a case moves it
    bool mouseHeld = false;
    // Whether anything was held in the previous frame. The down and up flags are worked out by
    // comparing it with the present state.
    bool had = false;

    // Must run once per frame, before the tick. A finger landing gives held = true with had =
    // false, so the down flag is set; while it stays, both flags are false; when it lifts, held =
    // false with had = true sets the up flag.
    void apply(engine::Input& in) {
        in.touches = touches;
        bool held = mouseHeld || !touches.empty();
        // A mouse button that is held takes precedence over the fingers. Otherwise the first
        // finger gives the position, and with no finger left it falls back to where the mouse was
        // last put.
        in.mousePosition = mouseHeld || touches.empty() ? mouse : touches.front().position;
        in.mouseDownThisFrame = held && !had;
        in.mouseUpThisFrame = !held && had;
        in.mouseHeld = held;
        // Stored last, because the two flags above still need the previous frame's value.
        had = held;
    }
};

// An engine with one main camera, a simulated pointer and a list of received events. A test places
// boxes, sets the pointer, calls frame, and compares take with the expected text. The probes keep
// the address of events, so a World has to stay where it was made.
struct World {
    Engine e;
    engine::Camera* cam = nullptr;
    std::vector<std::string> events;
    Pointer pointer;

    World() {
        e.LoadScene([&](Engine& en) {
            SceneObject& c = en.CreateObject("Main Camera");
            c.setTag("MainCamera");
            c.transform().setLocalPosition({0.0f, 0.0f, -15.0f});
            // px converts through this camera, and tests call it before the first frame, so it has
            // to be set by the time the constructor is done.
            cam = c.AddComponent<engine::Camera>();
        });
    }
    SceneObject& box(const std::string& name, glm::vec3 at, glm::vec2 size = {1.0f, 1.0f}) {
        SceneObject& o = e.CreateObject(name);
        o.transform().setLocalPosition(at);
        o.AddComponent<engine::BoxCollider2D>()->size = size;
        auto* p = o.AddComponent<Probe>();
        p->label = name;
        // The box's name doubles as its label, so events read as "A:enter" without further setup.
        p->out = &events;
        return o;
    }
    // Turns a world position into the pixel where it appears, dropping the depth, so tests can aim
    // at objects without knowing the camera's projection.
    glm::vec2 px(glm::vec3 world) const { return glm::vec2(cam->WorldToScreenPoint(world)); }
    void frame() {
        // The input has to be in place before the tick, which is where the pointer events are
        // sent.
        pointer.apply(e.input());
        e.tick(1.0f / 60.0f);
    }
    // Joins the events since the last call with spaces and empties the list, so an event is
    // reported once. An empty string means that nothing happened.
    std::string take() {
        std::string s;
        for (auto& ev : events)
            s += (s.empty() ? "" : " ") + ev;
        events.clear();
        return s;
    }
};

// ---------------------------------------------------------------- shapes

struct ShapeCase {
    const char* what;
    bool circle;
    glm::vec3 position;
    glm::vec3 scale;
    float rotZ;  // degrees
    glm::vec2 offset;
    glm::vec2 point;
    bool inside;
};

TEST(Collider2DShape, OverlapPointFollowsPlacementScaleAndRotation) {
    // The box reaches 1 along x and 0.5 along y; a quarter turn swaps these, so (0, 0.9) is inside
    // and (0.9, 0) is not. At (5, -2) it spans x 4 to 6 and y -2.5 to -1.5. The offset circle's
    // "corner" point (3.5, 0.9) lies about 1.03 from the centre (4, 0): within the square around
    // the circle, but outside the circle.
    const ShapeCase cases[] = {
        // Box 2 x 1 at the origin.
        {"box inside near corner", false, {0, 0, 0}, {1, 1, 1}, 0, {0, 0}, {0.99f, 0.49f}, true},
        {"box edge counts", false, {0, 0, 0}, {1, 1, 1}, 0, {0, 0}, {1.0f, 0.5f}, true},
        {"box just right of edge", false, {0, 0, 0}, {1, 1, 1}, 0, {0, 0}, {1.01f, 0}, false},
        // Scale 2 x 3 and a local offset of 0.5: x spans [-1, 3], y spans [-1.5, 1.5].
        {"scaled offset box, far right",
         false,
         {0, 0, 0},
         {2, 3, 1},
         0,
         {0.5f, 0},
         {2.9f, 0},
         true},
        {"scaled offset box, past right",
         false,
         {0, 0, 0},
         {2, 3, 1},
         0,
         {0.5f, 0},
         {3.1f, 0},
         false},
        {"scaled offset box, left side",
         false,
         {0, 0, 0},
         {2, 3, 1},
         0,
         {0.5f, 0},
         {-1.1f, 0},
         false},
        {"scaled offset box, top", false, {0, 0, 0}, {2, 3, 1}, 0, {0.5f, 0}, {0, 1.4f}, true},
        // Turned a quarter about z: the long side now runs along y.
        {"turned box, along y", false, {0, 0, 0}, {1, 1, 1}, 90, {0, 0}, {0, 0.9f}, true},
        {"turned box, along x", false, {0, 0, 0}, {1, 1, 1}, 90, {0, 0}, {0.9f, 0}, false},
        {"box at its position", false, {5, -2, 3}, {1, 1, 1}, 0, {0, 0}, {5.9f, -2.4f}, true},
        {"flat box is never hit", false, {0, 0, 0}, {0, 1, 1}, 0, {0, 0}, {0, 0}, false},
        // Circle of radius 0.5: its radius follows the larger scale, it stays round.
        {"circle scaled 3 x 1, along x", true, {0, 0, 0}, {3, 1, 1}, 0, {0, 0}, {1.4f, 0}, true},
        {"circle scaled 3 x 1, along y", true, {0, 0, 0}, {3, 1, 1}, 0, {0, 0}, {0, 1.4f}, true},
        {"circle scaled 3 x 1, outside", true, {0, 0, 0}, {3, 1, 1}, 0, {0, 0}, {1.6f, 0}, false},
        // Offset (1, 0) at (2, 0) with scale 2: centre (4, 0), radius 1.
        {"circle offset, inside", true, {2, 0, 0}, {2, 2, 1}, 0, {1, 0}, {4.9f, 0}, true},
        {"circle offset, corner out", true, {2, 0, 0}, {2, 2, 1}, 0, {1, 0}, {3.5f, 0.9f}, false},
        {"circle offset, origin out", true, {2, 0, 0}, {2, 2, 1}, 0, {1, 0}, {2.5f, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        SceneObject& o = e.CreateObject("shape");
        o.transform().setLocalPosition(c.position);
        o.transform().setLocalScale(c.scale);
        o.transform().setLocalEulerDegrees({0, 0, c.rotZ});
        engine::Collider2D* col = nullptr;
        if (c.circle) {
            col = o.AddComponent<engine::CircleCollider2D>();
        } else {
            auto* b = o.AddComponent<engine::BoxCollider2D>();
            // Only the box is given a size; the circle keeps its default radius, on which the
            // expected values for the circles rest.
            b->size = {2.0f, 1.0f};
            col = b;
        }
        col->offset = c.offset;
        // The point is given at the shape's own depth, so the outcome turns on x and y alone.
        EXPECT_EQ(col->OverlapPoint({c.point, c.position.z}), c.inside);
    }
}

// ---------------------------------------------------------------- enter and down

struct Step {
    // Touch both lands a new finger and moves one that is already down; MouseDown likewise presses
    // or, with the button already held, drags.
    enum Kind { Touch, Lift, MouseAt, MouseDown, MouseUp } kind;
    // Read by Touch and Lift; the mouse steps ignore it.
    int finger;
    const char* where;  // "A", "B" or "gap"
};

TEST(PointerEvents, EnterOncePerEntryDownOncePerPress) {
    using S = Step;
    struct Case {
        const char* what;
        std::vector<Step> steps;
        // One string per step, as take returns it, with an empty one where the step must cause no
        // event.
        std::vector<std::string> expected;  // events after each step
    };
    // An enter belongs to one pointer's arrival on a collider, a down to the moment of pressing.
    // In the row with two fingers, finger 1 slides onto A while finger 0 already rests there: it
    // gets its own A:enter but no A:down, since it was pressed on B.
    const Case cases[] = {
        {"a finger landing on a collider enters it, then presses it",
         {{S::Touch, 0, "A"}, {S::Touch, 0, "A"}, {S::Lift, 0, ""}},
         {"A:enter A:down", "", ""}},
        {"sliding off and back in enters again, with no press",
         {{S::Touch, 0, "gap"}, {S::Touch, 0, "A"}, {S::Touch, 0, "gap"}, {S::Touch, 0, "A"}},
         {"", "A:enter", "", "A:enter"}},
        {"sliding from one collider straight onto the next",
         {{S::Touch, 0, "A"}, {S::Touch, 0, "B"}, {S::Touch, 0, "A"}},
         {"A:enter A:down", "B:enter", "A:enter"}},
        {"the mouse enters without a press; a press later is a down only",
         {{S::MouseAt, 0, "A"},
          {S::MouseAt, 0, "A"},
          {S::MouseDown, 0, "A"},
          {S::MouseUp, 0, "A"},
          {S::MouseDown, 0, "A"}},
         {"A:enter", "", "A:down", "", "A:down"}},
        {"a held mouse dragged across",
         {{S::MouseDown, 0, "A"}, {S::MouseDown, 0, "B"}, {S::MouseUp, 0, "B"}},
         {"A:enter A:down", "B:enter", ""}},
        {"one finger, also reported as the mouse, counts once; the mouse left behind after "
         "the lift does not enter again",
         {{S::MouseAt, 0, "A"}, {S::Touch, 0, "A"}, {S::Lift, 0, ""}, {S::MouseAt, 0, "A"}},
         {"A:enter", "A:enter A:down", "", ""}},
        {"each finger is its own pointer",
         {{S::Touch, 0, "A"}, {S::Touch, 1, "B"}, {S::Touch, 1, "A"}, {S::Lift, 0, ""}},
         {"A:enter A:down", "B:enter B:down", "A:enter", ""}},
        {"a finger that lifts and lands again presses again",
         {{S::Touch, 0, "A"}, {S::Lift, 0, ""}, {S::Touch, 0, "A"}},
         {"A:enter A:down", "", "A:enter A:down"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.box("A", {-2, 0, 0});
        // Both boxes are 1 wide, so A spans x -2.5 to -1.5 and B -1.5 to -0.5. They touch, which
        // lets a pointer go from one to the other with no gap between.
        w.box("B", {-1, 0, 0});
        auto at = [&](const char* where) {
            std::string s = where;
            // The gap is straight above A: the way there and back crosses nothing else.
            return w.px(s == "A"   ? glm::vec3(-2, 0, 0)
                        : s == "B" ? glm::vec3(-1, 0, 0)
                                   : glm::vec3(-2, 3, 0));
        };
        // Stops here on a mismatch, since the loop uses the step's index for both lists.
        ASSERT_EQ(c.steps.size(), c.expected.size());
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            auto& t = w.pointer.touches;
            switch (s.kind) {
                case S::Touch: {
                    bool found = false;
                    for (auto& f : t)
                        if (f.fingerId == s.finger) found = (f.position = at(s.where), true);
                    // New fingers go to the end, which keeps the list in landing order as Pointer
                    // expects.
                    if (!found) t.push_back({s.finger, at(s.where)});
                    break;
                }
                case S::Lift:
                    // The remaining fingers keep their order, so the next one becomes the first
                    // and takes over the mouse position.
                    std::erase_if(t, [&](auto& f) { return f.fingerId == s.finger; });
                    break;
                case S::MouseAt:
                    // Leaves the button alone: a free mouse hovers and a held one drags.
                    w.pointer.mouse = at(s.where);
                    break;
                case S::MouseDown:
                    w.pointer.mouse = at(s.where);
                    // Repeating this while held does not count as a new press, because apply sets
                    // the down flag only when nothing was held the frame before.
                    w.pointer.mouseHeld = true;
                    break;
                case S::MouseUp:
                    w.pointer.mouse = at(s.where);
                    w.pointer.mouseHeld = false;
                    break;
            }
            w.frame();
            // Read after every single frame, so an event that comes a step early or late fails at
            // the step concerned.
            EXPECT_EQ(w.take(), c.expected[i]) << "after step " << i;
        }
    }
}

// ---------------------------------------------------------------- which collider

TEST(PointerEvents, OnlyTheTopmostColliderUnderThePointerIsHit) {
    struct Layer {
        float z;
        // As -1 means that no renderer is added, the table cannot express a real negative order.
        int sortingOrder;  // -1: no SpriteRenderer
    };
    struct Case {
        const char* what;
        Layer first, second;  // created in this order
        const char* expected;
    };
    // The camera is at z = -15, so z = -1 is nearer than z = 0. The fourth row gives the nearer
    // collider no renderer and the other one order 2, which must win in spite of its greater
    // distance.
    const Case cases[] = {
        {"the nearer one, same sorting order", {0, 0}, {-1, 0}, "second"},
        {"the nearer one, made first", {-1, 0}, {0, 0}, "first"},
        {"a higher sorting order beats nearness", {0, 3}, {-1, 0}, "first"},
        {"a higher sorting order on the later one", {-1, -1}, {0, 2}, "second"},
        {"a full tie goes to the one enabled last", {0, 0}, {0, 0}, "second"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        for (auto [name, layer] : {std::pair{"first", c.first}, std::pair{"second", c.second}}) {
            SceneObject& o = w.box(name, {0, 0, layer.z}, {4, 4});
            if (layer.sortingOrder >= 0)
                o.AddComponent<engine::SpriteRenderer>()->sortingOrder = layer.sortingOrder;
        }
        // The point is well within both 4 x 4 boxes, so which one answers depends on the ranking
        // and not on the aim.
        w.pointer.touches = {{0, w.px({0.2f, 0.1f, 0})}};
        w.frame();
        EXPECT_EQ(w.take(), std::string(c.expected) + ":enter " + c.expected + ":down");
    }
}

TEST(PointerEvents, EachColliderIsTestedOnItsOwnPlane) {
    World w;
    // At z = 10 the ray through the screen point of (3, 0, 0) has travelled on to x = 5.
    w.box("far", {3, 0, 10});
    w.box("farther", {5, 0, 10});
    // The camera is 15 units from z = 0 and 25 from z = 10, so the ray through (3, 0, 0) reaches x
    // = 3 * 25 / 15 = 5 there. The box at x = 3 ends at 3.5 and is passed; it would be hit if its
    // depth were left out of account.
    w.pointer.touches = {{0, w.px({3, 0, 0})}};
    w.frame();
    EXPECT_EQ(w.take(), "farther:enter farther:down");
}

TEST(PointerEvents, NothingIsHitWithoutAnEnabledColliderOnAnActiveObject) {
    struct Case {
        const char* what;
        // Applied before the first frame, so the pointer has never been over the collider in its
        // working state.
        std::function<void(SceneObject&)> change;
    };
    const Case cases[] = {
        {"collider disabled",
         [](SceneObject& o) { o.GetComponent<engine::Collider2D>()->setEnabled(false); }},
        {"object inactive", [](SceneObject& o) { o.SetActive(false); }},
        {"collider destroyed",
         [](SceneObject& o) { o.engine().Destroy(*o.GetComponent<engine::Collider2D>()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        SceneObject& a = w.box("A", {0, 0, 0});
        c.change(a);
        w.pointer.touches = {{0, w.px({0, 0, 0})}};
        w.frame();
        EXPECT_EQ(w.take(), "");
    }
}

TEST(PointerEvents, ReenabledColliderUnderAStillPointerIsEnteredAgain) {
    World w;
    SceneObject& a = w.box("A", {0, 0, 0});
    // The finger stays in place through all three frames; only the collider changes.
    w.pointer.touches = {{0, w.px({0, 0, 0})}};
    w.frame();
    a.GetComponent<engine::Collider2D>()->setEnabled(false);
    w.frame();
    a.GetComponent<engine::Collider2D>()->setEnabled(true);
    w.frame();
    // The list is read once for three frames. The frame with the collider disabled adds nothing,
    // and coming back brings an enter without a down, because the finger did not land anew.
    EXPECT_EQ(w.take(), "A:enter A:down A:enter");
}

TEST(PointerEvents, ColliderDisabledByItsEnterGetsNoDownAndHidesFromOtherFingers) {
    World w;
    SceneObject& a = w.box("A", {0, 0, 0});
    // Lies one unit further back and is larger, so it is what a pointer finds there once A is out
    // of the way.
    w.box("under", {0, 0, 1}, {3, 3});
    a.GetComponent<Probe>()->onEnter = [](Probe& p) {
        p.object().GetComponent<engine::Collider2D>()->setEnabled(false);
    };
    // Two fingers land on it in the same frame: the second one finds the collider behind.
    glm::vec2 at = w.px({0, 0, 0});
    // The second finger is 2 pixels to the side, far less than the box's width on screen, so it
    // too would land on A if A were still enabled.
    w.pointer.touches = {{0, at}, {1, at + glm::vec2(2, 0)}};
    w.frame();
    // The first finger's press is dropped with its collider and does not pass to the one behind.
    // The second finger is tested after the change and gets both events from there.
    EXPECT_EQ(w.take(), "A:enter under:enter under:down");
}

TEST(PointerEvents, EventsReachEveryEnabledComponentOfTheObject) {
    World w;
    SceneObject& a = w.box("A", {0, 0, 0});
    auto* second = a.AddComponent<Probe>();
    second->label = "A2";
    second->out = &w.events;
    auto* off = a.AddComponent<Probe>();
    off->label = "off";
    off->out = &w.events;
    // The disabled probe has a label and a list like the others, so any event sent to it would
    // show up in the result.
    off->setEnabled(false);
    w.pointer.touches = {{0, w.px({0, 0, 0})}};
    w.frame();
    // The enter goes to the enabled components in the order they were added, and only then does
    // the down follow.
    EXPECT_EQ(w.take(), "A:enter A2:enter A:down A2:down");
}

TEST(PointerEvents, AnInterfaceButtonInFrontKeepsThePointerFromTheWorld) {
    struct Case {
        const char* what;
        bool underCanvas;
        bool active;
        const char* expected;
    };
    const Case cases[] = {
        {"active button under a canvas blocks", true, true, ""},
        {"inactive button does not", true, false, "A:enter A:down"},
        {"a button outside any canvas is not on screen", false, true, "A:enter A:down"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        // Connects the interface to this engine's pointer handling before any button is made.
        engine::UiEvents::install(w.e);
        w.box("A", {0, 0, 0});
        SceneObject& root = w.e.CreateObject("UI");
        if (c.underCanvas) root.AddComponent<engine::Canvas>();
        SceneObject& b = w.e.CreateObject("Button", &root);
        auto* rt = b.AddComponent<engine::RectTransform>();
        // The touch is aimed at the world origin, which the camera sees at the centre of the
        // screen, so the button and box A compete for the same pixel.
        rt->anchoredPosition = {0, 0};  // centred on the screen, 100 px square
        b.AddComponent<engine::Button>();
        b.SetActive(c.active);
        w.pointer.touches = {{0, w.px({0, 0, 0})}};
        w.frame();
        EXPECT_EQ(w.take(), c.expected);
    }
}

TEST(PointerEvents, NoMainCameraMeansNoEvents) {
    World w;
    w.box("A", {0, 0, 0});
    w.pointer.touches = {{0, w.px({0, 0, 0})}};
    // The camera itself stays as it was and px still works through the saved pointer; losing the
    // tag alone must be enough to stop the events.
    w.cam->object().setTag("Untagged");
    w.frame();
    EXPECT_EQ(w.take(), "");
}

TEST(PointerEvents, HandlerThatDestroysItsObjectIsSafe) {
    World w;
    SceneObject& a = w.box("A", {0, 0, 0});
    a.GetComponent<Probe>()->onEnter = [](Probe& p) { p.engine().Destroy(p.object()); };
    w.pointer.touches = {{0, w.px({0, 0, 0})}};
    w.frame();
    EXPECT_EQ(w.take(), "A:enter A:down");  // destruction waits for the end of the frame
    // The finger is still down in this second frame, over the place where the object was, and must
    // cause no further event.
    w.frame();
    EXPECT_EQ(w.e.Find("A"), nullptr);
    // The 2D world's own list has to be emptied as well, or it would keep a pointer to a collider
    // that no longer exists.
    EXPECT_TRUE(w.e.pointers().physics2d().colliders().empty());
    EXPECT_EQ(w.take(), "");
}

}  // namespace
