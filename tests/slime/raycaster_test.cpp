// The slime's touch input: fingers and mouse through ray casts into presses, the squish
// sound's states as the trace records them, the menu, the volume slider.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/trace.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "game/subsystem_links.h"
#include "shell/game_state.h"
#include "slime/raycaster.h"
#include "slime_rig.h"

namespace {

using slimetest::kDt;

// The audio and volume events of the trace, as "frame source action" lines.
struct AudioLog : engine::TraceSink {
    // Must be set before the sink is handed to the engine, since each audio line reads the current
    // frame number through it.
    engine::Engine* engine = nullptr;
    std::vector<std::string> lines;
    std::vector<std::string> volumes;
    void audio(std::string_view path, bool play, std::string_view) override {
        // Keeps the last part of the object path, so "SlimeInput/Loop" becomes "Loop". For a path
        // without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
        std::string name(path.substr(path.rfind('/') + 1));
        lines.push_back(std::to_string(engine->frame()) + " " + name + (play ? " play" : " stop"));
    }
    void volume(std::string_view path, float v) override {
        volumes.push_back(std::string(path.substr(path.rfind('/') + 1)) + " " +
                          engine::formatFloat(v));
    }
};

engine::AudioClipRef clip(const std::string& name, float seconds) {
    auto c = std::make_shared<engine::AudioClip>();
    c->name = name;
    // The length is what counts, and the samples are one constant value: 48000 of them for the
    // one-second loop, 14400 for the 0.3 s release.
    c->samples.assign(static_cast<size_t>(seconds * 48000.0f), 0.1f);
    return c;
}

// A round slime (a sphere collider that matches its mesh) at the origin, the main camera at
// (0, 0, -15) looking along +z, and the input with two sourced clips and a slider.
class InputScene {
  public:
    engine::Engine engine;
    AudioLog log;
    // Filled in while the scene loads. These are plain pointers to what the scene created, and
    // this class never deletes them; a test that destroys a component must not use its pointer
    // afterwards.
    slime::Jellyfier* jelly = nullptr;
    slime::Raycaster* input = nullptr;
    engine::AudioSource *loop = nullptr, *release = nullptr;
    engine::Slider* slider = nullptr;
    engine::SphereCollider* collider = nullptr;

    explicit InputScene(bool withCamera = true) {
        log.engine = &engine;
        // Attached before the scene is loaded, so no event from the first frame on is missed.
        engine.setTrace(&log);
        engine.LoadScene([&](engine::Engine& e) {
            if (withCamera) {
                auto& cam = e.CreateObject("Main Camera");
                cam.setTag("MainCamera");
                cam.transform().setLocalPosition({0.0f, 0.0f, -15.0f});
                cam.AddComponent<engine::Camera>()->fieldOfView = 60.0f;
            }
            // The slime first: its update runs before the input's, so a frame's presses wait
            // for the next frame's update and can be counted after the tick.
            auto& s = e.CreateObject("Slime");
            game::SlimeMeshShape round;
            // Equal radius and depth and no flattening make the mesh a ball of radius 2.5, the
            // same as the collider below. A ray's hit point therefore lies on the visible surface,
            // near vertices that a press can reach.
            round.radius = round.depth = 2.5f;
            round.bottomFlattening = 1.0f;
            round.segments = 48;
            round.rings = 24;
            s.AddComponent<engine::MeshFilter>()->sharedMesh = game::makeSlimeMesh(round);
            collider = s.AddComponent<engine::SphereCollider>();
            collider->radius = 2.5f;
            jelly = s.AddComponent<slime::Jellyfier>();

            auto& in = e.CreateObject("SlimeInput");
            input = in.AddComponent<slime::Raycaster>();
            // The six values all differ from one another, so a test that compares the resulting
            // velocities notices two arguments passed in the wrong order.
            input->pressure = 7.0f;
            input->targetElevation = 0.11f;
            input->followFactor = 0.3f;
            input->maxFollow = 0.2f;
            input->aoe = 1.5f;
            input->sum = 0.7f;
            loop = e.CreateObject("Loop", &in).AddComponent<engine::AudioSource>();
            // The two sources get different volumes, so the slider test can tell that each keeps
            // its own until the slider moves.
            loop->loop = true;
            loop->clip = clip("loop", 1.0f);
            loop->setVolume(0.8f);
            release = e.CreateObject("Release", &in).AddComponent<engine::AudioSource>();
            release->clip = clip("release", 0.3f);
            release->setVolume(0.6f);
            // The order matters: the looping source comes first and the release sound second.
            input->loopReleaseSounds = {loop, release};
            // Created outside the input's object, so it is still there after the input has been
            // destroyed.
            slider = e.CreateObject("Slider").AddComponent<engine::Slider>();
            input->slimeSoundSlider = slider;
        });
    }

