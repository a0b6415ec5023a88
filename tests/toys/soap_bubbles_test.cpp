// Soap bubbles: the gun's clock and spawn line, each bubble's draw, rise and sway, bursting
// by a press, the end of a life, pausing with the group, and the collision sound.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/particles/particle_system.h"
#include "engine/physics2d/collider2d.h"
#include "engine/ui/widgets.h"
#include "game/toys/toy_scenes.h"
#include "toy_world.h"
#include "toys/soap_bubbles.h"

namespace {

using engine::SceneObject;
using toys::SoapBubble;
using toys::SoapBubblesGun;
using toytest::takePlays;

// A gun at (10, -3) (away from the spawn line's x values on purpose) under a group, its
// template under an inactive holder, and three pop sources.
struct Bubbles {
    toytest::ToyWorld w;
    SceneObject* group = nullptr;
    SceneObject* tmpl = nullptr;
    SoapBubblesGun* gun = nullptr;
    std::vector<engine::Ref<engine::AudioSource>> pops;

    explicit Bubbles(float rate, const std::function<void(SoapBubble&)>& settings = {}) {
        w.load([&](engine::Engine& e) {
            group = &e.CreateObject("Group");
            pops = w.sources("Pops", 3, group);
            SceneObject& holder = e.CreateObject("Templates", group);
            holder.SetActive(false);
            tmpl = &e.CreateObject("Bubble", &holder);
            auto* r = tmpl->AddComponent<engine::SpriteRenderer>();
            auto* c = tmpl->AddComponent<engine::CircleCollider2D>();
            c->radius = 0.5f;
            auto* puff = e.CreateObject("Puff", tmpl).AddComponent<engine::ParticleSystem>();
            puff->looping = false;
            puff->duration = 0.1f;
            puff->rateOverTime = 0.0f;
            puff->burstCount = 8;
            auto* b = tmpl->AddComponent<SoapBubble>();
            b->upSpeed = 2.0f;
            b->upSpeedFork = 0.0f;
            b->sideMagnitude = 0.0f;
            b->sideFrequency = 1.0f;
            b->lifetime = 1000.0f;
            b->explodeParticles = puff;
            b->renderer = r;
            b->collider = c;
            if (settings) settings(*b);
            SceneObject& g = e.CreateObject("Gun", group);
            g.transform().setLocalPosition({10.0f, -3.0f, 0.0f});
            gun = g.AddComponent<SoapBubblesGun>();
            gun->soapBubbleTemplate = tmpl;
            gun->rate = rate;
            gun->popSounds = pops;
        });
    }
    // The gun's bubbles in play: those at their end are put away (inactive), not destroyed.
    int live() const {
        int n = 0;
        for (int i = 0; i < gun->object().childCount(); ++i)
            n += gun->object().child(i).activeSelf();
        return n;
    }
    SoapBubble& bubble(int i) const { return *gun->object().child(i).GetComponent<SoapBubble>(); }
    // A bubble placed by hand under the gun, as the gun would spawn it.
    SoapBubble& spawnAt(glm::vec3 at) {
        return *w.e.Instantiate(*tmpl, at, glm::quat(1, 0, 0, 0), &gun->object())
                    .GetComponent<SoapBubble>();
    }
};

// ---------------------------------------------------------------- the gun

TEST(SoapBubblesGun, ShootsOncePerPeriodPlusOneFrameDroppingTheExcess) {
    struct Case {
        const char* what;
        float rate;
        float dt;
        std::vector<int> shotFrames;  // 1-based frames in which a bubble appears, up to 9
    };
    const Case cases[] = {
        // The clock reaches the period, then the next frame shoots without adding its time.
        {"period of two frames", 2.0f, 0.25f, {3, 6, 9}},
        {"excess over the period dropped", 2.0f, 0.3f, {3, 6, 9}},
        {"period shorter than a frame", 10.0f, 0.25f, {2, 4, 6, 8}},
        {"period of exactly one frame", 4.0f, 0.25f, {2, 4, 6, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bubbles b(c.rate);
        std::vector<int> shots;
        for (int f = 1; f <= 9; ++f) {
            int before = b.live();
            b.w.frame(c.dt);
            if (b.live() > before) shots.push_back(f);
            EXPECT_LE(b.live() - before, 1);
        }
        EXPECT_EQ(shots, c.shotFrames);
    }
}

TEST(SoapBubblesGun, RateZeroMeansOneBubblePerHundredSeconds) {
    Bubbles b(0.0f);
    b.w.frames(99 * 60);
    EXPECT_EQ(b.live(), 0);
    b.w.frames(2 * 60);  // past 100 s
    EXPECT_EQ(b.live(), 1);
    b.w.frames(98 * 60);
    EXPECT_EQ(b.live(), 1);
    b.w.frames(2 * 60);
    EXPECT_EQ(b.live(), 2);
    EXPECT_FLOAT_EQ(b.gun->rate, 0.01f);
}

TEST(SoapBubblesGun, NegativeRateIsTreatedAsHardlyEver) {
    Bubbles b(-5.0f);
    b.w.frames(60);
    EXPECT_EQ(b.live(), 0);
}

TEST(SoapBubblesGun, SpawnsAtWholeXFromMinusFourToThreeOnTheGunsHeight) {
    Bubbles b(60.0f);
    std::set<float> xs;
    for (int f = 0; f < 800; ++f) {
        int before = b.live();
        b.w.frame(1.0f / 60.0f);
        if (b.live() == before) continue;
        // Straight from the spawn, before the copy's first frame.
        SceneObject& o = b.gun->object().child(b.live() - 1);
        glm::vec3 p = o.transform().position();
        EXPECT_FLOAT_EQ(p.x, std::round(p.x));
        EXPECT_FLOAT_EQ(p.y, -3.0f);
        EXPECT_FLOAT_EQ(p.z, 0.0f);
        EXPECT_EQ(o.transform().rotation(), glm::quat(1, 0, 0, 0));
        xs.insert(p.x);
    }
    EXPECT_GT(b.live(), 300);
    EXPECT_EQ(xs, (std::set<float>{-4, -3, -2, -1, 0, 1, 2, 3}));
}

// ---------------------------------------------------------------- a bubble's draw and motion

TEST(SoapBubble, DrawsItsSpeedSwayAndScaleWithinTheirSpreads) {
    Bubbles b(60.0f, [](SoapBubble& t) {
        t.upSpeed = 2.0f;
        t.upSpeedFork = 0.5f;
        t.sideMagnitude = 1.0f;
        t.sideFrequency = 2.0f;
    });
    b.w.frames(400);
    ASSERT_GT(b.live(), 150);
    float lo[4] = {1e9f, 1e9f, 1e9f, 1e9f}, hi[4] = {-1e9f, -1e9f, -1e9f, -1e9f};
    for (int i = 0; i + 1 < b.live(); ++i) {  // the newest may not have had its first frame
        SoapBubble& s = b.bubble(i);
        glm::vec3 scale = s.transform().localScale();
        EXPECT_EQ(scale.x, scale.y);
        EXPECT_EQ(scale.x, scale.z);
        float v[4] = {s.upSpeed, s.sideMagnitude, s.sideFrequency, scale.x};
        for (int k = 0; k < 4; ++k) {
            lo[k] = std::min(lo[k], v[k]);
            hi[k] = std::max(hi[k], v[k]);
        }
        EXPECT_FLOAT_EQ(s.startPosition().y, -3.0f);
    }
    const float expectLo[4] = {1.5f, 0.5f, 1.0f, 0.3f}, expectHi[4] = {2.5f, 1.5f, 3.0f, 1.0f};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_GE(lo[k], expectLo[k] - 1e-5f);
        EXPECT_LE(hi[k], expectHi[k] + 1e-5f);
        // The whole spread is used.
        EXPECT_LT(lo[k], expectLo[k] + 0.1f * (expectHi[k] - expectLo[k]));
        EXPECT_GT(hi[k], expectHi[k] - 0.1f * (expectHi[k] - expectLo[k]));
    }
}

TEST(SoapBubble, RisesAtItsSpeedAndSwaysWithTheGameClock) {
    struct Case {
        const char* what;
        float magnitude;
        float fork;
    };
    const Case cases[] = {
        {"sway and spread", 0.8f, 0.5f},
        {"no sway: straight up", 0.0f, 0.5f},
        {"no spread: the template's speed", 0.8f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bubbles b(0.0f, [&](SoapBubble& t) {
            t.sideMagnitude = c.magnitude;
            t.upSpeedFork = c.fork;
            t.sideFrequency = 1.5f;
        });
        b.w.frames(30);  // the game clock runs ahead of the bubble's age
        SoapBubble& s = b.spawnAt({2.0f, -1.0f, 0.0f});
        b.w.frame();
        if (c.fork == 0.0f) {
            EXPECT_FLOAT_EQ(s.upSpeed, 2.0f);
        }
        for (int f = 0; f < 60; ++f) {
            float y0 = s.transform().position().y;
            b.w.frame();
            glm::vec3 p = s.transform().position();
            auto t = static_cast<float>(b.w.e.time().time);
            EXPECT_NEAR(p.x, 2.0f + s.sideMagnitude * std::sin(t * s.sideFrequency), 1e-4f);
            EXPECT_NEAR(p.y - y0, s.upSpeed / 60.0f, 1e-4f);
            EXPECT_EQ(p.z, 0.0f);
            if (c.magnitude == 0.0f) {
                EXPECT_FLOAT_EQ(p.x, 2.0f);
            }
        }
    }
}

TEST(SoapBubble, BubblesWithTheSameXAndFrequencySwayInStep) {
    Bubbles b(0.0f, [](SoapBubble& t) { t.sideMagnitude = 1.0f; });
    SoapBubble& first = b.spawnAt({1.0f, 0.0f, 0.0f});
    b.w.frames(45);
    SoapBubble& second = b.spawnAt({1.0f, -2.0f, 0.0f});
    b.w.frame();
    second.sideFrequency = first.sideFrequency;
    second.sideMagnitude = first.sideMagnitude;
    for (int f = 0; f < 30; ++f) {
        b.w.frame();
        EXPECT_FLOAT_EQ(first.transform().position().x, second.transform().position().x);
    }
}

// ---------------------------------------------------------------- bursting and ending

TEST(SoapBubble, UntouchedBubbleVanishesSilentlyAtItsLifetime) {
    Bubbles b(0.0f, [](SoapBubble& t) { t.lifetime = 1.0f; });
    b.spawnAt({0, 0, 0});
    // Its age counts from its first frame, one quarter second a frame.
    for (int f = 1; f <= 3; ++f) {
        b.w.frame(0.25f);
        EXPECT_EQ(b.live(), 1) << "frame " << f;
    }
    b.w.frame(0.25f);
    EXPECT_EQ(b.live(), 0);
    EXPECT_EQ(takePlays(b.pops), 0);
    EXPECT_TRUE(b.w.trace.events.empty());  // the puff never played
}

TEST(SoapBubble, APressBurstsOnceAndTheSecondPressFindsNothing) {
    Bubbles b(0.0f);
    SoapBubble& s = b.spawnAt({0, 0, 0});
    b.w.frame();
    auto at = [&] { return b.w.px(s.transform().position()); };
    b.w.pointer.touch(at());
    b.w.frame();
    EXPECT_FALSE(s.renderer->enabled());
    EXPECT_FALSE(s.collider->enabled());
    EXPECT_TRUE(s.explodeParticles->isPlaying());
    EXPECT_EQ(takePlays(b.pops), 1);
    b.w.frame();
    EXPECT_GT(s.explodeParticles->particleCount(), 0);
    // Lift and press again where it still is (hidden, rising).
    b.w.pointer.lift();
    b.w.frame();
    b.w.pointer.touch(at());
    b.w.frame();
    b.w.pointer.lift();
    b.w.frames(10);
    EXPECT_EQ(takePlays(b.pops), 0);
    EXPECT_EQ(b.w.trace.events, (std::vector<std::string>{"Group/Gun/Bubble/Puff:play",
                                                          "Group/Gun/Bubble/Puff:stop"}));
}

TEST(SoapBubble, BurstBubbleLivesOnHiddenUntilThreeSecondsOrItsLifetime) {
    struct Case {
        const char* what;
        float lifetime;
        float pressAt;     // the bubble's age in the frame of the press
        int aliveThrough;  // frames of 0.25 s after the press in which it still exists
        int goneBy;        // and the frame after the press by which it is gone
    };
    const Case cases[] = {
        // The engine's delayed destruction counts the frame it is asked in: 11 or 12 frames.
        {"long life: three seconds after the burst", 100.0f, 1.0f, 10, 12},
        {"pressed under three seconds before its end: gone at its end", 4.0f, 2.0f, 7, 8},
        {"pressed just before its end", 4.0f, 3.75f, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bubbles b(0.0f, [&](SoapBubble& t) { t.lifetime = c.lifetime; });
        SoapBubble& s = b.spawnAt({0, 0, 0});
        const float dt = 0.25f;
        b.w.frames(static_cast<int>(c.pressAt / dt) - 1, dt);
        b.w.pointer.touch(b.w.px(s.transform().position()));
        b.w.frame(dt);
        ASSERT_FALSE(s.collider->enabled());
        ASSERT_FLOAT_EQ(s.age(), c.pressAt);
        b.w.pointer.lift();
        float y = s.transform().position().y;
        for (int f = 1; f <= c.goneBy; ++f) {
            b.w.frame(dt);
            if (f <= c.aliveThrough) {
                ASSERT_EQ(b.live(), 1) << "frame " << f << " after the press";
                EXPECT_GT(s.transform().position().y, y);  // still rising while hidden
                y = s.transform().position().y;
            }
        }
        EXPECT_EQ(b.live(), 0);
    }
}

TEST(SoapBubble, AnInactiveGroupPausesTheClockAgeAndRiseButNotTheSway) {
    Bubbles b(2.0f, [](SoapBubble& t) {
        t.sideMagnitude = 1.0f;
        t.lifetime = 2.0f;
    });
    b.w.frames(1, 0.25f);
    SoapBubble& s = b.spawnAt({0, 0, 0});
    b.w.frames(1, 0.25f);  // the gun's clock at 0.5, the bubble's age 0.25
    int live = b.live();
    float y = s.transform().position().y;
    b.group->SetActive(false);
    b.w.frames(40, 0.25f);  // ten seconds: far past the lifetime and many periods
    b.group->SetActive(true);
    EXPECT_EQ(b.live(), live);
    EXPECT_FLOAT_EQ(s.transform().position().y, y);
    EXPECT_FLOAT_EQ(s.age(), 0.25f);
    b.w.frame(0.25f);
    // The gun shoots at once: its clock had reached the period before the pause.
    EXPECT_EQ(b.live(), live + 1);
    auto t = static_cast<float>(b.w.e.time().time);
    EXPECT_NEAR(s.transform().position().x, s.sideMagnitude * std::sin(t * s.sideFrequency), 1e-4f);
}

// ---------------------------------------------------------------- the collision sound

TEST(ParticleSound, PlaysOneSoundPerCollisionReport) {
    toytest::ToyWorld w;
    std::vector<engine::Ref<engine::AudioSource>> own, floorSounds;
    engine::ParticleSystem* spray = nullptr;
    w.load([&](engine::Engine& e) {
        own = w.sources("Own", 2);
        floorSounds = w.sources("FloorSounds", 1);
        SceneObject& floor = e.CreateObject("Floor");
        floor.transform().setLocalPosition({0, -1, 0});
        floor.AddComponent<toys::ParticleSound>()->collisionSounds = floorSounds;
        SceneObject& o = e.CreateObject("Spray");
        spray = o.AddComponent<engine::ParticleSystem>();
        spray->rateOverTime = 0.0f;
        spray->shape = engine::ParticleSystem::Shape::Cone;
        spray->coneDirection = {0, -1, 0};
        spray->coneAngle = 0.0f;
        spray->startSpeed = {4.0f, 4.0f};
        spray->startLifetime = {10.0f, 10.0f};
        spray->collision = engine::ParticleSystem::CollisionMode::Plane;
        spray->collisionPlane = &floor;
        spray->bounce = 0.0f;
        o.AddComponent<toys::ParticleSound>()->collisionSounds = own;
        // A sound list left empty stays silent.
        o.AddComponent<toys::ParticleSound>();
    });
    spray->Emit(10);
    int ownPlays = 0, floorPlays = 0;
    for (int f = 0; f < 6; ++f) {
        w.frame(0.1f);
        int o = takePlays(own), fl = takePlays(floorSounds);
        EXPECT_LE(o, 1);  // ten particles land together: one report, one sound
        ownPlays += o;
        floorPlays += fl;
    }
    EXPECT_EQ(ownPlays, 1);
    EXPECT_EQ(floorPlays, 1);
}

// ---------------------------------------------------------------- the game's bubbles

TEST(SoapBubblesScene, BubblesRiseFromBelowTheScreenToAboveIt) {
    toytest::ToyWorld w;
    SceneObject* group = nullptr;
    w.load([&](engine::Engine& e) { group = &game::buildSoapBubbles(e, nullptr); });
    SceneObject* gun = group->Find("BubbleGun");
    ASSERT_NE(gun, nullptr);
    float lowest = 1e9f, highest = -1e9f;
    int most = 0;
    for (int f = 0; f < 30 * 60; ++f) {
        w.frame();
        most = std::max(most, gun->childCount());
        for (int i = 0; i < gun->childCount(); ++i) {
            glm::vec3 p = gun->child(i).transform().position();
            lowest = std::min(lowest, p.y);
            highest = std::max(highest, p.y);
        }
    }
    // The visible height at z = 0 is about 17.3: from -8.66 to 8.66.
    EXPECT_LT(lowest, -8.66f - 0.5f);
    EXPECT_GT(highest, 8.66f + 0.5f);
    EXPECT_GE(most, 8);
    EXPECT_LE(most, 40);
    // A press on one in view bursts it, with its puff.
    SoapBubble* target = nullptr;
    for (int i = 0; i < gun->childCount() && !target; ++i) {
        auto* s = gun->child(i).GetComponent<SoapBubble>();
        float y = s->transform().position().y;
        if (y > -6.0f && y < 6.0f) target = s;
    }
    ASSERT_NE(target, nullptr);
    const auto& pops = gun->GetComponent<SoapBubblesGun>()->popSounds;
    takePlays(pops);
    w.pointer.touch(w.px(target->transform().position()));
    w.frame();
    EXPECT_EQ(takePlays(pops), 1);
    w.frame();
    EXPECT_FALSE(target->collider->enabled());
    EXPECT_GT(target->explodeParticles->particleCount(), 0);
}

}  // namespace

namespace {

// Where a swaying, rising bubble is after `seconds` of game time in frames of `dt` (one frame of
// `stall` seconds at `stallAt`, when given), and its age.
std::pair<glm::vec3, float> bubbleAfter(float dt, float seconds, float stallAt = -1.0f,
                                        float stall = 0.0f) {
    Bubbles b(0.001f, [](SoapBubble& t) {
        t.sideMagnitude = 0.8f;
        t.sideFrequency = 2.0f;
        t.upSpeedFork = 0.5f;
    });
    SoapBubble& s = b.spawnAt({1.0f, -2.0f, 0.0f});
    double t = 0.0;
    bool stalled = false;
    while (t < seconds - 1e-4) {
        float step = dt;
        if (!stalled && stallAt >= 0.0f && t >= stallAt - 1e-4) {
            step = stall;
            stalled = true;
        }
        b.w.frame(step);
        t += step;
    }
    return {s.transform().position(), s.age()};
}

}  // namespace

// A bubble's rise and sway follow game time, not frames: the same at 10 to 144 frames a second
// and through a hitch.
TEST(SoapBubble, RisesAndSwaysTheSameAtAnyFrameRateAndThroughAHitch) {
    const auto [at60, age60] = bubbleAfter(1.0f / 60.0f, 2.0f);
    struct Case {
        const char* what;
        float dt, stallAt, stall;
    };
    const Case cases[] = {
        {"10 fps", 0.1f, -1, 0},           {"12 fps", 1.0f / 12.0f, -1, 0},
        {"20 fps", 0.05f, -1, 0},          {"30 fps", 1.0f / 30.0f, -1, 0},
        {"144 fps", 1.0f / 144.0f, -1, 0}, {"a 0.5 s hitch", 1.0f / 60.0f, 0.7f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto [p, age] = bubbleAfter(c.dt, 2.0f, c.stallAt, c.stall);
        EXPECT_NEAR(age, age60, 1e-3f);
        EXPECT_NEAR(p.x, at60.x, 1e-3f);
        EXPECT_NEAR(p.y, at60.y, 1e-3f);
    }
}

namespace {

TEST(SoapBubblesGun, BubblesAtTheirEndArePutAwayAndWokenUpAsNewOnes) {
    // Ten a second, each living 1 s: about ten in the air at a time, whatever the run's length.
    Bubbles b(10.0f, [](SoapBubble& t) {
        t.lifetime = 1.0f;
        t.upSpeedFork = 0.5f;
        t.sideMagnitude = 0.5f;
    });
    b.w.frames(180);
    const int objects = b.gun->object().childCount();
    EXPECT_GE(objects, 9);
    EXPECT_LE(objects, 14);
    std::set<uint64_t> ids;
    for (int i = 0; i < objects; ++i)
        ids.insert(b.gun->object().child(i).id());
    // Burst some as they fly: those come back whole too.
    int burst = 0;
    std::set<float> speeds;
    for (int f = 0; f < 600; ++f) {
        b.w.frame();
        for (int i = 0; i < b.gun->object().childCount(); ++i) {
            SceneObject& o = b.gun->object().child(i);
            auto* s = o.GetComponent<SoapBubble>();
            if (!o.activeSelf()) continue;
            if (f % 40 == 0 && s->collider->enabled() && s->age() > 0.2f) {
                s->Explode();
                ++burst;
            }
            if (s->age() < 1.5f / 60.0f) {
                // Woken up this frame (its first step may have run already): whole, and drawn
                // afresh from the template's settings.
                EXPECT_TRUE(s->collider->enabled());
                EXPECT_TRUE(s->renderer->enabled());
                EXPECT_EQ(s->explodeParticles->particleCount(), 0);
                EXPECT_NEAR(s->upSpeed, 2.0f, 0.5f + 1e-5f);
                speeds.insert(s->upSpeed);
            }
        }
    }
    EXPECT_GT(burst, 5);
    EXPECT_GT(speeds.size(), 20u) << "each wakes with its own draw";
    // The same objects all along: none made, none destroyed.
    std::set<uint64_t> now;
    for (int i = 0; i < b.gun->object().childCount(); ++i)
        now.insert(b.gun->object().child(i).id());
    EXPECT_EQ(now, ids);
}

}  // namespace
