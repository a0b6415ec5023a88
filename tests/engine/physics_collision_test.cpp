/*
 * Runs small rigid-body scenes and checks the contact events they raise, the fixed stepping, and
 * the exchange of position and velocity between game objects and the simulation. Each test builds
 * its own Engine, adds colliders and bodies, advances time with engine ticks or direct physics
 * steps, and then reads the results back. Listener components copy every event as it arrives, so
 * contacts can be examined after the run. An object without a Rigidbody acts as static scenery.
 * Where handlers destroy objects, ids are taken beforehand, since the pointers can't be followed
 * afterwards.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/mesh/mesh.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/engine.h"

namespace {

using engine::BoxCollider;
using engine::Collision;
using engine::Engine;
using engine::PhysicsWorld;
using engine::Rigidbody;
using engine::SceneObject;
using engine::SphereCollider;

// Equal to the simulation's internal step, so one tick of this length advances the physics by one
// step and frame counts can be read as step counts.
constexpr float kFrame = 1.0f / 60.0f;

// Records every collision it is told of, and can act on the first one.
struct Recorder : engine::Behaviour<Recorder> {
    static constexpr const char* kTypeName = "Recorder";
    // The contacts are copied and so outlive the event. The two pointers are not owned: they may
    // be compared at any time, but followed only while their objects exist.
    struct Seen {
        SceneObject* other;
        engine::Collider* otherCollider;
        std::vector<engine::ContactPoint> contacts;
        int64_t frame;
    };
    std::vector<Seen> seen;
    // A plain function pointer, so handlers can't capture anything; they reach the engine and the
    // object through the Recorder they are given.
    void (*onFirst)(Recorder&, const Collision&) = nullptr;
    void OnCollisionEnter(const Collision& c) override {
        // Recorded before the handler runs, because the handler may destroy this very object.
        seen.push_back({c.gameObject, c.collider, c.contacts, engine().frame()});
        if (seen.size() == 1 && onFirst) onFirst(*this, c);
    }
};

// A second listener on the same object: every component hears the event.
struct Counter : engine::Behaviour<Counter> {
    static constexpr const char* kTypeName = "Counter";
    int count = 0;
    void OnCollisionEnter(const Collision&) override { ++count; }
};

// Pointers into one Engine, which owns everything behind them. They stay usable only while that
// engine lives and the object in question hasn't been destroyed.
struct Marble {
    SceneObject* ground;
    SceneObject* marble;
    SphereCollider* groundCollider;
    SphereCollider* marbleCollider;
    Rigidbody* marbleBody;
    Recorder* groundSeen;
    Recorder* marbleSeen;
};

// A static ball of radius 1 at the origin, and a marble of radius 0.25 held just off its top.
Marble marbleOverBall(Engine& e, float height = 3.0f) {
    Marble m{};
    m.ground = &e.CreateObject("ground");
    m.groundCollider = m.ground->AddComponent<SphereCollider>();
    m.groundCollider->radius = 1.0f;
    m.groundSeen = m.ground->AddComponent<Recorder>();
    m.marble = &e.CreateObject("marble");
    // Slightly off centre in x and z, so the marble rolls off the ball instead of balancing on its
    // top.
    m.marble->transform().setLocalPosition({0.1f, height, 0.05f});
    m.marbleCollider = m.marble->AddComponent<SphereCollider>();
    m.marbleCollider->radius = 0.25f;
    // Only the marble gets a body, which is what makes it fall while the ground stays fixed.
    m.marbleBody = m.marble->AddComponent<Rigidbody>();
    m.marbleSeen = m.marble->AddComponent<Recorder>();
    return m;
}

TEST(PhysicsCollision, MarbleOnBallEntersOnceOnEachSide) {
    Engine e;
    Marble m = marbleOverBall(e);
    auto* second = m.marble->AddComponent<Counter>();
    for (int i = 0; i < 180; ++i)
        e.tick(kFrame);  // falls, lands, rolls off over 3 s

    // Three seconds cover the fall, the landing and the rolling, during which the two stay in
    // touch for many steps. One entry per side shows that lasting contact isn't reported again.
    ASSERT_EQ(m.groundSeen->seen.size(), 1u);
    ASSERT_EQ(m.marbleSeen->seen.size(), 1u);
    EXPECT_EQ(second->count, 1);
    const auto& g = m.groundSeen->seen[0];
    const auto& b = m.marbleSeen->seen[0];
    // Each side is told about the opposite object and its collider, never about itself.
    EXPECT_EQ(g.other, m.marble);
    EXPECT_EQ(g.otherCollider, m.marbleCollider);
    EXPECT_EQ(b.other, m.ground);
    EXPECT_EQ(b.otherCollider, m.groundCollider);
    // Free fall of 3 - 1.25 units takes sqrt(2 * 1.75 / 9.81) = 0.60 s: about frame 36.
    EXPECT_GE(g.frame, 34);
    EXPECT_LE(g.frame, 38);
    // Both sides hear of the contact in the same frame.
    EXPECT_EQ(b.frame, g.frame);

    ASSERT_FALSE(g.contacts.empty());
    ASSERT_EQ(g.contacts.size(), b.contacts.size());
    glm::vec3 p = g.contacts[0].point;
    EXPECT_NEAR(glm::length(p), 1.0f, 1e-3f) << "on the ball's surface";
    EXPECT_GT(p.y, 0.9f) << "near its top";
    glm::vec3 up = glm::normalize(p);
    // Each side's normal points from the other body towards it.
    EXPECT_GT(glm::dot(g.contacts[0].normal, -up), 0.99f);
    // The marble sits above the contact, so its normal points up, away from the ball, and the
    // ball's own normal is the exact opposite.
    EXPECT_GT(glm::dot(b.contacts[0].normal, up), 0.99f);
    // The marble is told the point on its own surface, a penetration depth away.
    float depth = -g.contacts[0].separation;
    // Separation is negative while the shapes overlap, so its negation is the penetration depth.
    EXPECT_GT(depth, 0.0f);
    EXPECT_EQ(b.contacts[0].separation, g.contacts[0].separation);
    EXPECT_NEAR(glm::length(b.contacts[0].point - p), depth, 1e-3f);
    // The marble's lowest point has sunk into the ball of radius 1, so it lies closer to the
    // centre by the depth.
    EXPECT_NEAR(glm::length(b.contacts[0].point), 1.0f - depth, 1e-3f);
    for (size_t i = 1; i < g.contacts.size(); ++i)
        EXPECT_LE(g.contacts[i - 1].separation, g.contacts[i].separation) << "deepest first";

    // The simulation moved the marble: it fell past the ball's top and rolled away.
    glm::vec3 end = m.marble->transform().position();
    EXPECT_LT(end.y, 1.0f);
    // Further out than the ball's radius, so the marble is beside the ball and not still on it.
    EXPECT_GT(glm::length(glm::vec2(end.x, end.z)), 1.0f);
    EXPECT_LT(m.marbleBody->velocity.y, -1.0f) << "velocity is read back";
}

TEST(PhysicsCollision, RestingBodiesDoNotEnterAgain) {
    Engine e;
    SceneObject& floor = e.CreateObject("floor");
    // One unit thick and centred on the origin, which puts the top face at y = 0.5.
    floor.AddComponent<BoxCollider>()->size = {10, 1, 10};
    auto* floorSeen = floor.AddComponent<Recorder>();
    SceneObject& crate = e.CreateObject("crate");  // dropped from 1 unit above the floor
    crate.transform().setLocalPosition({-2, 2, 0});
    crate.AddComponent<BoxCollider>();
    SceneObject& ball = e.CreateObject("ball");  // already touching
    // With a radius of 0.5, a centre at y = 1 just touches the floor, so this contact comes before
    // the crate's, although the crate was created first.
    ball.transform().setLocalPosition({2, 1, 0});
    ball.AddComponent<SphereCollider>();
    std::vector<Rigidbody*> bodies{crate.AddComponent<Rigidbody>(), ball.AddComponent<Rigidbody>()};
    for (int i = 0; i < 300; ++i)
        e.tick(kFrame);
    // Five seconds, mostly at rest, must leave one entry for each body.
    ASSERT_EQ(floorSeen->seen.size(), 2u);
    EXPECT_EQ(floorSeen->seen[0].other, &ball) << "touching from the first step";
    EXPECT_EQ(floorSeen->seen[1].other, &crate);
    for (const auto& s : floorSeen->seen) {
        // Resting on the floor's top face (y = 0.5).
        EXPECT_NEAR(s.other->transform().position().y, 1.0f, 0.02f);
        ASSERT_FALSE(s.contacts.empty());
        EXPECT_NEAR(s.contacts[0].point.y, 0.5f, 0.03f);
        EXPECT_LT(s.contacts[0].normal.y, -0.99f) << "from the body above towards the floor";
    }

    // A hop of 0.3^2 / (2 g) = 5 mm stays in contact; one of 0.2 units lands anew.
    for (Rigidbody* b : bodies)
        b->velocity = {0, 0.3f, 0};
    for (int i = 0; i < 60; ++i)
        e.tick(kFrame);
    // The bodies are in the air for only about 0.06 s and rise under 5 mm, so the contact never
    // counts as broken.
    EXPECT_EQ(floorSeen->seen.size(), 2u) << "hops within the contact slop";
    for (Rigidbody* b : bodies)
        b->velocity = {0, 2.0f, 0};
    // At 2 units a second the flight lasts 2v / g, about 0.41 s, so both bodies are back down well
    // within this second.
    for (int i = 0; i < 60; ++i)
        e.tick(kFrame);
    // Two landings more than before: each body left the floor for real and touched it once again.
    EXPECT_EQ(floorSeen->seen.size(), 4u) << "real hops";
}

// What a marble's handler may do to the world inside its own event, in a frame and outside.
TEST(PhysicsCollision, HandlersMayDestroyOrDeactivateInsideTheEvent) {
    struct Case {
        const char* name;
        void (*act)(Recorder&, const Collision&);
        // Whether the objects still exist at the end. Deactivating an object, or destroying only
        // its collider, leaves the object itself alive.
        bool marbleSurvives, groundSurvives;
    } cases[] = {
        {"destroys its own object",
         [](Recorder& r, const Collision&) { r.engine().Destroy(r.object()); }, false, true},
        {"destroys its collider",
         [](Recorder& r, const Collision&) {
             // Destroys the component only. The marble lives on without a shape and falls through
             // the ball.
             r.engine().Destroy(*r.object().GetComponent<SphereCollider>());
         },
         true, true},
        {"destroys the other object",
         [](Recorder& r, const Collision& c) { r.engine().Destroy(*c.gameObject); }, true, false},
        {"deactivates itself", [](Recorder& r, const Collision&) { r.object().SetActive(false); },
         true, true},
        {"destroys both",
         [](Recorder& r, const Collision& c) {
             r.engine().Destroy(*c.gameObject);
             r.engine().Destroy(r.object());
         },
         false, false},
    };
    for (const Case& c : cases)
        for (bool inFrames : {true, false}) {
            std::string name = std::string(c.name) + (inFrames ? " (frames)" : " (bare steps)");
            Engine e;
            // A lower start leaves a gap of 0.25 to the ball, so the hit comes after about 0.23 s
            // and most of the 120 steps run after the handler has acted.
            Marble m = marbleOverBall(e, 1.5f);
            // The marble is made second: the ground hears the event first, then the marble.
            m.marbleSeen->onFirst = c.act;
            // Ids are read while both objects surely exist. Looking them up later gives null for a
            // destroyed object, where following the old pointer would be invalid.
            uint64_t marbleId = m.marble->id(), groundId = m.ground->id();
            Recorder* groundSeen = m.groundSeen;
            for (int i = 0; i < 120; ++i) {
                if (inFrames)
                    e.tick(kFrame);
                else
                    e.physics().step(kFrame);
            }
            ASSERT_EQ(e.objectById(marbleId) != nullptr, c.marbleSurvives) << name;
            ASSERT_EQ(e.objectById(groundId) != nullptr, c.groundSurvives) << name;
            if (c.marbleSurvives) {
                // Read only when the marble survived, because its Recorder goes with it.
                EXPECT_EQ(m.marbleSeen->seen.size(), 1u) << name;
            }
            if (c.groundSurvives) {
                // The ground still gets its one event even when the marble's handler removes one
                // of the parties.
                EXPECT_EQ(groundSeen->seen.size(), 1u) << name;
                // Nothing of the marble's is left for a ray to find above the ball.
                auto hit = e.physics().Raycast({{0.1f, 10, 0.05f}, {0, -1, 0}});
                ASSERT_TRUE(hit) << name;
                EXPECT_EQ(hit->gameObject, m.ground) << name;
            }
        }
}

// A free body under gravity: the velocity after n internal steps is exactly -9.81 n / 60.
TEST(PhysicsCollision, StepsInFixedSixtiethsWithAccumulation) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        // Seconds passed to successive step calls. Time too short for a whole step is carried
        // over: 1.5 steps twice give 3, not 2.
        std::vector<float> calls;
        // Whole steps expected over all the calls. Half a second is 30 steps and runs in full,
        // whereas a whole second would be 60 and is cut to the limit.
        int steps;
    } cases[] = {
        {"half a step", {kFrame / 2}, 0},
        {"two halves", {kFrame / 2, kFrame / 2}, 1},
        {"three frames", {kFrame, kFrame, kFrame}, 3},
        {"a frame and a half, twice", {1.5f * kFrame, 1.5f * kFrame}, 3},
        {"a half-second hitch is caught up in full", {0.5f}, 30},
        {"a long stall is capped", {1.0f}, PhysicsWorld::kMaxStepsPerCall},
        {"nothing", {0.0f}, 0},
        {"negative", {-1.0f, kFrame / 2}, 0},
        {"not a number", {nan, kFrame / 2}, 0},
    };
    for (const Case& c : cases) {
        Engine e;
        SceneObject& o = e.CreateObject("free");
        auto* rb = o.AddComponent<Rigidbody>();
        o.AddComponent<SphereCollider>();
        for (float s : c.calls)
            e.physics().step(s);
        // The velocity serves as a step counter. Each step adds about -0.1635, far more than the
        // tolerance, so a single step too many or too few is noticed.
        EXPECT_NEAR(rb->velocity.y, -9.81f * static_cast<float>(c.steps) * kFrame, 1e-4f) << c.name;
    }
}

TEST(PhysicsCollision, BodySettingsDecideHowItMoves) {
    struct Case {
        const char* name;
        bool useGravity, kinematic, withCollider;
        glm::vec3 velocity;
        // For the falling cases n is 60, so n (n + 1) / 2 is 1830 and the drop is about 4.99
        // units, against 4.905 for the continuous formula.
        glm::vec3 after;  // position after 60 steps
    } cases[] = {
        // Semi-implicit Euler: y after n steps is -g dt^2 n (n + 1) / 2.
        {"falls", true, false, true, {0, 0, 0}, {0, -9.81f * 1830.0f / 3600.0f, 0}},
        {"falls without a collider",
         true,
         false,
         false,
         {0, 0, 0},
         {0, -9.81f * 1830.0f / 3600.0f, 0}},
        {"drifts without gravity", false, false, true, {1, 0, -2}, {1, 0, -2}},
        {"kinematic stays put", true, true, true, {1, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Engine e;
        SceneObject& o = e.CreateObject("body");
        // The collider is optional: a body without a shape must fall exactly as far as one with
        // it.
        if (c.withCollider) o.AddComponent<SphereCollider>();
        auto* rb = o.AddComponent<Rigidbody>();
        rb->useGravity = c.useGravity;
        rb->isKinematic = c.kinematic;
        // The kinematic case also sets a velocity, to show that it doesn't move such a body; only
        // its transform does.
        rb->velocity = c.velocity;
        for (int i = 0; i < 60; ++i)
            e.tick(kFrame);
        glm::vec3 p = o.transform().position();
        EXPECT_NEAR(p.x, c.after.x, 1e-3f) << c.name;
        EXPECT_NEAR(p.y, c.after.y, 1e-3f) << c.name;
        EXPECT_NEAR(p.z, c.after.z, 1e-3f) << c.name;
    }
}

TEST(PhysicsCollision, GameWrittenVelocityAndPositionReplaceTheSimulatedOnes) {
    Engine e;
    SceneObject& o = e.CreateObject("puck");
    auto* rb = o.AddComponent<Rigidbody>();
    rb->useGravity = false;
    o.AddComponent<SphereCollider>();
    rb->velocity = {6, 0, 0};
    for (int i = 0; i < 10; ++i)
        e.tick(kFrame);
    // Ten steps at 6 units a second: 6 * 10 / 60 = 1.
    EXPECT_NEAR(o.transform().position().x, 1.0f, 1e-4f);
    o.transform().setPosition({0, 5, 0});  // a teleport keeps the velocity
    // Replaces the whole velocity, so the old motion along x must end here.
    rb->velocity = {0, 0, 3};
    for (int i = 0; i < 20; ++i)
        e.tick(kFrame);
    glm::vec3 p = o.transform().position();
    // Still 0 after twenty steps, so neither the old position nor the old velocity came back from
    // the simulation. Along z the body covers 3 * 20 / 60 = 1.
    EXPECT_NEAR(p.x, 0.0f, 1e-4f);
    EXPECT_NEAR(p.y, 5.0f, 1e-4f);
    EXPECT_NEAR(p.z, 1.0f, 1e-4f);
}

TEST(PhysicsCollision, KinematicBodyPushesAndReportsContact) {
    Engine e;
    SceneObject& paddle = e.CreateObject("paddle");
    paddle.AddComponent<BoxCollider>()->size = {1, 4, 4};
    // Kinematic, so the game moves it and the ball can't push it back.
    paddle.AddComponent<Rigidbody>()->isKinematic = true;
    auto* paddleSeen = paddle.AddComponent<Recorder>();
    SceneObject& ball = e.CreateObject("ball");
    ball.transform().setLocalPosition({2, 0, 0});
    ball.AddComponent<SphereCollider>();
    auto* ballBody = ball.AddComponent<Rigidbody>();
    ballBody->useGravity = false;
    for (int i = 0; i < 60; ++i) {
        // Moves 0.05 a frame, or 3 units a second. Its face is 0.5 ahead of its centre and meets
        // the ball's near side at x = 1.5 when i is 20.
        paddle.transform().setLocalPosition({static_cast<float>(i) * 0.05f, 0, 0});
        e.tick(kFrame);
    }
    // The paddle keeps pushing for the remaining frames, yet this stays one contact.
    ASSERT_EQ(paddleSeen->seen.size(), 1u);
    EXPECT_EQ(paddleSeen->seen[0].other, &ball);
    // The paddle ends at 2.95 with its face at 3.45, so a ball resting against it would have its
    // centre near 3.95. The bound leaves room for some overlap.
    EXPECT_GT(ball.transform().position().x, 3.7f) << "pushed ahead of the paddle's face";
    EXPECT_GT(ballBody->velocity.x, 1.0f);
}

// A moving body carries its mesh as the convex hull; a kinematic one keeps the triangles.
TEST(PhysicsCollision, MeshOnAMovingBodyCollidesAsItsHull) {
    auto cube = std::make_shared<engine::Mesh>();
    // The three low bits of i pick the sign of x, y and z, which gives the eight corners of a unit
    // cube; i = 5, for example, is (0.5, -0.5, 0.5).
    for (int i = 0; i < 8; ++i)
        cube->vertices.push_back(
            {i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    // Two triangles for each of the six faces, as indices into the corners above.
    cube->triangles = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                       2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    Engine e;
    SceneObject& floor = e.CreateObject("floor");
    floor.AddComponent<BoxCollider>()->size = {10, 1, 10};
    auto* floorSeen = floor.AddComponent<Recorder>();
    SceneObject& block = e.CreateObject("block");
    // The bottom starts at 2.5 and has 2 units to fall, about 0.64 s, so the block has settled
    // long before the two seconds are up.
    block.transform().setLocalPosition({0, 3, 0});
    block.AddComponent<engine::MeshCollider>()->sharedMesh = cube;
    auto* body = block.AddComponent<Rigidbody>();
    for (int i = 0; i < 120; ++i)
        e.tick(kFrame);
    ASSERT_EQ(floorSeen->seen.size(), 1u);
    // Resting on the floor's top (0.5); Bullet pads a hull by its 0.04 collision margin.
    EXPECT_NEAR(block.transform().position().y, 1.0f, 0.06f);
    auto hit = e.physics().Raycast({{0, 10, 0}, {0, -1, 0}});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject, &block);

    // Changed on a body that is already simulated, with no tick before the next ray, so the query
    // itself has to see the new shape.
    body->isKinematic = true;  // now the exact triangles: the top face at y + 0.5
    hit = e.physics().Raycast({{0, 10, 0}, {0, -1, 0}});
    ASSERT_TRUE(hit);
    // The tolerance is far below the hull's margin, so a padded hull would not pass for the real
    // triangles.
    EXPECT_NEAR(hit->point.y, block.transform().position().y + 0.5f, 1e-3f);
}

TEST(PhysicsCollision, StaticCollidersNeverCollideWithEachOther) {
    Engine e;
    SceneObject& a = e.CreateObject("a");
    a.AddComponent<SphereCollider>();
    auto* seen = a.AddComponent<Recorder>();
    SceneObject& b = e.CreateObject("b");
    b.AddComponent<SphereCollider>();
    // The centres are 0.5 apart and each radius is 0.5, so the spheres overlap deeply from the
    // first step.
    b.transform().setLocalPosition({0.5f, 0, 0});
    for (int i = 0; i < 10; ++i)
        e.tick(kFrame);
    EXPECT_TRUE(seen->seen.empty());
    // Without a body nothing may push the sphere out of the overlap, so its position must be
    // exactly unchanged.
    EXPECT_EQ(b.transform().position(), glm::vec3(0.5f, 0, 0));
}

// A collider that leaves and comes back while still overlapping starts a new contact.
TEST(PhysicsCollision, ReenabledColliderEntersAgain) {
    Engine e;
    SceneObject& floor = e.CreateObject("floor");
    floor.AddComponent<BoxCollider>()->size = {10, 1, 10};
    auto* seen = floor.AddComponent<Recorder>();
    SceneObject& crate = e.CreateObject("crate");
    // Placed with its bottom exactly on the floor's top, so the first contact comes without a
    // fall.
    crate.transform().setLocalPosition({0, 1, 0});
    auto* crateCollider = crate.AddComponent<BoxCollider>();
    auto* crateBody = crate.AddComponent<Rigidbody>();
    for (int i = 0; i < 30; ++i)
        e.tick(kFrame);
    ASSERT_EQ(seen->seen.size(), 1u);
    // Turned off and on again with no tick in between, so the simulation never runs a step without
    // this collider. The new contact has to come from the re-enabling itself.
    crateCollider->setEnabled(false);
    // Puts the crate back at its starting height and at rest, so the second event can't be caused
    // by a bounce or a drop.
    crate.transform().setPosition({0, 1, 0});
    crateBody->velocity = {0, 0, 0};
    crateCollider->setEnabled(true);
    for (int i = 0; i < 30; ++i)
        e.tick(kFrame);
    EXPECT_EQ(seen->seen.size(), 2u);
}

}  // namespace
