// The slime catalogue and its picker: buttons from the template in catalogue order, what a
// choice changes (and what it leaves alone), bad indices, the lock badges.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/trace.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "slime/raycaster.h"
#include "slime/slime_button.h"
#include "slime/slime_manager.h"
#include "slime_rig.h"

namespace {

using slimetest::kDt;

// Carries only a name, no texture. Each call makes a new object, so comparing two refs tells
// whether they are the same sprite rather than two alike.
engine::SpriteRef sprite(const std::string& name) {
    auto s = std::make_shared<engine::Sprite>();
    s->name = name;
    return s;
}

// A constant 0.1 keeps the clip from being empty. At 48000 samples a second, 24000 samples would
// last 30 frames of kDt, longer than the few frames a test holds a finger down.
engine::AudioClipRef clip(const std::string& name) {
    auto c = std::make_shared<engine::AudioClip>();
    c->name = name;
    c->samples.assign(24000, 0.1f);
    return c;
}

// Three slimes that differ in every field; the middle one has no icon.
std::vector<slime::Slime> catalogue() {
    std::vector<slime::Slime> out;
    for (int k = 0; k < 3; ++k) {
        slime::Slime s;
        s.name = "slime" + std::to_string(k);
        // Slime 1 keeps a null icon, which is what the badge test relies on.
        if (k != 1) s.icon = sprite("icon" + std::to_string(k));
        auto m = std::make_shared<engine::Material>();
        m->name = "material" + std::to_string(k);
        s.material = m;
        // Counting from 1 keeps every number above zero and different for each slime, so a value
        // that was not written shows up. For k = 2, f is 3: bounceSpeed 150, stiffness 6, pressure
        // 15, aoe 3.5 and sum 0.75.
        float f = static_cast<float>(k + 1);
        s.bounceSpeed = 50.0f * f;
        s.stiffness = 2.0f * f;
        s.pressure = 5.0f * f;
        s.targetElevation = 0.01f * f;
        s.follow = 0.1f * f;
        s.maxFollow = 0.02f * f;
        s.aoe = 0.5f + f;
        s.sum = 0.25f * f;
        s.loop = clip("loop" + std::to_string(k));
        s.release = clip("release" + std::to_string(k));
        out.push_back(std::move(s));
    }
    return out;
}

// Everything a choice writes, to compare before and after.
struct Applied {
    // Compared exactly, with no tolerance: a choice is expected to copy these numbers, not compute
    // them.
    float bounce, stiffness, pressure, elevation, follow, maxFollow, aoe, sum;
    // Assets are compared by address, so an equal but separate copy would count as a difference.
    // These pointers own nothing.
    const engine::Material* material;
    const engine::AudioClip *loop, *release;
    bool operator==(const Applied&) const = default;
};

// A complete picker built by hand: camera, slime, input with its two sound sources, button
// template and manager. The raw pointers refer to objects the engine owns, so `manager` must not
// be used once its object is destroyed. The constructor runs no frame. The buttons and the first
// slime's values are there only after the first frame(), which lets a test change the scene
// beforehand.
struct PickerScene {
    engine::Engine engine;
    slime::Jellyfier* jelly = nullptr;
    engine::MeshRenderer* renderer = nullptr;
    slime::Raycaster* input = nullptr;
    engine::AudioSource *loop = nullptr, *release = nullptr;
    slime::SlimeManager* manager = nullptr;
    engine::SceneObject* content = nullptr;
    engine::SceneObject* buttonTemplate = nullptr;
    engine::SpriteRef templatePicture = sprite("template");

