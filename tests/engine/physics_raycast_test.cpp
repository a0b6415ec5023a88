/*
 * Checks the physics world's Raycast against spheres, boxes, quads and bodies built from several
 * colliders. The tests build a fresh Engine, attach colliders to scene objects, cast a ray and
 * compare the reported collider, point, normal and distance with values worked out by hand. They
 * make no update call between changing a transform or collider and casting again, so Raycast
 * itself has to notice the change. One test casts from inside a component's Update during a tick,
 * to see what a ray meets before the frame has ended, and the last one takes its rays from a
 * camera.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/mesh/mesh.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/scene/engine.h"

namespace {

using engine::BoxCollider;
using engine::Collider;
using engine::Engine;
using engine::MeshCollider;
using engine::PhysicsWorld;
using engine::Ray;
using engine::SceneObject;
using engine::SphereCollider;

// Allowed error for points, normals and distances. The deliberate near misses stay clear of it:
// the ray passing beside the unit sphere runs at x = 1.01, five times this far from the surface.
constexpr float kTol = 2e-3f;

// The position is local, so with a parent it is relative to that parent. The collider is returned
// rather than its object because hits are compared by collider pointer; callers reach the object
// through object().
SphereCollider* sphereAt(Engine& e, const std::string& name, glm::vec3 p, float r,
                         SceneObject* parent = nullptr) {
    SceneObject& o = e.CreateObject(name, parent);
    o.transform().setLocalPosition(p);
    auto* c = o.AddComponent<SphereCollider>();
    c->radius = r;
    return c;
}

// A unit quad in the local xy plane, facing -z.
std::shared_ptr<engine::Mesh> quad() {
    // A new mesh is built on every call, so a test can scale or spoil its copy without changing
    // one that another collider holds.
    auto m = std::make_shared<engine::Mesh>();
    m->name = "quad";
    m->vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    // The winding gives the facing: for 0, 2, 1 the edges (1, 1, 0) and (1, 0, 0) have the cross
    // product (0, 0, -1), and 0, 3, 2 gives the same sign. Reordering the indices would turn the
    // quad around.
    m->triangles = {0, 2, 1, 0, 3, 2};
    return m;
}

// The tolerance applies to each axis separately, not to the length of the difference, and a
// failure on one axis does not stop the check of the others.
void expectNear(const glm::vec3& a, const glm::vec3& b, float tol, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Starts 20 units in front of the origin, so a sphere of radius 1 centred there is met after 19
// units. The distances and limits in the tests below are worked out from this.
const Ray kForward{{0, 0, -20}, {0, 0, 1}};

TEST(PhysicsRaycast, HitsTheNearestOfSeveral) {
    Engine e;
    // Made far to near, so that neither creation order nor Bullet's object order decides.
    sphereAt(e, "far", {0, 0, 8}, 0.5f);
    // Its front surface lies at 2 - 0.5 = 1.5, which is 21.5 units from the start of kForward. The
    // middle sphere begins at 5 - 1.5 = 3.5 and so comes second.
    auto* nearest = sphereAt(e, "near", {0, 0, 2}, 0.5f);
    sphereAt(e, "middle", {0, 0, 5}, 1.5f);
    auto hit = e.physics().Raycast(kForward);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, nearest);
    EXPECT_EQ(hit->gameObject, &nearest->object());
    expectNear(hit->point, {0, 0, 1.5f}, kTol, "point");
    expectNear(hit->normal, {0, 0, -1}, kTol, "normal");
    EXPECT_NEAR(hit->distance, 21.5f, kTol);

    // From between them, backwards: the middle sphere is behind, the nearest is ahead.
    hit = e.physics().Raycast({{0, 0, 3.2f}, {0, 0, -1}});
    // The start at z = 3.2 lies in the gap between the near sphere's back at 2.5 and the middle
    // sphere's front at 3.5. Going backwards, the hit comes after 3.2 - 2.5 = 0.7 units.
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, nearest);
    EXPECT_NEAR(hit->distance, 0.7f, kTol);
}

TEST(PhysicsRaycast, Misses) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each ray must miss a ball of radius 1 at the origin. The ball is first met 19 units along
    // kForward, so a limit of 18.9 ends just before it. The last case starts within the ball and
    // fixes the rule that a collider is not hit from its own inside.
    struct Case {
        const char* name;
        Ray ray;
        float maxDistance;
    } cases[] = {
        {"pointing away", {{0, 0, -20}, {0, 0, -1}}, 1e9f},
        {"passing beside", {{1.01f, 0, -20}, {0, 0, 1}}, std::numeric_limits<float>::infinity()},
        {"too short", {{0, 0, -20}, {0, 0, 1}}, 18.9f},
        {"zero length", {{0, 0, -20}, {0, 0, 1}}, 0.0f},
        {"negative length", {{0, 0, -20}, {0, 0, 1}}, -5.0f},
        {"no direction", {{0, 0, -20}, {0, 0, 0}}, 100.0f},
        {"NaN origin", {{nan, 0, -20}, {0, 0, 1}}, 100.0f},
        {"NaN length", {{0, 0, -20}, {0, 0, 1}}, nan},
        {"starting inside", {{0, 0, 0.5f}, {0, 0, 1}}, 100.0f},
    };
    Engine e;
    sphereAt(e, "ball", {0, 0, 0}, 1.0f);
    for (const Case& c : cases)
        EXPECT_FALSE(e.physics().Raycast(c.ray, c.maxDistance)) << c.name;
    // The same scene is hit by a plain ray, and a ray just long enough.
    EXPECT_TRUE(e.physics().Raycast(kForward));
    // Together with the 18.9 case this brackets the true distance of 19 from both sides.
    EXPECT_TRUE(e.physics().Raycast(kForward, 19.01f));
    // A direction that is not unit length is taken as its direction.
    auto hit = e.physics().Raycast({{0, 0, -20}, {0, 0, 4}});
    // The direction has length 4 here, yet the distance must come back in world units: 19, not 19
    // / 4 = 4.75.
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 19.0f, kTol);
}

TEST(PhysicsRaycast, EmptyWorldHitsNothing) {
    // No collider has been created, so the cast must cope with a world that has nothing in it.
    Engine e;
    EXPECT_FALSE(e.physics().Raycast(kForward));
}

// A front sphere taken out of the world in several ways: the ray must reach the one behind,
// and come back to the front one when the change is undone.
TEST(PhysicsRaycast, SkipsCollidersOutOfTheWorld) {
    // The actions have no captures, so they convert to plain function pointers and get what they
    // need from the collider passed in. A null rejoin marks a change that cannot be undone,
    // because the collider itself is gone.
    struct Case {
        const char* name;
        void (*leave)(SphereCollider&);
        void (*rejoin)(SphereCollider&);
    } cases[] = {
        {"layer that ignores rays",
         [](SphereCollider& c) { c.layer = PhysicsWorld::kIgnoreRaycastLayer; },
         [](SphereCollider& c) { c.layer = 0; }},
        {"inactive object", [](SphereCollider& c) { c.object().SetActive(false); },
         [](SphereCollider& c) { c.object().SetActive(true); }},
        {"inactive parent", [](SphereCollider& c) { c.object().parent()->SetActive(false); },
         [](SphereCollider& c) { c.object().parent()->SetActive(true); }},
        {"disabled collider", [](SphereCollider& c) { c.setEnabled(false); },
         [](SphereCollider& c) { c.setEnabled(true); }},
        {"object destroyed", [](SphereCollider& c) { c.engine().Destroy(c.object()); }, nullptr},
        {"parent destroyed", [](SphereCollider& c) { c.engine().Destroy(*c.object().parent()); },
         nullptr},
        {"collider destroyed", [](SphereCollider& c) { c.engine().Destroy(c); }, nullptr},
    };
    for (const Case& c : cases) {
        Engine e;
        // The holder exists for the two cases that act on the parent. The back sphere is kept
        // outside it, so switching off or destroying the parent takes away the front one alone.
        SceneObject& holder = e.CreateObject("holder");
        SphereCollider* front = sphereAt(e, "front", {0, 0, 0}, 1.0f, &holder);
        SphereCollider* back = sphereAt(e, "back", {0, 0, 5}, 1.0f);
        // Confirms that the front sphere is hit before the change; otherwise hitting the back one
        // afterwards would prove nothing.
        ASSERT_EQ(e.physics().Raycast(kForward)->collider, front) << c.name;
        c.leave(*front);
        auto hit = e.physics().Raycast(kForward);
        ASSERT_TRUE(hit) << c.name;
        EXPECT_EQ(hit->collider, back) << c.name;
        // After a destroying case front no longer points to a live collider, so the loop must move
        // on before touching it again.
        if (!c.rejoin) continue;
        c.rejoin(*front);
        EXPECT_EQ(e.physics().Raycast(kForward)->collider, front) << c.name;
    }
}

// Inside a frame, destruction waits for the frame's end; the collider must leave at once.
struct DestroysThenCasts : engine::Behaviour<DestroysThenCasts> {
    static constexpr const char* kTypeName = "DestroysThenCasts";
    // Has to be set before the first tick, as Update dereferences it. It points to a collider of
    // another object, so the component does not destroy itself.
    Collider* target = nullptr;
    bool wholeObject = true;
    Collider* hitAfter = nullptr;
    // Serves twice: it keeps later updates from destroying the target again, and it lets the test
    // tell "Update never ran" from "the ray hit nothing", which both leave hitAfter null.
    bool ran = false;
    void Update() override {
        if (ran) return;
        ran = true;
        if (wholeObject)
            engine().Destroy(target->object());
        else
            engine().Destroy(*target);
        // The cast comes straight after Destroy within the same Update, while the frame is still
        // running and the target's memory has yet to be released.
        auto hit = engine().physics().Raycast(kForward);
        hitAfter = hit ? hit->collider : nullptr;
    }
};

TEST(PhysicsRaycast, DestroyedInAFrameLeavesAtOnce) {
    for (bool wholeObject : {true, false}) {
        Engine e;
        SphereCollider* front = sphereAt(e, "front", {0, 0, 0}, 1.0f);
        SphereCollider* back = sphereAt(e, "back", {0, 0, 5}, 1.0f);
        // The driver sits on an object of its own, so destroying the front object does not take
        // the running component with it.
        auto* d = e.CreateObject("driver").AddComponent<DestroysThenCasts>();
        d->target = front;
        d->wholeObject = wholeObject;
        e.tick(1.0f / 60.0f);
        ASSERT_TRUE(d->ran);
        EXPECT_EQ(d->hitAfter, back) << "whole object " << wholeObject;
        // A second cast after the tick checks that the collider also stays out once the frame's
        // end has carried out the destruction.
        EXPECT_EQ(e.physics().Raycast(kForward)->collider, back) << "whole object " << wholeObject;
    }
}

// Each shape as built, then again after its parent moved and turned: the collider follows.
TEST(PhysicsRaycast, ScaledRotatedAndMovedShapesAreHitOnTheirSurface) {
    enum Kind { Sphere, Box, MeshQuad };
    // Expected values follow from scale first, then rotation, then position. For the sphere with
    // its centre at (0, 1, 0), scale 2 gives (0, 2, 0), a quarter turn about z gives (-2, 0, 0),
    // and radius 0.5 grows to 1, so the hit is at z = -1. The box of size (1, 2, 1) scaled by (3,
    // 0.5, 1) becomes 3 x 1 x 1 around y = 1; its top is at 1.5 and x = 1.4 is still on it.
    struct Case {
        const char* name;
        Kind kind;
        // A sphere reads just dims.x as its radius, a box reads the three values as its size, and
        // a mesh ignores them, hence the empty braces in the mesh rows.
        glm::vec3 position, eulerDegrees, scale, center, dims;  // dims: radius in x, or size
        Ray ray;
        // The normal is expected to face the incoming ray, even for the quad turned by 180
        // degrees, whose back is then towards the ray.
        glm::vec3 point, normal;
    } cases[] = {
        {"sphere scaled",
         Sphere,
         {1, 2, 3},
         {0, 0, 0},
         {2, 2, 2},
         {0, 0, 0},
         {0.5f, 0, 0},
         {{1, 2, -10}, {0, 0, 1}},
         {1, 2, 2},
         {0, 0, -1}},
        {"sphere takes its largest scale",
         Sphere,
         {0, 0, 0},
         {0, 0, 0},
         {1, -3, 1},
         {0, 0, 0},
         {0.5f, 0, 0},
         {{0, 0, -10}, {0, 0, 1}},
         {0, 0, -1.5f},
         {0, 0, -1}},
        {"sphere centre scaled and turned",
         Sphere,
         {0, 0, 0},
         {0, 0, 90},
         {2, 2, 2},
         {0, 1, 0},
         {0.5f, 0, 0},
         {{-2, 0, -10}, {0, 0, 1}},
         {-2, 0, -1},
         {0, 0, -1}},
        {"box turned a quarter about y",
         Box,
         {0, 0, 5},
         {0, 90, 0},
         {1, 1, 1},
         {0, 0, 0},
         {4, 1, 1},
         {{0, 0, -10}, {0, 0, 1}},
         {0, 0, 3},
         {0, 0, -1}},
        {"box scaled per axis, hit from above",
         Box,
         {0, 1, 0},
         {0, 0, 0},
         {3, 0.5f, 1},
         {0, 0, 0},
         {1, 2, 1},
         {{1.4f, 10, 0}, {0, -1, 0}},
         {1.4f, 1.5f, 0},
         {0, 1, 0}},
        {"box tilted, hit on its face",
         Box,
         {0, 0, 0},
         {30, 0, 0},
         {1, 1, 1},
         {0, 0, 0},
         {2, 2, 2},
         {{0, 0, -10}, {0, 0, 1}},
         {0, 0, -1.0f / std::cos(glm::radians(30.0f))},
         {0, std::sin(glm::radians(30.0f)), -std::cos(glm::radians(30.0f))}},
        {"box centre offset",
         Box,
         {0, 0, 0},
         {0, 0, 0},
         {1, 1, 1},
         {3, 0, 0},
         {1, 1, 1},
         {{3, 0, -10}, {0, 0, 1}},
         {3, 0, -0.5f},
         {0, 0, -1}},
        {"mesh scaled beyond its unscaled size",
         MeshQuad,
         {0, 0, 4},
         {0, 0, 0},
         {4, 4, 1},
         {0, 0, 0},
         {},
         {{1.5f, -1.5f, -10}, {0, 0, 1}},
         {1.5f, -1.5f, 4},
         {0, 0, -1}},
        {"mesh turned, hit on its back face",
         MeshQuad,
         {0, 0, 4},
         {0, 180, 0},
         {2, 2, 2},
         {0, 0, 0},
         {},
         {{0.3f, 0.3f, -10}, {0, 0, 1}},
         {0.3f, 0.3f, 4},
         {0, 0, -1}},
        {"mesh tilted",
         MeshQuad,
         {0, 0, 0},
         {0, 45, 0},
         {4, 1, 1},
         {0, 0, 0},
         {},
         {{-0.5f, 0, -10}, {0, 0, 1}},
         {-0.5f, 0, 0.5f},
         {std::sin(glm::radians(-45.0f)), 0, -std::cos(glm::radians(45.0f))}},
    };
    for (const Case& c : cases) {
        Engine e;
        // The parent starts without any transform of its own, so the first cast sees the case's
        // local placement as its world placement.
        SceneObject& parent = e.CreateObject("parent");
        SceneObject& o = e.CreateObject("shape", &parent);
        o.transform().setLocalPosition(c.position);
        o.transform().setLocalEulerDegrees(c.eulerDegrees);
        o.transform().setLocalScale(c.scale);
        Collider* col = nullptr;
        if (c.kind == Sphere) {
            auto* s = o.AddComponent<SphereCollider>();
            s->radius = c.dims.x;
            col = s;
        } else if (c.kind == Box) {
            auto* b = o.AddComponent<BoxCollider>();
            b->size = c.dims;
            col = b;
        } else {
            auto* m = o.AddComponent<MeshCollider>();
            m->sharedMesh = quad();
            col = m;
        }
        // Set after the component has been added, like the radius, size and mesh above, so the
        // cast must use the present values and not those at the moment of joining.
        col->center = c.center;

        auto hit = e.physics().Raycast(c.ray);
        ASSERT_TRUE(hit) << c.name;
        EXPECT_EQ(hit->collider, col) << c.name;
        expectNear(hit->point, c.point, kTol, std::string(c.name) + ": point");
        expectNear(hit->normal, c.normal, kTol, std::string(c.name) + ": normal");
        // The straight distance from origin to point equals the distance along the ray because the
        // hit point lies on it.
        EXPECT_NEAR(hit->distance, glm::length(c.point - c.ray.origin), kTol) << c.name;

        // Move the whole setup: the parent turns a quarter about z and shifts.
        glm::quat turn = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
        glm::vec3 shift{5, -2, 1};
        parent.transform().setLocalRotation(turn);
        parent.transform().setLocalPosition(shift);
        // Points take the turn and the shift, directions the turn alone. The ray gets the same
        // motion as the shape, so the expected point and normal can be moved in the same way
        // instead of being worked out anew.
        Ray moved{shift + turn * c.ray.origin, turn * c.ray.direction};
        hit = e.physics().Raycast(moved);
        ASSERT_TRUE(hit) << c.name << " (moved)";
        expectNear(hit->point, shift + turn * c.point, kTol, std::string(c.name) + ": moved point");
        expectNear(hit->normal, turn * c.normal, kTol, std::string(c.name) + ": moved normal");
        // The old place is empty now.
        auto old = e.physics().Raycast(c.ray);
        // A hit along the old ray is allowed as long as it lies elsewhere, since a moved shape may
        // still cross that ray at another depth. A hit within 0.1 of the old point would mean that
        // the shape had been left behind.
        EXPECT_TRUE(!old || glm::length(old->point - c.point) > 0.1f) << c.name;
    }
}

TEST(PhysicsRaycast, ColliderSettingsChangedAfterJoiningAreFollowed) {
    Engine e;
    SphereCollider* s = sphereAt(e, "ball", {0, 0, 0}, 1.0f);
    EXPECT_NEAR(e.physics().Raycast(kForward)->point.z, -1.0f, kTol);
    s->radius = 2.0f;
    EXPECT_NEAR(e.physics().Raycast(kForward)->point.z, -2.0f, kTol);
    // A sphere takes its largest scale, so 2 along z alone doubles the radius from 2 to 4 and
    // brings the front to z = -4.
    s->object().transform().setLocalScale({1, 1, 2});
    EXPECT_NEAR(e.physics().Raycast(kForward)->point.z, -4.0f, kTol);
    s->center = {0, 0, 1};  // scaled with the object: 2 units forward
    // The centre is now at z = 2 and the radius still 4, so the front is at 2 - 4 = -2.
    EXPECT_NEAR(e.physics().Raycast(kForward)->point.z, -2.0f, kTol);
}

TEST(PhysicsRaycast, MeshColliderTakesAnotherMeshAndRejectsBrokenOnes) {
    Engine e;
    SceneObject& o = e.CreateObject("slab");
    auto* m = o.AddComponent<MeshCollider>();
    EXPECT_FALSE(e.physics().Raycast(kForward));  // no mesh yet: nothing to hit

    m->sharedMesh = quad();
    ASSERT_TRUE(e.physics().Raycast(kForward));

    auto bigger = quad();
    // The corners move from 0.5 to 5, so the ray at (4, 4) passes the old quad and can hit only if
    // the new mesh has replaced it.
    for (auto& v : bigger->vertices)
        v *= 10.0f;
    m->sharedMesh = bigger;
    EXPECT_TRUE(e.physics().Raycast({{4, 4, -10}, {0, 0, 1}}));

    // Each spoil breaks a good quad in one way: index 9 where there are 4 vertices, 5 indices
    // instead of 6, or a coordinate that is not a number. The logged text is the part of the
    // message that must name that fault.
    struct Broken {
        const char* name;
        void (*spoil)(engine::Mesh&);
        const char* logged;
    } broken[] = {
        {"index out of range", [](engine::Mesh& x) { x.triangles[4] = 9; }, "triangle index 9"},
        {"partial triangle", [](engine::Mesh& x) { x.triangles.pop_back(); }, "multiple of three"},
        {"NaN vertex",
         [](engine::Mesh& x) { x.vertices[1].x = std::numeric_limits<float>::quiet_NaN(); },
         "not a finite number"},
    };
    for (const Broken& b : broken) {
        auto bad = quad();
        b.spoil(*bad);
        // The log keeps growing over the loop, so the count is taken before each bad mesh and
        // compared with exactly one more, although two casts follow.
        size_t before = e.log().history().size();
        m->sharedMesh = bad;
        EXPECT_FALSE(e.physics().Raycast(kForward)) << b.name;
        EXPECT_FALSE(e.physics().Raycast(kForward)) << b.name;  // and no second complaint
        ASSERT_EQ(e.log().history().size(), before + 1) << b.name;
        EXPECT_NE(e.log().history().back().find(b.logged), std::string::npos)
            << b.name << ": " << e.log().history().back();
        // The message must also carry the object's name, so that whoever reads the log can find
        // the collider at fault.
        EXPECT_NE(e.log().history().back().find("\"slab\""), std::string::npos) << b.name;
    }
    // Rejecting a mesh must not put the collider out of use: a good one assigned later is hit
    // again.
    m->sharedMesh = quad();
    EXPECT_TRUE(e.physics().Raycast(kForward));
}

// A collider type the world has no shape for is reported once and never hit.
struct OddCollider : engine::Behaviour<OddCollider, Collider> {
    static constexpr const char* kTypeName = "OddCollider";
};

TEST(PhysicsRaycast, UnknownColliderTypeTakesNoShape) {
    Engine e;
    e.CreateObject("odd").AddComponent<OddCollider>();
    EXPECT_FALSE(e.physics().Raycast(kForward));
    EXPECT_FALSE(e.physics().Raycast(kForward));
    // The whole history is counted, so this demands one report for two casts and also that nothing
    // else was logged.
    ASSERT_EQ(e.log().history().size(), 1u);
    EXPECT_NE(e.log().history()[0].find("OddCollider on \"odd\""), std::string::npos)
        << e.log().history()[0];
}

// A body's colliders form one compound: a hit must name the collider that was hit.
TEST(PhysicsRaycast, NamesTheHitColliderOfABodyWithSeveral) {
    Engine e;
    SceneObject& o = e.CreateObject("pair");
    auto* rb = o.AddComponent<engine::Rigidbody>();
    // Kinematic, so the body is placed by its transform and not by forces. The two colliders sit 4
    // units apart, which lets a ray at x = -2 or x = 2 meet one without the other.
    rb->isKinematic = true;
    auto* left = o.AddComponent<SphereCollider>();
    left->center = {-2, 0, 0};
    auto* right = o.AddComponent<BoxCollider>();
    right->center = {2, 0, 0};
    auto* behind = sphereAt(e, "behind", {2, 0, 5}, 1.0f);

    EXPECT_EQ(e.physics().Raycast({{-2, 0, -10}, {0, 0, 1}})->collider, left);
    EXPECT_EQ(e.physics().Raycast({{2, 0, -10}, {0, 0, 1}})->collider, right);
    right->layer = PhysicsWorld::kIgnoreRaycastLayer;
    // The ignored box must let the ray through to the sphere behind it, while the other collider
    // of the same body can still be hit.
    EXPECT_EQ(e.physics().Raycast({{2, 0, -10}, {0, 0, 1}})->collider, behind);
    EXPECT_EQ(e.physics().Raycast({{-2, 0, -10}, {0, 0, 1}})->collider, left);
    left->setEnabled(false);
    // The sphere behind reaches from x = 1 to x = 3, so at x = -2 nothing remains once the left
    // collider is disabled.
    EXPECT_FALSE(e.physics().Raycast({{-2, 0, -10}, {0, 0, 1}}));
    // Without its Rigidbody the colliders stay, as static ones.
    left->setEnabled(true);
    e.Destroy(*rb);
    EXPECT_EQ(e.physics().Raycast({{-2, 0, -10}, {0, 0, 1}})->collider, left);
}

// Templates are usually kept inactive; a spawned copy joins the world with its own shape.
TEST(PhysicsRaycast, SpawnedCopiesJoinTheWorld) {
    Engine e;
    SphereCollider* original = sphereAt(e, "template", {0, 0, 0}, 1.0f);
    original->object().SetActive(false);
    EXPECT_FALSE(e.physics().Raycast(kForward));
    SceneObject& copy =
        e.Instantiate(original->object(), {4, 0, 0}, glm::quat(1, 0, 0, 0), nullptr);
    // The copy's centre is 4 units to the side and its radius 1, so it spans x = 3 to 5. The ray
    // along x = 0 therefore tests the template alone, and the ray at x = 4 the copy alone.
    copy.SetActive(true);
    auto hit = e.physics().Raycast({{4, 0, -20}, {0, 0, 1}});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject, &copy);
    EXPECT_NE(hit->collider, original);
    EXPECT_FALSE(e.physics().Raycast(kForward)) << "the template stays out";
    original->object().SetActive(true);
    EXPECT_EQ(e.physics().Raycast(kForward)->collider, original);
    EXPECT_EQ(e.physics().Raycast({{4, 0, -20}, {0, 0, 1}})->gameObject, &copy);
}

// The touch road: a ray from the main camera through a finger's pixel onto a ball at the origin.
TEST(PhysicsRaycast, ScreenRayFromTheMainCameraFindsTheBall) {
    Engine e;
    SceneObject& camObject = e.CreateObject("Main Camera");
    // The camera is 15 units in front of the ball, and pixel (540, 960) looks straight along z, so
    // the first hit is at z = -2.
    camObject.transform().setLocalPosition({0, 0, -15});
    auto* cam = camObject.AddComponent<engine::Camera>();
    auto* ball = sphereAt(e, "ball", {0, 0, 0}, 2.0f);
    // 2 units right of the centre at the ball's depth (z = 0) is 540 + 2 / 4.871 * 540 pixels.
    auto hit = e.physics().Raycast(cam->ScreenPointToRay({540, 960, 0}));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, ball);
    expectNear(hit->point, {0, 0, -2}, kTol, "centre");
    // Seen from 15 units away, the outline of a ball of radius 2 crosses the plane z = 0 at 2 * 15
    // / sqrt(15 * 15 - 2 * 2), about 2.02. Aiming at 1.9 must therefore hit and aiming at 2.1 must
    // miss.
    EXPECT_TRUE(e.physics().Raycast(cam->ScreenPointToRay({540 + 1.9f / 4.8714f * 540, 960, 0})));
    EXPECT_FALSE(e.physics().Raycast(cam->ScreenPointToRay({540 + 2.1f / 4.8714f * 540, 960, 0})));
}

}  // namespace
