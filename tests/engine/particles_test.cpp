// The particle system: emission (rate, bursts, cycles, the cap), play and stop as traced, the
// simulation, collisions and what they report, and spawned copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "engine/particles/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/engine.h"

namespace {

using engine::Engine;
using engine::ParticleSystem;
using engine::SceneObject;

// Keeps the play and stop calls as "path:play" or "path:stop" in the order they arrive, so a test
// can compare the whole list and catch a missing, repeated or misplaced event.
class ParticleTrace : public engine::TraceSink {
  public:
    std::vector<std::string> events;
    void particles(std::string_view path, bool play) override {
        events.push_back(std::string(path) + (play ? ":play" : ":stop"));
    }
};

// Records the collision reports its object receives, as "receiver<-other".
class HitProbe : public engine::Behaviour<HitProbe> {
  public:
    static constexpr const char* kTypeName = "HitProbe";
    // Borrowed from the test, which must set it before the first collision: the handler
    // dereferences it without a null check.
    std::vector<std::string>* out = nullptr;
    void OnParticleCollision(SceneObject& other) override {
        out->push_back(object().name() + "<-" + other.name());
    }
};

// An engine with the trace attached for its whole life. Members are destroyed in reverse order, so
// the trace goes before the engine; the destructor detaches it first, or the engine would tear
// down its objects while holding a pointer to a dead sink.
struct World {
    Engine e;
    ParticleTrace trace;
    World() { e.setTrace(&trace); }
    ~World() { e.setTrace(nullptr); }
    // Adds a system with a quiet baseline: no rate, no speed and a life of 100 s. Unless a test
    // changes these, nothing is emitted over time, particles stay where they start, and none
    // expires, so the live count equals the number emitted. The component belongs to its scene
    // object, so the reference is good only while that object lives.
    ParticleSystem& system(const std::string& name = "fx", SceneObject* parent = nullptr) {
        SceneObject& o = e.CreateObject(name, parent);
        auto* ps = o.AddComponent<ParticleSystem>();
        ps->rateOverTime = 0.0f;
        ps->startSpeed = {0.0f, 0.0f};
        ps->startLifetime = {100.0f, 100.0f};
        return *ps;
    }
    // The default step of a quarter second is exact in binary, so sums such as 0.5 and 1.0 carry
    // no rounding error and the expected counts can be exact.
    void frames(int n, float dt = 0.25f) {
        for (int i = 0; i < n; ++i)
            e.tick(dt);
    }
};

TEST(ParticlesTrace, PlayAndStopAreTracedOnlyWhenTheyChangeSomething) {
    using Call = std::function<void(ParticleSystem&, World&)>;
    Call play = [](ParticleSystem& p, World&) { p.Play(); };
    Call stop = [](ParticleSystem& p, World&) { p.Stop(); };
    // One long frame of 1 s, twice the 0.5 s duration set below, so a single call is enough to
    // pass the end of a cycle.
    Call second = [](ParticleSystem&, World& w) { w.frames(1, 1.0f); };
    struct Case {
        const char* what;
        bool looping;
        std::vector<Call> calls;
        std::vector<std::string> expected;
    };
    // In the one-shot case the first long frame ends the cycle and traces the stop. The second
    // frame and the explicit stop then find a stopped system and must add nothing, which leaves
    // one play and one stop.
    const Case cases[] = {
        {"stop of a stopped system", true, {stop}, {}},
        {"play twice, stop twice", true, {play, play, stop, stop}, {"fx:play", "fx:stop"}},
        {"play again after a stop", true, {play, stop, play}, {"fx:play", "fx:stop", "fx:play"}},
        {"a one-shot stops by itself after its cycle, once",
         false,
         {play, second, second, stop},
         {"fx:play", "fx:stop"}},
        {"a looping system keeps playing past its cycle",
         true,
         {play, second, second},
         {"fx:play"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case, so that no event or particle carries over from the case
        // before.
        World w;
        ParticleSystem& ps = w.system();
        ps.looping = c.looping;
        ps.duration = 0.5f;
        for (const auto& call : c.calls)
            call(ps, w);
        EXPECT_EQ(w.trace.events, c.expected);
    }
}

TEST(ParticlesEmission, RateBurstsAndCyclesEmitTheRightCounts) {
    struct Case {
        const char* what;
        float rate;
        int burst;
        bool looping;
        float duration;
        int frames;  // of 0.25 s
        int expected;
    };
    // With frames of 0.25 s, a rate of 8 over 4 frames gives 8 * 1.0 = 8. The looping burst runs
    // 1.25 s with cycles of 0.5 s, so it fires at 0, 0.5 and 1.0: 3 * 5 = 15. Rate and burst
    // together give 4 * 0.5 + 3 = 5. The one-shot's rate counts only for its 0.5 s cycle, 4 * 0.5
    // = 2, although 2 s are run.
    const Case cases[] = {
        {"rate over time", 8.0f, 0, true, 10.0f, 4, 8},
        {"one burst, at the first frame", 0.0f, 10, false, 0.1f, 1, 10},
        {"a one-shot bursts once", 0.0f, 10, false, 0.1f, 8, 10},
        {"a loop bursts at each cycle start", 0.0f, 5, true, 0.5f, 5, 15},
        {"rate and burst together", 4.0f, 3, true, 10.0f, 2, 5},
        {"a one-shot's rate ends with its cycle", 4.0f, 0, false, 0.5f, 8, 2},
        {"the cap", 1000.0f, 0, true, 10.0f, 4, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        ParticleSystem& ps = w.system();
        // Higher than every expected count but the last, so only the case that asks for 1000
        // particles in one second runs into it.
        ps.maxParticles = 50;
        ps.rateOverTime = c.rate;
        ps.burstCount = c.burst;
        ps.looping = c.looping;
        ps.duration = c.duration;
        ps.Play();
        w.frames(c.frames);
        EXPECT_EQ(ps.particleCount(), c.expected);
    }
}

TEST(ParticlesEmission, StopEndsEmissionAndLiveParticlesFinishTheirLives) {
    World w;
    ParticleSystem& ps = w.system();
    ps.rateOverTime = 8.0f;
    ps.startLifetime = {1.0f, 1.0f};
    ps.Play();
    w.frames(2);
    // Two frames are 0.5 s, and 8 * 0.5 = 4 particles. None is older than half a second, so all
    // are still inside their 1 s life when emission stops.
    int live = ps.particleCount();
    ASSERT_EQ(live, 4);
    ps.Stop();
    EXPECT_FALSE(ps.isPlaying());
    // Playing and being alive are separate: a stopped system stays alive until its last particle
    // has gone.
    EXPECT_TRUE(ps.isAlive());
    w.frames(1);
    EXPECT_LE(ps.particleCount(), live);
    EXPECT_GT(ps.particleCount(), 0);
    // Five frames after the stop make 1.25 s, longer than the full life of even the youngest
    // particle, so the count must reach zero.
    w.frames(4);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isAlive());
}

TEST(ParticlesEmission, StorageIsReservedOnceAndNeverMoves) {
    World w;
    ParticleSystem& ps = w.system();
    ps.maxParticles = 64;
    ps.rateOverTime = 120.0f;
    // An average life of about 0.4 s at 120 a second keeps some 48 particles alive under a cap of
    // 64, with births and deaths mixed all the time, which is what would expose a reallocation.
    ps.startLifetime = {0.2f, 0.6f};
    ps.Play();
    w.frames(1, 1.0f / 60.0f);
    // Taken after the first frame, once storage is in use. Any later growth of the buffer would
    // change this address and leave pointers into it dangling.
    const engine::Particle* first = ps.particles().data();
    // Particles are born and retired for ten seconds, at and below the cap.
    for (int i = 0; i < 600; ++i) {
        w.frames(1, 1.0f / 60.0f);
        ASSERT_EQ(ps.particles().data(), first);
        ASSERT_LE(ps.particleCount(), 64);
    }
}

TEST(ParticlesSimulation, StartValuesStayWithinTheirRanges) {
    World w;
    ParticleSystem& ps = w.system();
    ps.startSpeed = {2.0f, 3.0f};
    ps.startSize = {0.1f, 0.2f};
    ps.startLifetime = {1.0f, 2.0f};
    // The two ends need not be ordered channel by channel: red rises from 0 to 1 while blue falls
    // from 1 to 0, and green is the same at both ends. The checks on green and on the red and blue
    // sum rest on these values.
    ps.startColorMin = {0.0f, 0.5f, 1.0f, 0.2f};
    ps.startColorMax = {1.0f, 0.5f, 0.0f, 0.4f};
    ps.shapeRadius = 0.5f;
    ps.object().transform().setLocalPosition({3, 4, 5});
    // Emits directly, without Play and without a frame, so the values read below are the start
    // values, before any motion, fading or ageing.
    ps.Emit(300);
    ASSERT_EQ(ps.particleCount(), 300);
    for (const auto& p : ps.particles()) {
        // Speed is recomputed from the velocity vector, so it may miss its range by rounding; size
        // and lifetime are compared without any tolerance.
        float speed = glm::length(p.velocity);
        EXPECT_GE(speed, 2.0f - 1e-4f);
        EXPECT_LE(speed, 3.0f + 1e-4f);
        EXPECT_GE(p.size, 0.1f);
        EXPECT_LE(p.size, 0.2f);
        EXPECT_GE(p.lifetime, 1.0f);
        EXPECT_LE(p.lifetime, 2.0f);
        EXPECT_LE(glm::length(p.position - glm::vec3(3, 4, 5)), 0.5f + 1e-4f);
        EXPECT_FLOAT_EQ(p.color.g, 0.5f);
        // One draw mixes the two ends: red rises exactly as blue falls.
        EXPECT_NEAR(p.color.r + p.color.b, 1.0f, 1e-5f);
        EXPECT_GE(p.color.a, 0.2f - 1e-6f);
        EXPECT_LE(p.color.a, 0.4f + 1e-6f);
    }
}

TEST(ParticlesSimulation, ConeEmitsAroundItsAxisTurnedWithTheObject) {
    World w;
    ParticleSystem& ps = w.system();
    ps.shape = ParticleSystem::Shape::Cone;
    ps.coneDirection = {0, 1, 0};
    ps.coneAngle = 20.0f;
    // The speed must not be zero, because the direction is recovered below by normalizing the
    // velocity.
    ps.startSpeed = {1.0f, 1.0f};
    // A quarter turn about z takes the local up axis to world -x.
    ps.object().transform().setLocalEulerDegrees({0, 0, 90});
    ps.Emit(200);
    float cosLimit = std::cos(glm::radians(20.0f));
    // Holds the smallest cosine seen, which is the widest angle, since the cosine falls as the
    // angle grows. It starts at 1, the axis itself, so an empty system would also fail the last
    // check.
    float widest = 1.0f;
    for (const auto& p : ps.particles()) {
        float c = glm::dot(glm::normalize(p.velocity), glm::vec3(-1, 0, 0));
        EXPECT_GE(c, cosLimit - 1e-4f);
        widest = std::min(widest, c);
    }
    EXPECT_LT(widest, std::cos(glm::radians(10.0f)));  // the cone is used, not just its axis
}

TEST(ParticlesSimulation, GravityDragFadeAndSizeOverTheLife) {
    World w;
    ParticleSystem& ps = w.system();
    ps.gravity = {0, -10, 0};
    ps.startLifetime = {2.0f, 2.0f};
    ps.startSize = {1.0f, 1.0f};
    ps.endSizeFactor = 0.0f;
    ps.fadeOut = true;
    ps.Emit(1);
    // Ten frames of 0.1 s: under gravity alone the path is exact, -g t^2 / 2 after one second.
    w.frames(10, 0.1f);
    // One second of a two second life has passed, so fading and shrinking are both halfway: alpha
    // and size go from 1 towards 0 and stand at 0.5. The velocity is -10 * 1 = -10 and the height
    // -10 * 1 / 2 = -5.
    ASSERT_EQ(ps.particleCount(), 1);
    const engine::Particle& p = ps.particles()[0];
    EXPECT_NEAR(p.velocity.y, -10.0f, 1e-4f);
    EXPECT_NEAR(p.position.y, -5.0f, 1e-4f);
    EXPECT_NEAR(p.color.a, 0.5f, 1e-4f);  // half its life
    EXPECT_NEAR(p.size, 0.5f, 1e-4f);

    ParticleSystem& slow = w.system("slow");
    // Drag decays the speed exponentially, so one frame of 0.25 s leaves 4 * e^-0.25, about 3.12.
    // A plain linear step would give 4 * 0.75 = 3 and fail.
    slow.drag = 1.0f;
    slow.startSpeed = {4.0f, 4.0f};
    slow.Emit(1);
    w.frames(1, 0.25f);
    EXPECT_NEAR(glm::length(slow.particles()[0].velocity), 4.0f * std::exp(-0.25f), 1e-4f);
}

TEST(ParticlesCollision, PlaneStopsParticlesAndReportsOncePerFramePerObject) {
    struct Case {
        const char* what;
        float lifetimeLoss;
        bool send;
        int liveAfter;     // of 20 particles, once they reached the plane
        int reportFrames;  // frames with reports
    };
    // Reports are counted by frame, not by particle: 20 hits in one step make one frame with
    // reports. A lifetime loss of 1 takes the whole life at the hit, yet that hit is still
    // reported.
    const Case cases[] = {
        {"bounce and report", 0.0f, true, 20, 1},
        {"a hit kills", 1.0f, true, 0, 1},
        {"silent", 0.0f, false, 20, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        std::vector<std::string> reports;
        SceneObject& floor = w.e.CreateObject("Floor");
        floor.transform().setLocalPosition({0, -1, 0});
        floor.AddComponent<HitProbe>()->out = &reports;
        ParticleSystem& ps = w.system("Spray");
        ps.object().AddComponent<HitProbe>()->out = &reports;
        ps.shape = ParticleSystem::Shape::Cone;
        ps.coneDirection = {0, -1, 0};
        // With no spread and one fixed speed the 20 particles move as one. They fall 0.4 a step,
        // to -0.4, -0.8 and then past the plane at -1 in the third step.
        ps.coneAngle = 0.0f;
        ps.startSpeed = {4.0f, 4.0f};
        ps.collision = ParticleSystem::CollisionMode::Plane;
        ps.collisionPlane = &floor;
        ps.bounce = 0.5f;
        ps.lifetimeLoss = c.lifetimeLoss;
        ps.sendCollisionMessages = c.send;
        ps.Emit(20);
        int framesWithReports = 0;
        // 0.1 s steps: all 20 cross the plane in the third step, together.
        for (int i = 0; i < 4; ++i) {
            std::size_t before = reports.size();
            w.frames(1, 0.1f);
            if (reports.size() > before) {
                ++framesWithReports;
                // One message for the system's object and one for the plane's object, however many
                // particles hit in that frame.
                EXPECT_EQ(reports.size() - before, 2u);
            }
            for (const auto& p : ps.particles())
                EXPECT_GE(p.position.y, -1.0f);
        }
        EXPECT_EQ(ps.particleCount(), c.liveAfter);
        EXPECT_EQ(framesWithReports, c.reportFrames);
        if (c.send) {
            ASSERT_EQ(reports.size(), 2u);
            // The system's own object is told first and the object it hit second; the test fixes
            // this order.
            EXPECT_EQ(reports[0], "Spray<-Floor");
            EXPECT_EQ(reports[1], "Floor<-Spray");
        }
        for (const auto& p : ps.particles())
            EXPECT_GT(p.velocity.y, 0.0f);  // bounced back up
    }
}

TEST(ParticlesCollision, WorldModeBouncesOffThreeDColliders) {
    World w;
    SceneObject& wall = w.e.CreateObject("Wall");
    wall.transform().setLocalPosition({0, -2, 0});
    // The box is 1 high and centred at -2, so its top face lies at -1.5, the height checked below.
    wall.AddComponent<engine::BoxCollider>()->size = {10, 1, 10};
    engine::Ray probe{{0, 5, 0}, {0, -1, 0}};
    // Confirms that physics already sees the collider, so that a later failure points at the
    // particles and not at the setup.
    ASSERT_TRUE(w.e.physics().Raycast(probe)) << "a ray down at the wall misses it";
    std::vector<std::string> reports;
    wall.AddComponent<HitProbe>()->out = &reports;
    ParticleSystem& ps = w.system("Spray");
    ps.shape = ParticleSystem::Shape::Cone;
    ps.coneDirection = {0, -1, 0};
    ps.coneAngle = 0.0f;
    ps.startSpeed = {4.0f, 4.0f};
    ps.collision = ParticleSystem::CollisionMode::World;
    ps.Emit(5);
    // At 0.4 a step the particles need four steps to pass the 1.5 down to the wall, so six frames
    // cover the hit and some of the way back.
    w.frames(6, 0.1f);
    for (const auto& p : ps.particles())
        EXPECT_GE(p.position.y, -1.5f - 1e-3f);
    // Guards the index below, and shows that a hit happened; the position check alone would also
    // pass if the particles had never reached the wall.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0], "Wall<-Spray");
}

TEST(ParticlesSpawn, CopyStartsStoppedEmptyAndPointsIntoItself) {
    World w;
    SceneObject& outside = w.e.CreateObject("OutsidePlane");
    SceneObject& tmpl = w.e.CreateObject("Template");
    SceneObject& inner = w.e.CreateObject("InnerPlane", &tmpl);
    ParticleSystem& a = w.system("A", &tmpl);
    a.collision = ParticleSystem::CollisionMode::Plane;
    // This plane lies inside the template, so the copy must point at its own copy of it. The other
    // system's plane lies outside and must stay shared.
    a.collisionPlane = &inner;
    ParticleSystem& b = w.system("B", &tmpl);
    b.collisionPlane = &outside;
    a.rateOverTime = 8.0f;
    a.Play();
    w.frames(2);
    // The template is running with live particles when it is copied, so any play state or particle
    // that leaked into the copy would show.
    ASSERT_GT(a.particleCount(), 0);

    SceneObject& copy = w.e.Instantiate(tmpl, nullptr);
    auto* ca = copy.Find("A")->GetComponent<ParticleSystem>();
    auto* cb = copy.Find("B")->GetComponent<ParticleSystem>();
    EXPECT_FALSE(ca->isPlaying());
    EXPECT_EQ(ca->particleCount(), 0);
    // Settings are copied though the running state is not.
    EXPECT_EQ(ca->rateOverTime, 8.0f);
    EXPECT_EQ(ca->collisionPlane, copy.Find("InnerPlane"));
    EXPECT_EQ(cb->collisionPlane, &outside);
}

}  // namespace

// ---------------------------------------------------------------- frame rates and hiding

namespace {

// A soap-flake-like emitter run for `seconds` of game time in frames of `dt` (a `stall`-second
// frame at `stallAt`, when given): what is alive at the end and where one early particle is.
struct RateRun {
    int live = 0;
    glm::vec3 tracked{0.0f};
};

// Runs two systems side by side. A single particle with drag and gravity but no collision gives an
// exact path to compare, while a steady stream that dies on the floor gives a population to count.
RateRun runAt(float dt, float seconds, float stallAt = -1.0f, float stall = 0.0f) {
    World w;
    SceneObject& floor = w.e.CreateObject("floor");
    floor.transform().setLocalPosition({0, -3, 0});
    ParticleSystem& probe = w.system("probe");
    probe.gravity = {0, -9, 0};
    probe.drag = 0.5f;
    probe.startSpeed = {2.0f, 2.0f};
    probe.shape = ParticleSystem::Shape::Cone;
    probe.coneAngle = 0.0f;
    probe.coneDirection = {1, 1, 0};
    // Keeps the 100 s life of the baseline, so it is still the first particle when its position is
    // read at the end.
    probe.Emit(1);
    ParticleSystem& flakes = w.system("flakes");
    flakes.rateOverTime = 20.0f;
    flakes.startLifetime = {0.8f, 1.4f};
    flakes.startSpeed = {0.8f, 2.2f};
    flakes.gravity = {0, -9, 0};
    flakes.collision = ParticleSystem::CollisionMode::Plane;
    flakes.collisionPlane = &floor;
    flakes.lifetimeLoss = 1.0f;
    flakes.Play();
    float t = 0.0f;
    // The margin absorbs rounding in the summed steps; without it a total just short of the end
    // would add one more frame.
    while (t < seconds - 1e-4f) {
        // The window is one frame wide, so the long step replaces a single normal one, and a
        // negative start turns it off. A 0.5 s stall at 60 fps stands for 30 frames, so the run
        // still ends on the same moment.
        float step = (stallAt >= 0.0f && t >= stallAt && t < stallAt + dt) ? stall : dt;
        w.e.tick(step);
        t += step;
    }
    return {flakes.particleCount(), probe.particles()[0].position};
}

}  // namespace

TEST(ParticlesFrameRate, TheSameAtTenToAHundredAndFortyFourFramesASecondAndThroughAHitch) {
    const RateRun at60 = runAt(1.0f / 60.0f, 3.0f);
    // Without enough flakes in the reference run, the loose comparison of counts below would prove
    // little.
    ASSERT_GT(at60.live, 5);
    struct Case {
        const char* what;
        float dt, stallAt, stall;
    };
    const Case cases[] = {
        {"10 fps", 0.1f, -1, 0},           {"12 fps", 1.0f / 12.0f, -1, 0},
        {"20 fps", 0.05f, -1, 0},          {"30 fps", 1.0f / 30.0f, -1, 0},
        {"144 fps", 1.0f / 144.0f, -1, 0}, {"a 0.5 s hitch at 60 fps", 1.0f / 60.0f, 1.0f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Lifetimes and speeds are drawn from ranges, so the counts need not match exactly. The
        // allowed difference of 3 is 0.15 s of emission at 20 a second.
        RateRun r = runAt(c.dt, 3.0f, c.stallAt, c.stall);
        // The same path (to a hundredth of a unit after three seconds of flight) ...
        EXPECT_NEAR(r.tracked.x, at60.tracked.x, 0.01f);
        EXPECT_NEAR(r.tracked.y, at60.tracked.y, 0.01f);
        // ... and about as many flakes in the air, not a clump and not a gap.
        EXPECT_NEAR(r.live, at60.live, 3);
    }
}

TEST(ParticlesHidden, AHiddenSystemStopsAndLetsGoOfItsParticles) {
    World w;
    SceneObject& group = w.e.CreateObject("group");
    ParticleSystem& ps = w.system("fx", &group);
    ps.rateOverTime = 50.0f;
    ps.Play();
    w.frames(4);
    ASSERT_GT(ps.particleCount(), 0);
    // Drops the play event, so the next check sees only what hiding causes.
    w.trace.events.clear();
    // Hides the parent and not the system's own object, so the change has to reach down the
    // hierarchy.
    group.SetActive(false);
    EXPECT_EQ(w.trace.events, (std::vector<std::string>{"group/fx:stop"}));
    // Showing the group again must not restart the system: it stays stopped and empty until
    // something calls Play.
    group.SetActive(true);
    w.frames(4);
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_EQ(ps.particleCount(), 0);
}