    explicit PickerScene(std::vector<slime::Slime> slimes = catalogue()) {
        engine.LoadScene([&](engine::Engine& e) {
            auto& cam = e.CreateObject("Main Camera");
            cam.setTag("MainCamera");
            cam.transform().setLocalPosition({0.0f, 0.0f, -15.0f});
            cam.AddComponent<engine::Camera>();
            auto& s = e.CreateObject("Slime");
            // The blob and the sphere collider below share the radius 2.5, so a ray that hits the
            // collider lands about where the mesh surface is.
            game::SlimeMeshShape round;
            round.radius = round.depth = 2.5f;
            round.bottomFlattening = 1.0f;
            round.segments = 40;
            round.rings = 20;
            s.AddComponent<engine::MeshFilter>()->sharedMesh = game::makeSlimeMesh(round);
            renderer = s.AddComponent<engine::MeshRenderer>();
            s.AddComponent<engine::SphereCollider>()->radius = 2.5f;
            jelly = s.AddComponent<slime::Jellyfier>();
            auto& in = e.CreateObject("Input");
            input = in.AddComponent<slime::Raycaster>();
            loop = e.CreateObject("Loop", &in).AddComponent<engine::AudioSource>();
            loop->loop = true;
            release = e.CreateObject("Release", &in).AddComponent<engine::AudioSource>();
            // The order matters: the loop source comes first, the release source second.
            input->loopReleaseSounds = {loop, release};

            content = &e.CreateObject("Content");
            auto& holder = e.CreateObject("Templates");
            // The inactive holder hides the template while the template's own active flag stays
            // on. A copy placed under `content` is therefore active without further work.
            holder.SetActive(false);
            buttonTemplate = &e.CreateObject("SlimeButton", &holder);
            buttonTemplate->AddComponent<engine::Button>();
            auto* sb = buttonTemplate->AddComponent<slime::SlimeButton>();
            // The child names "Icon" and "Lock" are what icon() and lock() search for in each
            // built button, so they have to stay in step.
            auto* icon = e.CreateObject("Icon", buttonTemplate).AddComponent<engine::Image>();
            icon->sprite = templatePicture;
            sb->slimeImage = icon;
            sb->vipButton = e.CreateObject("Lock", buttonTemplate).AddComponent<engine::Button>();

            manager = e.CreateObject("SlimeManager").AddComponent<slime::SlimeManager>();
            manager->slime = jelly;
            manager->slimeRenderer = renderer;
            manager->raycaster = input;
            manager->slimes = std::move(slimes);
            manager->slimeContentParent = content;
            manager->slimeButtonTemplate = buttonTemplate;
        });
    }
    // The touches replace those of the frame before, so calling this with no argument lifts the
    // finger. The mouse state follows from whether there is a touch.
    void frame(std::vector<engine::Touch> touches = {}) {
        engine.input().touches = std::move(touches);
        engine.input().mouseHeld = !engine.input().touches.empty();
        engine.tick(kDt);
    }
    // Reads the values from the components that use them, not from the manager, so it still works
    // after the manager is gone. The order must match the fields of Applied: eight floats in a row
    // would compile just as well if two were swapped.
    Applied applied() const {
        return {
            jelly->bounceSpeed,       jelly->stiffness, input->pressure,    input->targetElevation,
            input->followFactor,      input->maxFollow, input->aoe,         input->sum,
            renderer->material.get(), loop->clip.get(), release->clip.get()};
    }
    // The same record taken from catalogue entry k, which must exist. It reads through `manager`,
    // so call it before destroying that object.
    Applied expected(int k) const {
        const slime::Slime& s = manager->slimes[size_t(k)];
        return {s.bounceSpeed,    s.stiffness,  s.pressure,     s.targetElevation,
                s.follow,         s.maxFollow,  s.aoe,          s.sum,
                s.material.get(), s.loop.get(), s.release.get()};
    }
    engine::SceneObject& button(int k) const { return content->child(k); }
    engine::SceneObject* lock(int k) const { return button(k).Find("Lock"); }
    engine::Image* icon(int k) const {
        return button(k).Find("Icon")->GetComponent<engine::Image>();
    }
};

TEST(SlimeManager, BuildsOneButtonPerSlimeInOrderAndButtonKAppliesSlimeK) {
    PickerScene s;
    s.frame();
    ASSERT_EQ(s.content->childCount(), 3);
    EXPECT_EQ(s.applied(), s.expected(0)) << "slime 0 is applied at start";
    // Goes forwards and backwards, picks 1 twice in a row and returns to 2, so a choice has to
    // work whatever was chosen before, including itself.
    for (int k : {2, 0, 1, 1, 2}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s.button(k).name(), "SlimeButton" + std::to_string(k));
        EXPECT_TRUE(s.button(k).activeInHierarchy());
        ASSERT_TRUE(s.button(k).GetComponent<engine::Button>()->Click());
        EXPECT_EQ(s.applied(), s.expected(k));
    }
    // The template itself is untouched: no listener, its own picture and badge.
    EXPECT_EQ(s.buttonTemplate->GetComponent<engine::Button>()->listenerCount(), 0);
    EXPECT_EQ(s.buttonTemplate->Find("Icon")->GetComponent<engine::Image>()->sprite,
              s.templatePicture);
    // Asks for the badge's own flag, since the inactive holder makes activeInHierarchy() false for
    // everything below it.
    EXPECT_TRUE(s.buttonTemplate->Find("Lock")->activeSelf());
}