    // One frame with these fingers held (id, x, y) and the mouse as given.
    void frame(std::vector<engine::Touch> touches, bool mouseHeld = false,
               glm::vec2 mouse = {0, 0}) {
        engine::Input& in = engine.input();
        in.touches = std::move(touches);
        // Any finger also counts as the mouse button held, and a single finger moves the mouse
        // position with it. The input therefore sees both at once and must not press twice for one
        // finger.
        in.mouseHeld = mouseHeld || !in.touches.empty();
        in.mousePosition = in.touches.size() == 1 ? in.touches[0].position : mouse;
        // Input is filled in before the tick, so the update of this same frame sees it. The events
        // it causes carry this frame's number, starting from 0.
        engine.tick(kDt);
    }
    bool raysHit() {
        // A scene without a main camera gives false and casts no ray.
        engine::Camera* cam = engine.mainCamera();
        return cam && engine.physics().Raycast(cam->ScreenPointToRay({540, 960, 0})).has_value();
    }
};

const glm::vec2 kOn{540, 960};  // the slime's centre on a 1080x1920 screen
const glm::vec2 kOnLeft{420, 1000};
const glm::vec2 kOff{100, 1800};  // empty space above the slime

class RaycasterTest : public ::testing::Test {
  protected:
    // The slime reads the shell's game state through the game's links, as in the game.
    void SetUp() override { game::linkSubsystems(); }
    // The game state is a global, so a test that ended in the menu would otherwise pass that state
    // on to the next one.
    void TearDown() override { shell::gameState = shell::GameState::GAME; }
};

// ---------------------------------------------------------------- no ray hit needed

TEST_F(RaycasterTest, SetsSixtyFramesASecondBeforeTheFirstFrame) {
    InputScene s;
    // Loading the scene alone leaves the rate at -1; it is set in the course of the first tick.
    EXPECT_EQ(s.engine.time().targetFrameRate, -1);
    s.frame({});
    EXPECT_EQ(s.engine.time().targetFrameRate, 60);
}

TEST_F(RaycasterTest, SliderSetsBothSourcesAndTheirSceneVolumesHoldUntilItMoves) {
    InputScene s;
    // One frame lets the input start up and hook itself to the slider, which by itself must not
    // touch the volumes set in the scene.
    s.frame({});
    EXPECT_FLOAT_EQ(s.loop->volume(), 0.8f);
    EXPECT_FLOAT_EQ(s.release->volume(), 0.6f);
    // No frame runs between moving the slider and the checks, so the change has to reach both
    // sources at once.
    s.slider->setValue(0.25f);
    EXPECT_FLOAT_EQ(s.loop->volume(), 0.25f);
    EXPECT_FLOAT_EQ(s.release->volume(), 0.25f);
    // One entry per source: neither the scene's own volumes nor the start-up frame may have left
    // one.
    EXPECT_EQ(s.log.volumes, (std::vector<std::string>{"Loop 0.25", "Release 0.25"}));
    // A slider that outlives the input: moving it does nothing.
    s.engine.Destroy(*s.input);
    s.slider->setValue(0.9f);
    EXPECT_FLOAT_EQ(s.loop->volume(), 0.25f);
}

TEST_F(RaycasterTest, WithoutACameraPressesNothing) {
    InputScene s(false);
    // The finger is held and then lifted, so the release path is run without a camera as well.
    for (int i = 0; i < 3; ++i)
        s.frame({{1, kOn}});
    s.frame({});
    EXPECT_FALSE(s.input->isPlayingSound());
    EXPECT_TRUE(s.log.lines.empty());
    EXPECT_EQ(s.jelly->body().pendingPresses(), 0);
}

// ---------------------------------------------------------------- with ray hits

class RaycasterHitTest : public RaycasterTest {
  protected:
    void SetUp() override {
        RaycasterTest::SetUp();
        // A throwaway scene tries one ray first. A failed ASSERT in SetUp keeps the test body from
        // running, so a broken ray cast is reported once per test as what it is, and not as a
        // string of odd sound or press failures.
        InputScene probe;
        ASSERT_TRUE(probe.raysHit()) << "a ray at the slime hits nothing: every case below "
                                        "presses through ray casts";
    }
};

// The same input and game state repeated for a number of frames. A script is a list of these
// played one after another in one scene.
struct Step {
    std::vector<engine::Touch> touches;
    int frames = 1;
    shell::GameState state = shell::GameState::GAME;
    bool mouse = false;
    glm::vec2 mousePoint{0, 0};
};

TEST_F(RaycasterHitTest, SquishSoundFollowsTheFingers) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> expected;  // audio events, "frame source action"
        bool releaseClip = true;
    };
    using engine::Touch;
    const auto MENU = shell::GameState::MENU;
    // Event frames are the sums of the step lengths before them. In the slide-off case the finger
    // is on the slime for frames 0 to 2 and off it for 3 to 12, so the stop comes at 3 + 10 = 13.
    // In the case that returns from the menu, frames 0 and 1 are play, 2 and 3 menu, 4 and 5 play,
    // and the lift is at 6.
    const Case cases[] = {
        {"tap outside and release", {{{{1, kOff}}, 5}, {{}, 3}}, {}},
        {"press and release",
         {{{{1, kOn}}, 4}, {{}, 2}},
         {"0 Loop play", "4 Loop stop", "4 Release play"}},
        {"slide off and hold keeps the loop",
         {{{{1, kOn}}, 3}, {{{1, kOff}}, 10}, {{}, 2}},
         {"0 Loop play", "13 Loop stop", "13 Release play"}},
        {"two fingers start the loop once",
         {{{{1, kOn}, {2, kOnLeft}}, 5}, {{}, 1}},
         {"0 Loop play", "5 Loop stop", "5 Release play"}},
        {"second finger lifted first",
         {{{{1, kOn}, {2, kOnLeft}}, 3}, {{{1, kOn}}, 4}, {{}, 1}},
         {"0 Loop play", "7 Loop stop", "7 Release play"}},
        {"first finger lifted first, the other off the slime",
         {{{{1, kOn}, {2, kOff}}, 3}, {{{2, kOff}}, 4}, {{}, 1}},
         {"0 Loop play", "7 Loop stop", "7 Release play"}},
        {"menu stops the loop with no release sound",
         {{{{1, kOn}}, 3}, {{{1, kOn}}, 3, MENU}, {{}, 2, MENU}, {{}, 2}},
         {"0 Loop play", "3 Loop stop"}},
        {"back from the menu with the finger down starts it again",
         {{{{1, kOn}}, 2}, {{{1, kOn}}, 2, MENU}, {{{1, kOn}}, 2}, {{}, 1}},
         {"0 Loop play", "2 Loop stop", "4 Loop play", "6 Loop stop", "6 Release play"}},
        {"mouse button",
         {{{}, 3, shell::GameState::GAME, true, kOn}, {{}, 1}},
         {"0 Loop play", "3 Loop stop", "3 Release play"}},
        {"no release clip", {{{{1, kOn}}, 2}, {{}, 1}}, {"0 Loop play", "2 Loop stop"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputScene s;
        // Cleared before the first frame. The loop still has to stop when the finger lifts, with
        // no play event for the empty source.
        if (!c.releaseClip) s.release->clip = nullptr;
        for (const Step& st : c.steps)
            for (int i = 0; i < st.frames; ++i) {
                // Set before the tick, because the update reads it during that frame.
                shell::gameState = st.state;
                s.frame(st.touches, st.mouse, st.mousePoint);
            }
        // Put back after each script so that the next case does not begin in the state the last
        // step left.
        shell::gameState = shell::GameState::GAME;
        EXPECT_EQ(s.log.lines, c.expected);
        EXPECT_FALSE(s.input->isPlayingSound());
    }
}

TEST_F(RaycasterHitTest, EveryFingerOnTheSlimePressesEveryFrame) {
    struct Case {
        const char* name;
        std::vector<engine::Touch> touches;
        bool mouse;
        glm::vec2 mousePoint;
        int presses;
    };
    const Case cases[] = {
        {"one finger", {{1, kOn}}, false, {}, 1},
        {"two fingers", {{1, kOn}, {2, kOnLeft}}, false, {}, 2},
        {"three, one off the slime", {{1, kOn}, {2, kOff}, {3, kOnLeft}}, false, {}, 2},
        {"finger off the slime", {{1, kOff}}, false, {}, 0},
        {"mouse", {}, true, kOnLeft, 1},
        {"nothing held", {}, false, kOn, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputScene s;
        // The count must be the same on each of the three frames. The slime's update uses up the
        // previous frame's presses before the input adds new ones, so a growing number would mean
        // that they pile up.
        for (int f = 0; f < 3; ++f) {
            s.frame(c.touches, c.mouse, c.mousePoint);
            EXPECT_EQ(s.jelly->body().pendingPresses(), c.presses);
        }
        shell::gameState = shell::GameState::MENU;
        // The slime still updates in the menu and takes the presses of the frame before, while the
        // input adds none, which leaves 0.
        s.frame(c.touches, c.mouse, c.mousePoint);
        shell::gameState = shell::GameState::GAME;
        EXPECT_EQ(s.jelly->body().pendingPresses(), 0) << "no presses while the menu is open";
    }
}

TEST_F(RaycasterHitTest, PressesAtTheHitPointWithItsSixParameters) {
    InputScene s;
    s.frame({});
    engine::Camera* cam = s.engine.mainCamera();
    // The same ray the input will cast for this finger, worked out beforehand to get the exact
    // point of the press.
    auto hit = s.engine.physics().Raycast(cam->ScreenPointToRay({kOnLeft.x, kOnLeft.y, 0}));
    ASSERT_TRUE(hit);
    // The press parameters below are only meaningful if the first thing hit is the slime itself.
    ASSERT_EQ(hit->collider, s.collider);
    // The finger lands on this frame, so it has no earlier point to drag from, and the expected
    // velocity holds the press alone.
    s.frame({{1, kOnLeft}});
    // Still the rest shape, although a frame has run: the press was queued after the slime's
    // update and has moved nothing yet.
    const engine::Mesh& rest = *s.jelly->ownMesh();
    int checked = 0;
    // Every 97th vertex is enough to cover points near to and far from the finger, and the count
    // at the end makes sure that the loop had something to check.
    for (int i = 0; i < rest.vertexCount(); i += 97) {
        slime::JellyVertex expect(i, rest.vertices[size_t(i)], rest.vertices[size_t(i)],
                                  glm::vec3(0.0f));
        expect.ApplyPressureToVertex(s.jelly->transform(), hit->point, 7.0f, 0.11f, 0.3f, 0.2f,
                                     1.5f, 0.7f, kDt);
        glm::vec3 got = s.jelly->vertex(i).currentVelocity;
        // The allowance grows with the speed: 1e-5 for a vertex that hardly moves, 1.1e-4 for one
        // at 10 units a second.
        EXPECT_NEAR(glm::distance(got, expect.currentVelocity), 0.0f,
                    1e-5f * (1.0f + glm::length(got)))
            << i;
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

TEST_F(RaycasterHitTest, IgnoresHitsOnObjectsWithoutAJellyfier) {
    InputScene s;
    // A wall in front of the slime catches the ray first.
    engine::SceneObject& wall = s.engine.CreateObject("Wall");
    // At z = -6 it stands between the camera at -15 and the slime, whose front reaches -2.5, and
    // at 20 by 20 it covers the whole blob.
    wall.transform().setLocalPosition({0.0f, 0.0f, -6.0f});
    wall.AddComponent<engine::BoxCollider>()->size = {20.0f, 20.0f, 0.2f};
    for (int i = 0; i < 3; ++i)
        s.frame({{1, kOn}});
    // Gives the slime one more update, so a press wrongly queued on the last held frame would have
    // moved the mesh by now.
    s.frame({});
    EXPECT_TRUE(s.log.lines.empty());
    EXPECT_EQ(s.jelly->body().maxDisplacement(), 0.0f);
}

}  // namespace

namespace {

TEST_F(RaycasterHitTest, AFingerDownBeforeTheSlimeWasShownNeverPressesIt) {
    struct Case {
        const char* name;
        bool mouse;
    };
    for (const Case& c : {Case{"a finger", false}, Case{"the mouse", true}}) {
        SCOPED_TRACE(c.name);
        InputScene s;
        engine::SceneObject& input = s.input->object();
        // Just the input is switched off. The slime stays active, so its pending presses can be
        // read throughout.
        input.SetActive(false);
        // Down on another toy, then the slime is shown with it still down.
        const std::vector<engine::Touch> held =
            c.mouse ? std::vector<engine::Touch>{} : std::vector<engine::Touch>{{1, kOn}};
        s.frame(held, c.mouse, kOn);
        // From here on the finger is seen as already held and never as landing, which is what must
        // keep it from pressing.
        input.SetActive(true);
        for (int f = 0; f < 3; ++f) {
            s.frame(held, c.mouse, kOn);
            EXPECT_EQ(s.jelly->body().pendingPresses(), 0);
        }
        // Left out for the mouse, which is a single pointer and cannot have a second one land
        // beside it.
        if (!c.mouse) {
            // A second finger that lands on the slime presses; the first still does not.
            s.frame({{1, kOn}, {2, kOnLeft}});
            EXPECT_EQ(s.jelly->body().pendingPresses(), 1);
        }
        // Lifted and put down again, it is the slime's.
        s.frame({});
        s.frame(held, c.mouse, kOn);
        EXPECT_EQ(s.jelly->body().pendingPresses(), 1);
        EXPECT_TRUE(s.input->isPlayingSound());
    }
}

TEST_F(RaycasterHitTest, ADraggingFingerPullsTheSlimeItsWay) {
    // The same second frame at kOn: once from a finger that came from kOnLeft, once from one
    // that just landed there.
    InputScene dragged, landed;
    dragged.frame({{1, kOnLeft}});
    landed.frame({{1, kOnLeft}});
    dragged.frame({{1, kOn}});
    landed.frame({});
    // A new id after an empty frame, so that this finger has no history and brings no velocity
    // with it.
    landed.frame({{2, kOn}});
    engine::Camera* cam = dragged.engine.mainCamera();
    auto from = dragged.engine.physics().Raycast(cam->ScreenPointToRay({kOnLeft.x, kOnLeft.y, 0}));
    auto to = dragged.engine.physics().Raycast(cam->ScreenPointToRay({kOn.x, kOn.y, 0}));
    ASSERT_TRUE(from && to);
    // The direction in the world between the two hit points, which follows the round surface and
    // so has a depth part as well.
    const glm::vec3 way = glm::normalize(to->point - from->point);
    float along = 0.0f;
    // Projects each vertex's extra velocity on that direction. What the two presses have in common
    // largely cancels, and vertices pushed against the drag count as negative.
    for (int i = 0; i < dragged.jelly->vertexCount(); ++i)
        along += glm::dot(
            dragged.jelly->vertex(i).currentVelocity - landed.jelly->vertex(i).currentVelocity,
            way);
    // An average over the whole mesh, so the result does not hang on one vertex and does not grow
    // with the vertex count.
    EXPECT_GT(along / static_cast<float>(dragged.jelly->vertexCount()), 0.05f);
}

}  // namespace
