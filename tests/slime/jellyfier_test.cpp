// The Jellyfier on a small blob: the column kernel against the per-vertex reference after a
// scripted run, determinism, pressure adding up, denting where the finger is whatever the
// slime's placement, collisions, and the object's lifecycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/physics/collider.h"
#include "slime/jelly_reference.h"
#include "slime_rig.h"

namespace {

using slimetest::kDt;
using slimetest::Placement;
using slimetest::SlimeRig;

// The six tuning arguments of ApplyPressureToPoint in the order it takes them, plus the script's
// drag speed. A test starts from these defaults and changes just the fields it is about. A
// dragSpeed of 0 makes the moving finger press at each point with no pull.
struct Params {
    float pressure = 12.0f, targetElevation = 0.05f, follow = 0.05f, maxFollow = 0.03f, aoe = 2.0f,
          sum = 0.8f;
    // World units a second of the finger dragged across the front (the script's first one).
    float dragSpeed = 0.0f;
};

// The vertex of the rest mesh nearest to a local point.
int nearestVertex(const engine::Mesh& m, const glm::vec3& local) {
    // Linear scan in the mesh's own space. The comparison is strict, so of two vertices equally
    // near the lower index wins and the choice is repeatable. An empty mesh gives 0, which is then
    // no valid index. Callers pass z = -2 to land on the front of the blob.
    int best = 0;
    for (int i = 1; i < m.vertexCount(); ++i)
        if (glm::distance(m.vertices[size_t(i)], local) <
            glm::distance(m.vertices[size_t(best)], local))
            best = i;
    return best;
}

// Presses of frame f, in world space: a finger dragged across the front, one held, one that
// taps, one press exactly on a vertex, and once more presses than the kernel holds at a time.
std::vector<glm::vec3> scriptedPresses(const SlimeRig& rig, int f) {
    const engine::Mesh& m = *rig.rest;
    std::vector<glm::vec3> out;
    // Snaps the point to the nearest rest vertex, then shifts it a little in world space, so that
    // these presses do not sit exactly on a vertex. The press of frame 40 leaves the shift out to
    // cover the zero-distance case.
    auto front = [&](float x, float y) {
        int v = nearestVertex(m, {x, y, -2.0f});
        return rig.worldOfVertex(v) + glm::vec3(0.013f, -0.007f, 0.0f);
    };
    // This press must be pushed first: runScript gives the drag velocity to press 0 while f < 90,
    // the same limit as here. Its x runs from -1.6 at frame 0 to -1.6 + 0.035 * 89 = 1.515 at
    // frame 89, before the snap to a vertex.
    if (f < 90) out.push_back(front(-1.6f + 0.035f * static_cast<float>(f), 0.3f));
    if (f >= 20 && f < 70) out.push_back(front(0.4f, -0.9f));
    // Down for three frames of every fifteen: 0 to 2, 15 to 17 and so on. The last tap is on
    // frames 90 to 92, so from frame 93 the script presses nothing and the surface moves on its
    // own.
    if (f % 15 < 3 && f < 100) out.push_back(front(-0.5f, 1.1f));
    if (f == 40) out.push_back(rig.worldOfVertex(nearestVertex(m, {0.0f, 0.0f, -2.0f})));
    // The dragged and the held finger are down on this frame too, so it carries kMaxPending + 9
    // presses in all and runs past the limit well before the last one.
    if (f == 55)
        for (int k = 0; k < slime::JellyBody::kMaxPending + 7; ++k)
            out.push_back(front(-1.0f + 0.05f * static_cast<float>(k), 0.0f));
    return out;
}

struct RunResult {
    // Six floats per vertex in vertex order, position before velocity, packed so that two runs can
    // be compared with one memcmp.
    std::vector<float> state;  // positions and velocities, as the kernel holds them
};

// Runs the script on the rig's Jellyfier; with `ref`, runs it on the reference too.
RunResult runScript(SlimeRig& rig, const Params& p, slime::JellyReference* ref, int frames) {
    const engine::Transform& t = rig.slime->transform();
    for (int f = 0; f < frames; ++f) {
        const std::vector<glm::vec3> presses = scriptedPresses(rig, f);
        for (size_t k = 0; k < presses.size(); ++k) {
            const glm::vec3& w = presses[k];
            // The velocity is set by hand and not taken from the press positions, so a case can
            // ask for a speed far beyond the finger's real motion. The held finger, the taps and
            // the burst get zero.
            const glm::vec3 velocity =
                k == 0 && f < 90 ? glm::vec3(1.0f, 0.3f, 0.0f) * p.dragSpeed : glm::vec3(0.0f);
            rig.jelly->ApplyPressureToPoint(w, p.pressure, p.targetElevation, p.follow, p.maxFollow,
                                            p.aoe, p.sum, velocity);
            // The reference takes the drag already worked out by the Jellyfier's dragFor, so the
            // comparison covers how a drag is spread over the vertices and not how it is derived
            // or capped.
            if (ref)
                ref->ApplyPressureToPoint(t, w, p.pressure, p.targetElevation, p.follow,
                                          p.maxFollow, p.aoe, p.sum, kDt,
                                          rig.jelly->dragFor(w, velocity), rig.jelly->dragReach);
        }
        // Called directly and not through an engine tick, which keeps both sides in step: all
        // presses of the frame first, then one update each. The reference borrows the rig's
        // bounceSpeed and stiffness, so a change of their defaults cannot part the two.
        rig.jelly->UpdateVertices();
        if (ref) ref->UpdateVertices(rig.jelly->bounceSpeed, rig.jelly->stiffness, kDt);
    }
    RunResult r;
    for (int i = 0; i < rig.jelly->vertexCount(); ++i) {
        slime::JellyVertex v = rig.jelly->vertex(i);
        for (float x :
             {v.currentVertexPosition.x, v.currentVertexPosition.y, v.currentVertexPosition.z,
              v.currentVelocity.x, v.currentVelocity.y, v.currentVelocity.z})
            r.state.push_back(x);
    }
    return r;
}

float maxDiff(const std::vector<glm::vec3>& a, const std::vector<glm::vec3>& b) {
    // The largest distance between vectors of equal index, so a single stray vertex shows where an
    // average would hide it. The second list must be at least as long as the first; empty lists
    // give 0.
    float m = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        m = std::max(m, glm::length(a[i] - b[i]));
    return m;
}

TEST(JellyfierKernel, MatchesThePerVertexReferenceAfterAScriptedRun) {
    struct Case {
        const char* name;
        Params params;
        Placement place;
        // Positions, in units of a blob 2.5 in radius; velocities 20 times that, unit normals
        // and tangents 100 times (poles and seams amplify). aoe 0 and 1 come out
        // bit-identical with this compiler; 2 differs by powf's last bit.
        float tolerance;
    };
    // The variants switch off or stretch one part of the formula each: no follow, a fractional
    // exponent, no falloff exponent with a large sum, a steep exponent with a hard press, and a
    // drag at an ordinary and at an excessive speed.
    Params flat;
    flat.follow = 0.0f;
    flat.maxFollow = 0.0f;
    flat.aoe = 1.0f;
    Params odd;
    odd.aoe = 1.7f;
    odd.follow = 0.2f;
    odd.maxFollow = 0.05f;
    Params zero;
    zero.aoe = 0.0f;
    zero.sum = 3.0f;
    Params steep;
    steep.aoe = 3.0f;
    steep.pressure = 30.0f;
    Params dragged;
    dragged.dragSpeed = 2.1f;
    Params draggedOdd = odd;
    draggedOdd.dragSpeed = 40.0f;  // past maxDragSpeed: the capped pull
    const Placement identity;
    const Placement moved{{1.5f, -0.8f, 0.5f}, {20.0f, 35.0f, -10.0f}, {1.3f, 0.8f, 1.1f}};
    // The two fractional and steep exponents carry the looser 5e-6, the others 1e-6. With the
    // factors used below, 1e-6 for positions becomes 2e-5 for velocities and 1e-4 for normals and
    // tangents.
    const Case cases[] = {
        {"aoe 2, follow on", Params{}, identity, 1e-6f},
        {"aoe 1, no follow", flat, moved, 1e-6f},
        {"aoe 1.7 (approximate power)", odd, moved, 5e-6f},
        {"aoe 0", zero, identity, 1e-6f},
        {"aoe 3 (approximate power)", steep, identity, 5e-6f},
        {"aoe 2, a dragged finger", dragged, moved, 1e-6f},
        {"aoe 1.7, a finger dragged too fast", draggedOdd, identity, 5e-6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlimeRig rig(slimetest::smallBlob(), c.place);
        rig.jelly->ownMesh()->tangentsWanted = true;  // read below
        // Built from the same rest mesh as the rig and with no state of its own yet, so both sides
        // start the script from an identical, motionless blob.
        slime::JellyReference ref(*rig.rest);
        // Frame 94 is the last, two frames after the final tap, so the meshes are compared while
        // still dented and moving, and not after the springs have hidden the differences.
        runScript(rig, c.params, &ref, 95);
        const engine::Mesh& fast = *rig.jelly->ownMesh();
        const engine::Mesh& slow = ref.mesh;
        ASSERT_EQ(fast.vertexCount(), slow.vertexCount());
        // The script really moved the slime.
        EXPECT_GT(rig.jelly->body().maxDisplacement(), 0.05f);
        EXPECT_LE(maxDiff(fast.vertices, slow.vertices), c.tolerance);
        // Velocities are not part of the mesh, so they are gathered vertex by vertex from each
        // side before they can be compared.
        std::vector<glm::vec3> fv, sv;
        for (int i = 0; i < fast.vertexCount(); ++i) {
            fv.push_back(rig.jelly->vertex(i).currentVelocity);
            sv.push_back(ref.jellyVertices[size_t(i)].currentVelocity);
        }
        EXPECT_LE(maxDiff(fv, sv), 20.0f * c.tolerance);
        EXPECT_LE(maxDiff(fast.normals, slow.normals), 100.0f * c.tolerance);
        float tangentDiff = 0.0f;
        int handedness = 0;
        for (int i = 0; i < fast.vertexCount(); ++i) {
            tangentDiff = std::max(tangentDiff, glm::length(glm::vec3(fast.tangents[size_t(i)]) -
                                                            glm::vec3(slow.tangents[size_t(i)])));
            // Adds one for each tangent whose w differs. The sign says which way the bitangent
            // points, so no tolerance applies to it: one flipped vertex fails the test.
            handedness += fast.tangents[size_t(i)].w != slow.tangents[size_t(i)].w;
        }
        EXPECT_LE(tangentDiff, 100.0f * c.tolerance);
        EXPECT_EQ(handedness, 0);
        EXPECT_LE(glm::length(fast.bounds.center - slow.bounds.center), c.tolerance);
        EXPECT_LE(glm::length(fast.bounds.extents - slow.bounds.extents), c.tolerance);
    }
}

TEST(JellyfierKernel, TwoRunsOfTheSameScriptAreBitIdentical) {
    Params p;
    // A fractional exponent takes the approximate power path, the one where the kernel and the
    // reference are allowed to differ most. Two runs of it must still agree to the last bit.
    p.aoe = 1.7f;
    const Placement moved{{0.5f, 0.2f, 0.0f}, {0.0f, 25.0f, 0.0f}, {1.1f, 1.1f, 1.0f}};
    SlimeRig a(slimetest::smallBlob(), moved), b(slimetest::smallBlob(), moved);
    a.jelly->ownMesh()->tangentsWanted = b.jelly->ownMesh()->tangentsWanted = true;
    // With 150 frames the last 57 have no press, so the free spring-back is covered as well as the
    // pressing. No reference is needed, as the runs are compared with each other.
    RunResult ra = runScript(a, p, nullptr, 150), rb = runScript(b, p, nullptr, 150);
    ASSERT_EQ(ra.state.size(), rb.state.size());
    // Comparing bytes is stricter than comparing values: 0 and -0 would pass as equal floats but
    // fail here.
    EXPECT_EQ(std::memcmp(ra.state.data(), rb.state.data(), ra.state.size() * sizeof(float)), 0);
    const engine::Mesh &ma = *a.jelly->ownMesh(), &mb = *b.jelly->ownMesh();
    // 12 bytes are the three floats of a normal, and the 16 below are the four of a tangent.
    EXPECT_EQ(std::memcmp(ma.normals.data(), mb.normals.data(), ma.normals.size() * 12), 0);
    // Without this check a mesh that never built its tangents would pass, since a memcmp over zero
    // bytes reports equality.
    ASSERT_EQ(ma.tangents.size(), ma.vertices.size());
    EXPECT_EQ(std::memcmp(ma.tangents.data(), mb.tangents.data(), ma.tangents.size() * 16), 0);
}

TEST(Jellyfier, AtRestStaysExactlyPutFrameAfterFrame) {
    SlimeRig rig;
    rig.frames(300);
    const engine::Mesh& m = *rig.jelly->ownMesh();
    // Exact equality is meant: a tiny residual force would add up over 300 frames, and a tolerance
    // would let a slow drift through.
    EXPECT_EQ(m.vertices, rig.rest->vertices);
    for (int i = 0; i < rig.jelly->vertexCount(); ++i)
        ASSERT_EQ(rig.jelly->vertex(i).currentVelocity, glm::vec3(0.0f)) << i;
    // The rebuilt normals are those of the rest mesh; nothing read the tangents, so none were
    // made (and none of the rest mesh's were left standing for positions they may not fit).
    EXPECT_EQ(m.normals, rig.rest->normals);
    EXPECT_TRUE(m.tangents.empty());
    // Asked for, they are made at once, and every frame from then on.
    EXPECT_EQ(rig.jelly->tangents(), rig.rest->tangents);
    rig.frames(300);
    EXPECT_EQ(m.tangents, rig.rest->tangents);
}

TEST(Jellyfier, TwoPressesInOneFrameAddUpAndMoveNothingUntilTheUpdate) {
    // Three identical rigs, so that each press can be measured alone and then together at the same
    // vertex, which lies between the two press points.
    SlimeRig onlyA, onlyB, both;
    const engine::Mesh& m = *both.rest;
    const int v = nearestVertex(m, {0.2f, 0.1f, -2.0f});
    const glm::vec3 a = both.worldOfVertex(nearestVertex(m, {-0.3f, 0.0f, -2.0f}));
    const glm::vec3 b = both.worldOfVertex(nearestVertex(m, {0.6f, 0.4f, -2.0f}));
    Params p;
    onlyA.jelly->ApplyPressureToPoint(a, p.pressure, p.targetElevation, p.follow, p.maxFollow,
                                      p.aoe, p.sum);
    onlyB.jelly->ApplyPressureToPoint(b, p.pressure, p.targetElevation, p.follow, p.maxFollow,
                                      p.aoe, p.sum);
    both.jelly->ApplyPressureToPoint(a, p.pressure, p.targetElevation, p.follow, p.maxFollow, p.aoe,
                                     p.sum);
    both.jelly->ApplyPressureToPoint(b, p.pressure, p.targetElevation, p.follow, p.maxFollow, p.aoe,
                                     p.sum);
    // Read before any frame has run. The velocity returned already includes the presses that are
    // waiting, while the position and the mesh are still those at rest.
    slime::JellyVertex va = onlyA.jelly->vertex(v), vb = onlyB.jelly->vertex(v),
                       vab = both.jelly->vertex(v);
    EXPECT_NE(va.currentVelocity, glm::vec3(0.0f));
    // Exact equality can hold because all three rigs start from zero velocity, so the sum here is
    // the same single float addition per axis.
    EXPECT_EQ(vab.currentVelocity, va.currentVelocity + vb.currentVelocity);
    EXPECT_EQ(vab.currentVertexPosition, m.vertices[size_t(v)]);
    EXPECT_EQ(both.jelly->ownMesh()->vertices, m.vertices);
    both.frames(1);
    EXPECT_NE(both.jelly->vertex(v).currentVertexPosition, m.vertices[size_t(v)]);
}

TEST(Jellyfier, DentsUnderTheFingerWhereverTheSlimeIsPlaced) {
    struct Case {
        const char* name;
        Placement place;
    };
    const Case cases[] = {
        {"at the origin", {}},
        {"moved", {{1.5f, -0.8f, 0.5f}, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}},
        {"turned about y", {{0.0f, 0.0f, 0.0f}, {0.0f, 35.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}},
        {"tilted and rolled", {{0.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 40.0f}, {1.0f, 1.0f, 1.0f}}},
        {"scaled unevenly", {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.5f, 0.7f, 1.2f}}},
        {"all at once", {{-1.0f, 0.6f, 2.0f}, {-15.0f, 50.0f, 10.0f}, {0.6f, 1.4f, 0.9f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlimeRig rig(slimetest::smallBlob(), c.place);
        const engine::Mesh& m = *rig.rest;
        const int v = nearestVertex(m, {0.7f, -0.4f, -2.0f});
        // Worked out once and then held, so the finger stays where the vertex was at rest while
        // the surface sinks away from it.
        const glm::vec3 finger = rig.worldOfVertex(v);
        Params p;
        // Follow is off so that the dent comes from the pressure alone.
        p.follow = p.maxFollow = 0.0f;
        p.sum = 0.3f;
        for (int f = 0; f < 10; ++f) {
            rig.jelly->ApplyPressureToPoint(finger, p.pressure, p.targetElevation, 0, 0, p.aoe,
                                            p.sum);
            rig.frames(1);
        }
        int deepest = -1;
        rig.jelly->body().maxDisplacement(&deepest);
        // Measured between rest positions in the mesh's own units, so the 0.3 means the same for
        // each placement and the uneven scales do not loosen or tighten it.
        EXPECT_LT(glm::distance(m.vertices[size_t(deepest)], m.vertices[size_t(v)]), 0.3f);
        // Pushed along the mesh's own forward axis, whatever the rotation.
        glm::vec3 d = rig.jelly->vertex(v).GetCurrentDisplacement();
        EXPECT_GT(d.z, 0.05f);
        // The push must lie within about 26 degrees of +z, since cos 26 is roughly 0.9. The front
        // of the blob is at negative z, so +z points into it.
        EXPECT_GT(d.z / glm::length(d), 0.9f);
    }
}

TEST(Jellyfier, CollisionsDentOnlyAControllableSlimeWithTheFixedResponse) {
    struct Case {
        const char* name;
        bool controllable;
        bool withContact;
        bool dents;
    };
    const Case cases[] = {
        {"controllable", true, true, true},
        {"not controllable", false, true, false},
        {"no contact point", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlimeRig rig;
        rig.jelly->controllable = c.controllable;
        const int v = nearestVertex(*rig.rest, {0.0f, 0.5f, -2.0f});
        engine::Collision hit;
        // With no contact the list stays empty, and the handler must cope with that and not read a
        // first contact that is not there.
        if (c.withContact)
            hit.contacts.push_back({rig.worldOfVertex(v) + glm::vec3(0, 0.01f, 0), {}});
        // Called directly, so the result depends on the handler alone and not on whether the
        // physics step finds a contact.
        rig.jelly->OnCollisionEnter(hit);
        slime::JellyVertex after = rig.jelly->vertex(v);
        if (!c.dents) {
            EXPECT_EQ(after.currentVelocity, glm::vec3(0.0f));
            continue;
        }
        // A single vertex at rest run through the per-vertex formula gives the expected velocity.
        // The numbers passed below are the fixed collision response: pressure 5, elevation 0.05,
        // no follow, exponent 1 and sum 0.005. Changing the response in the Jellyfier means
        // changing them here.
        slime::JellyVertex expect(v, rig.rest->vertices[size_t(v)], rig.rest->vertices[size_t(v)],
                                  glm::vec3(0.0f));
        expect.ApplyPressureToVertex(rig.slime->transform(), hit.contacts[0].point, 5.0f, 0.05f,
                                     0.0f, 0.0f, 1.0f, 0.005f, kDt);
        EXPECT_EQ(after.currentVelocity, expect.currentVelocity);
        // Keeps the equality above from passing with two zero velocities, and checks that the push
        // goes into the blob.
        EXPECT_GT(after.currentVelocity.z, 1.0f);
    }
}

TEST(Jellyfier, DeactivatedSlimeKeepsItsStateAndResumes) {
    SlimeRig rig;
    const int v = nearestVertex(*rig.rest, {0.0f, 0.0f, -2.0f});
    Params p;
    rig.jelly->ApplyPressureToPoint(rig.worldOfVertex(v), p.pressure, p.targetElevation, 0, 0,
                                    p.aoe, p.sum);
    // Three frames leave the vertex displaced and still moving, so a state that was reset or that
    // kept running would both show up below.
    rig.frames(3);
    slime::JellyVertex before = rig.jelly->vertex(v);
    rig.slime->SetActive(false);
    rig.frames(30);
    slime::JellyVertex during = rig.jelly->vertex(v);
    EXPECT_EQ(during.currentVertexPosition, before.currentVertexPosition);
    EXPECT_EQ(during.currentVelocity, before.currentVelocity);
    rig.slime->SetActive(true);
    // One frame is enough: the kept velocity and the spring act at once, with no new press.
    rig.frames(1);
    EXPECT_NE(rig.jelly->vertex(v).currentVertexPosition, before.currentVertexPosition);
}

TEST(Jellyfier, ComesBackToRestAndStaysFiniteAfterHardPressing) {
    SlimeRig rig(slimetest::smallBlob(), {}, 120.0f, 4.0f);
    const int v = nearestVertex(*rig.rest, {-0.4f, 0.3f, -2.0f});
    Params p;
    p.pressure = 40.0f;
    // A whole second's worth of steps at 60 a second with more than three times the default
    // pressure, renewed before each frame, to push the integration towards its limits.
    for (int f = 0; f < 60; ++f) {
        rig.jelly->ApplyPressureToPoint(rig.worldOfVertex(v), p.pressure, p.targetElevation,
                                        p.follow, p.maxFollow, p.aoe, p.sum);
        rig.frames(1);
    }
    int deepest = -1;
    float pressed = rig.jelly->body().maxDisplacement(&deepest);
    EXPECT_GT(pressed, 0.2f);
    EXPECT_LT(glm::distance(rig.rest->vertices[size_t(deepest)], rig.rest->vertices[size_t(v)]),
              0.3f);
    std::string dented = rig.jelly->describe();
    EXPECT_NE(dented.find("max displacement"), std::string::npos) << dented;
    rig.frames(240);
    float after = rig.jelly->body().maxDisplacement();
    // Checked apart from the bound below so that a run that blew up is reported as such and not
    // just as one that failed to settle.
    EXPECT_TRUE(std::isfinite(after));
    EXPECT_LT(after, 0.01f);
    EXPECT_NE(rig.jelly->describe(), dented);
}

TEST(Jellyfier, WithoutAMeshDoesNothing) {
    // The rig is built without any mesh, so each call below has to get by with zero vertices.
    SlimeRig rig(nullptr);
    EXPECT_FALSE(rig.jelly->ready());
    rig.jelly->ApplyPressureToPoint({0, 0, 0}, 1, 1, 1, 1, 1, 1);
    rig.frames(3);
    EXPECT_EQ(rig.jelly->vertexCount(), 0);
    EXPECT_EQ(rig.jelly->describe(), "no mesh");
}

TEST(Jellyfier, TrianglesIndexingPastTheVerticesAreLeftOutWithALogLine) {
    auto mesh = slimetest::smallBlob(600);
    const auto good = mesh->triangles.size() / 3;
    // Two triangles, one with a bad last index and one with a bad middle index, so a check of just
    // one corner would miss one of them. They are added before the rig is made, because the count
    // of dropped triangles is read right after it.
    mesh->triangles.insert(mesh->triangles.end(), {0u, 1u, 99999u, 5u, 99998u, 2u});
    SlimeRig rig(mesh);
    EXPECT_EQ(rig.jelly->body().droppedTriangles(), 2);
    bool logged = false;
    for (const auto& line : rig.engine.log().history())
        logged = logged || line.find("left out") != std::string::npos;
    EXPECT_TRUE(logged);
    // At rest the frame's normals are those of the mesh without the bad triangles.
    rig.frames(2);
    auto clean = slimetest::smallBlob(600);
    // Makes sure the second blob has as many triangles as the first had before the bad ones were
    // added, so the normals compared below belong to the same surface.
    ASSERT_EQ(clean->triangles.size() / 3, good);
    EXPECT_EQ(rig.jelly->ownMesh()->normals, clean->normals);
}

}  // namespace

// A finger drawn across the front from x = -1 to x = +1 (local) in half a second at `fps`,
// with its velocity handed on or not; returns how far, on average, the vertices of the front
// within 1.2 of where it stops have moved along x, then lifts and lets it settle for 4 s.
struct DragOutcome {
    // Mean displacement along the mesh's own x, positive in the direction of the drag.
    float stretch = 0.0f;
    float settled = 0.0f;  // max displacement after settling
};
DragOutcome dragAcross(const Placement& place, float fps, bool withVelocity) {
    SlimeRig rig(slimetest::smallBlob(), place, 130.0f, 5.0f);
    const engine::Mesh& m = *rig.rest;
    const float dt = 1.0f / fps;
    // The drag lasts half a second at any rate: 30 steps at 60 fps, 6 at 12 and 72 at 144. The
    // loop runs up to and including the last step, so there is one more press than steps.
    const int frames = static_cast<int>(std::lround(0.5f * fps));
    glm::vec3 last(0.0f);
    for (int f = 0; f <= frames; ++f) {
        const float x = -1.0f + 2.0f * static_cast<float>(f) / static_cast<float>(frames);
        const glm::vec3 at = rig.slime->transform().TransformPoint({x, 0.2f, -1.7f});
        // The first frame has no earlier point and so no velocity. After that an unscaled slime
        // gets 2 units in 0.5 s, which is 4 units a second at each frame rate, for example (2 /
        // 30) / (1 / 60).
        const glm::vec3 velocity = f > 0 && withVelocity ? (at - last) / dt : glm::vec3(0.0f);
        last = at;
        rig.jelly->ApplyPressureToPoint(at, 10.0f, 0.05f, 0.05f, 0.03f, 2.0f, 0.9f, velocity);
        rig.engine.tick(dt);
    }
    DragOutcome out;
    const glm::vec3 end = m.vertices[size_t(nearestVertex(m, {1.0f, 0.2f, -2.0f}))];
    int count = 0;
    for (int i = 0; i < m.vertexCount(); ++i) {
        const glm::vec3 r = m.vertices[size_t(i)];
        // Chosen by rest position, so the same vertices are averaged however far the drag has
        // moved them.
        if (glm::distance(r, end) > 1.2f) continue;
        out.stretch += rig.jelly->body().position(i).x - r.x;
        ++count;
    }
    // The max avoids dividing by zero if no vertex is near enough, and the stretch is then 0.
    out.stretch /= static_cast<float>(std::max(count, 1));
    for (int f = 0; f < static_cast<int>(4.0f * fps); ++f)
        rig.engine.tick(dt);
    out.settled = rig.jelly->body().maxDisplacement();
    return out;
}

TEST(Jellyfier, ADraggedFingerPullsTheSurfaceAlongAndItSpringsBack) {
    const Placement turned{{0.4f, 0.1f, 0.0f}, {0.0f, 0.0f, 30.0f}, {1.2f, 1.2f, 1.2f}};
    struct Case {
        const char* name;
        Placement place;
        float fps;
    };
    const Case cases[] = {{"60 fps", {}, 60.0f},
                          {"12 fps", {}, 12.0f},
                          {"144 fps", {}, 144.0f},
                          {"turned and scaled", turned, 60.0f}};
    // The rate comparison needs one fixed yardstick, so the 60 fps result is measured before the
    // loop.
    const float at60 = dragAcross({}, 60.0f, true).stretch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DragOutcome drag = dragAcross(c.place, c.fps, true);
        // A press alone also shifts vertices along x, so the same path is run without velocity and
        // subtracted. What is left is the pull of the drag.
        const DragOutcome still = dragAcross(c.place, c.fps, false);
        // The same finger held still at each point pulls nothing along.
        EXPECT_GT(drag.stretch - still.stretch, 0.15f) << drag.stretch << " " << still.stretch;
        EXPECT_LT(drag.settled, 1e-3f);
        // The scaled case is left out, because the stretch is in mesh units while the finger moves
        // 1.2 times as far in the world. For the others a stretch of 0.4 at 60 fps would allow 0.3
        // to 0.5.
        if (c.place.scale == glm::vec3(1.0f)) {
            EXPECT_NEAR(drag.stretch, at60, 0.25f * at60) << "alike at any frame rate";
        }
    }
}

TEST(Jellyfier, AStillFingerPressesBitForBitAsWithoutAVelocity) {
    SlimeRig a, b;
    const glm::vec3 at = a.worldOfVertex(nearestVertex(*a.rest, {0.3f, 0.2f, -2.0f}));
    for (int f = 0; f < 40; ++f) {
        // One rig leaves the velocity to its default and the other passes an explicit zero. Over
        // 40 frames of feedback even a last-bit difference would have a chance to grow.
        a.jelly->ApplyPressureToPoint(at, 10.0f, 0.05f, 0.05f, 0.03f, 2.0f, 0.9f);
        b.jelly->ApplyPressureToPoint(at, 10.0f, 0.05f, 0.05f, 0.03f, 2.0f, 0.9f, glm::vec3(0.0f));
        a.frames(1);
        b.frames(1);
    }
    const engine::Mesh &ma = *a.jelly->ownMesh(), &mb = *b.jelly->ownMesh();
    // Shows that the comparison is between two dented meshes and not two that never moved.
    EXPECT_GT(a.jelly->body().maxDisplacement(), 0.05f);
    EXPECT_EQ(std::memcmp(ma.vertices.data(), mb.vertices.data(), ma.vertices.size() * 12), 0);
    EXPECT_EQ(std::memcmp(ma.normals.data(), mb.normals.data(), ma.normals.size() * 12), 0);
}