TEST(SlimeManager, ButtonsShowTheirIconsAndOnlyIconlessOnesKeepTheirBadge) {
    PickerScene s;
    s.frame();
    EXPECT_EQ(s.icon(0)->sprite, s.manager->slimes[0].icon);
    EXPECT_EQ(s.icon(2)->sprite, s.manager->slimes[2].icon);
    EXPECT_FALSE(s.lock(0)->activeSelf());
    EXPECT_FALSE(s.lock(2)->activeSelf());
    // Without an icon: the template's picture and the lock badge, yet a working button.
    EXPECT_EQ(s.icon(1)->sprite, s.templatePicture);
    EXPECT_TRUE(s.lock(1)->activeSelf());
    s.button(1).GetComponent<engine::Button>()->Click();
    EXPECT_EQ(s.applied(), s.expected(1));
    // UnlockSlimes takes the remaining badge off.
    s.manager->UnlockSlimes();
    EXPECT_FALSE(s.lock(1)->activeSelf());
}

TEST(SlimeManager, AnIndexOutsideTheCatalogueChangesNothing) {
    PickerScene s;
    s.frame();
    // Starting from slime 2 instead of the start-up slime 0 makes a fall back to slime 0 visible.
    s.manager->SetSlime(2);
    const Applied before = s.applied();
    // 3 is the first index past the end, and the two extremes would expose arithmetic done on the
    // index before it is checked.
    for (int bad : {-1, 3, 1000, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(bad);
        s.manager->SetSlime(bad);
        EXPECT_EQ(s.applied(), before);
    }
    // By name, as a scene binding or message reaches it.
    EXPECT_TRUE(s.engine.SendMessage(s.manager->object(), "SetSlime", "1"));
    EXPECT_EQ(s.applied(), s.expected(1));
    // Text that is not a number is refused, and the slime chosen by the call before stays.
    EXPECT_FALSE(s.engine.SendMessage(s.manager->object(), "SetSlime", "two"));
    EXPECT_EQ(s.applied(), s.expected(1));
}

TEST(SlimeManager, AnEmptyCatalogueGivesAnEmptyPickerAndLeavesTheSceneValues) {
    PickerScene s(std::vector<slime::Slime>{});
    // Set before the first frame, when the manager would apply slime 0 if it had one. Both values
    // must survive that frame.
    s.jelly->bounceSpeed = 33.0f;
    s.input->pressure = 4.0f;
    s.frame();
    EXPECT_EQ(s.content->childCount(), 0);
    EXPECT_EQ(s.jelly->bounceSpeed, 33.0f);
    EXPECT_EQ(s.input->pressure, 4.0f);
    // The scene never gives the renderer a material, so null shows that nothing was applied.
    EXPECT_EQ(s.renderer->material, nullptr);
}

TEST(SlimeManager, AChoiceKeepsTheShapeAndTheWobbleInProgress) {
    PickerScene s;
    s.frame();
    const int v = 0;
    // Presses the jelly directly, without the input, at vertex 0 turned from mesh space into world
    // space.
    s.jelly->ApplyPressureToPoint(
        s.jelly->transform().TransformPoint(s.jelly->ownMesh()->vertices[0]), 20.0f, 0.1f, 0.0f,
        0.0f, 1.0f, 0.5f);
    for (int i = 0; i < 5; ++i)
        s.frame();
    // A copy taken just before the click. No frame runs between it and `after`, so any difference
    // could come only from the choice.
    slime::JellyVertex before = s.jelly->vertex(v);
    ASSERT_GT(glm::length(before.GetCurrentDisplacement()), 0.0f);
    s.button(2).GetComponent<engine::Button>()->Click();
    slime::JellyVertex after = s.jelly->vertex(v);
    EXPECT_EQ(after.currentVertexPosition, before.currentVertexPosition);
    EXPECT_EQ(after.currentVelocity, before.currentVelocity);
    // The next frame springs and damps with the new rates.
    s.frame();
    // Replays one frame by hand from the copy: spring, then damping, then the move. The comparison
    // below is exact, so the steps and their order must match what the Jellyfier does in a frame.
    slime::JellyVertex expect = before;
    expect.UpdateVelocity(s.expected(2).bounce, kDt);
    expect.Settle(s.expected(2).stiffness, kDt);
    expect.currentVertexPosition += expect.currentVelocity * kDt;
    EXPECT_EQ(s.jelly->vertex(v).currentVertexPosition, expect.currentVertexPosition);
}

TEST(SlimeManager, ButtonsOutlivingTheManagerDoNothing) {
    PickerScene s;
    s.frame();
    s.manager->SetSlime(1);
    // Taken while the manager still exists, because expected() reads its catalogue.
    const Applied one = s.expected(1);
    s.engine.Destroy(s.manager->object());
    // The button still accepts the click; it is the choice behind it that must have no effect,
    // leaving slime 1 applied.
    EXPECT_TRUE(s.button(2).GetComponent<engine::Button>()->Click());
    EXPECT_EQ(s.applied(), one);
}

TEST(SlimeManager, PickingMidPressKeepsTheSquishAndUsesTheNewSlimeAtOnce) {
    PickerScene s;
    ASSERT_TRUE(s.engine.physics().Raycast({{0, 0, -15}, {0, 0, 1}}))
        << "a ray at the slime hits nothing";
    // Twenty pixels right of and above or below the screen centre (540, 960), well inside the
    // blob.
    const glm::vec2 finger{560, 980};
    for (int i = 0; i < 3; ++i)
        s.frame({{1, finger}});
    ASSERT_TRUE(s.input->isPlayingSound());
    ASSERT_TRUE(s.loop->isPlaying());
    s.button(2).GetComponent<engine::Button>()->Click();
    EXPECT_TRUE(s.input->isPlayingSound());
    EXPECT_TRUE(s.loop->isPlaying());
    EXPECT_EQ(s.loop->clip, s.manager->slimes[2].loop);
    EXPECT_EQ(s.release->clip, s.manager->slimes[2].release);
    // The next press already pushes with slime 2's parameters.
    for (int i = 0; i < s.jelly->vertexCount(); ++i)
        s.jelly->vertex(i);  // apply what is held
    // Copied after the pass above, so each entry already includes the pending press and is the
    // exact starting state of the next frame.
    std::vector<slime::JellyVertex> held;
    for (int i = 0; i < s.jelly->vertexCount(); ++i)
        held.push_back(s.jelly->vertex(i));
    s.frame({{1, finger}});  // the slime updates first, then the input presses
    // Casts the ray again through the same screen point to find where the input pressed during
    // that frame.
    auto hit = s.engine.physics().Raycast(
        s.engine.mainCamera()->ScreenPointToRay({finger.x, finger.y, 0}));
    ASSERT_TRUE(hit);
    const slime::Slime& two = s.manager->slimes[2];
    int i = s.jelly->vertexCount() / 3;
    // Unlike the wobble test, a press follows the spring, damping and move, in the order the frame
    // runs them. Pressing first would give a different velocity.
    slime::JellyVertex expect = held[size_t(i)];
    expect.UpdateVelocity(two.bounceSpeed, kDt);
    expect.Settle(two.stiffness, kDt);
    expect.currentVertexPosition += expect.currentVelocity * kDt;
    expect.ApplyPressureToVertex(s.jelly->transform(), hit->point, two.pressure,
                                 two.targetElevation, two.follow, two.maxFollow, two.aoe, two.sum,
                                 kDt);
    glm::vec3 got = s.jelly->vertex(i).currentVelocity;
    // The tolerance grows with speed: at a speed of 9 it is 0.001.
    EXPECT_LT(glm::distance(got, expect.currentVelocity), 1e-4f * (1.0f + glm::length(got)));
    // Releasing plays slime 2's release sound.
    s.frame();
    // playingClip() is what is sounding, whereas `clip` is only what is assigned.
    EXPECT_EQ(s.release->playingClip(), two.release.get());
}

// The squish that sounds while a finger stays on the slime is the slime's now on screen: a
// new choice takes over the playing loop at once (the old one fades under it), the same
// choice leaves it alone, and a silent slime stays silent.
TEST(SlimeManager, PickingMidPressTheSquishThatSoundsIsTheNewSlimes) {
    struct Case {
        const char* what;
        bool squishing;  // a finger is on the slime when the choice is made
        int picked;
        bool loopless;  // the picked slime has no loop clip
        bool sounding;  // the loop source plays after the choice
        int newPlays;   // "play" events of the loop source the choice gives
    };
    const Case cases[] = {
        {"another slime mid-press", true, 2, false, true, 1},
        {"the same slime mid-press", true, 0, false, true, 0},
        {"another slime with no loop clip mid-press", true, 2, true, false, 0},
        {"another slime with no finger down", false, 2, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<slime::Slime> slimes = catalogue();
        // Done before the list moves into the scene, so the manager never sees the clip.
        if (c.loopless) slimes[size_t(c.picked)].loop = nullptr;
        PickerScene s(std::move(slimes));
        struct LoopPlays : engine::TraceSink {
            int plays = 0;
            void audio(std::string_view path, bool play, std::string_view) override {
                // Adds one only for a start of the loop source, whose path comes from being a
                // child of "Input". Stops and the release source add nothing.
                plays += play && path == "Input/Loop";
            }
        } trace;
        s.engine.setTrace(&trace);
        s.frame();
        if (c.squishing) {
            for (int i = 0; i < 3; ++i)
                s.frame({{1, {560, 980}}});
            ASSERT_TRUE(s.loop->isPlaying());
            ASSERT_EQ(s.loop->playingClip(), s.manager->slimes[0].loop.get());
        }
        // Starts up to here, such as the one from the press itself, are left out of the count.
        const int before = trace.plays;
        s.button(c.picked).GetComponent<engine::Button>()->Click();
        // The input counts as squishing whenever a finger is down, even in the case without a loop
        // clip, where the source itself is silent.
        EXPECT_EQ(s.input->isPlayingSound(), c.squishing);
        EXPECT_EQ(s.loop->isPlaying(), c.sounding);
        if (c.sounding) {
            EXPECT_EQ(s.loop->playingClip(), s.manager->slimes[size_t(c.picked)].loop.get());
        }
        // Zero for the same slime means its loop ran on without a restart.
        EXPECT_EQ(trace.plays - before, c.newPlays);
        // `trace` is declared after the scene and so destroyed before it; the engine must let go
        // of it first.
        s.engine.setTrace(nullptr);
    }
}

}  // namespace
