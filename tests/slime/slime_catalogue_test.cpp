// The game's slimes as a player feels them: each pressed and held on the face of the puck,
// then let go. Every one dents visibly without tearing and comes back to rest, and each
// keeps the character the catalogue gives it.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "game/slime/slime_catalogue.h"
#include "slime_rig.h"

namespace {

using slimetest::kDt;

struct Feel {
    float dent = 0;       // deepest displacement while held, world units
    int wide = 0;         // vertices displaced more than 0.05 while held
    float settle = 0;     // seconds after release until every vertex is within 0.01 of rest
    int swings = 0;       // sign changes of the pressed vertex's depth after release
    float overshoot = 0;  // largest depth past rest (toward the camera) after release
    float back = 0;       // displacement of the far side of the blob over the deepest, held
};

Feel feel(const slime::Slime& s) {
    slimetest::SlimeRig rig(game::makeSlimeMesh(game::slimeShapeWithVertices(8000)), {},
                            s.bounceSpeed, s.stiffness);
    const engine::Mesh& rest = *rig.rest;
    // The finger's ray hits the rest surface at the front, a little off centre.
    int v = 0;
    for (int i = 1; i < rest.vertexCount(); ++i)
        if (glm::distance(rest.vertices[size_t(i)], glm::vec3(0.3f, 0.2f, -1.8f)) <
            glm::distance(rest.vertices[size_t(v)], glm::vec3(0.3f, 0.2f, -1.8f)))
            v = i;
    const glm::vec3 finger = rig.worldOfVertex(v);
    Feel f;
    for (int frame = 0; frame < 60; ++frame) {
        rig.jelly->ApplyPressureToPoint(finger, s.pressure, s.targetElevation, s.follow,
                                        s.maxFollow, s.aoe, s.sum);
        rig.frames(1);
        f.dent = std::max(f.dent, rig.jelly->body().maxDisplacement());
    }
    float held = rig.jelly->body().maxDisplacement();
    for (int i = 0; i < rest.vertexCount(); ++i)
        f.wide += glm::length(rig.jelly->vertex(i).GetCurrentDisplacement()) > 0.3f * held;
    int far = 0;
    for (int i = 1; i < rest.vertexCount(); ++i)
        if (glm::distance(rest.vertices[size_t(i)], rest.vertices[size_t(v)]) >
            glm::distance(rest.vertices[size_t(far)], rest.vertices[size_t(v)]))
            far = i;
    f.back = glm::length(rig.jelly->vertex(far).GetCurrentDisplacement()) / held;
    float last = rig.jelly->vertex(v).GetCurrentDisplacement().z;
    for (int frame = 1; frame <= 360; ++frame) {
        rig.frames(1);
        float z = rig.jelly->vertex(v).GetCurrentDisplacement().z;
        f.swings += (z < 0) != (last < 0) && std::fabs(z - last) > 0;
        f.overshoot = std::max(f.overshoot, -z);
        last = z;
        if (f.settle == 0 && rig.jelly->body().maxDisplacement() < 0.01f)
            f.settle = static_cast<float>(frame) * kDt;
        if (!std::isfinite(z)) break;
    }
    if (f.settle == 0) f.settle = 99;
    return f;
}

const std::vector<slime::Slime>& slimes() {
    static const std::vector<slime::Slime> all = game::makeSlimeCatalogue();
    return all;
}

TEST(SlimeCatalogue, RecordsAreCompleteAndDistinct) {
    ASSERT_GE(slimes().size(), 6u);
    std::set<std::string> names, materials, loops, icons;
    for (const slime::Slime& s : slimes()) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(s.icon && s.icon->texture);
        EXPECT_GT(s.icon->texture->width, 0);
        ASSERT_TRUE(s.material && s.loop && s.release);
        EXPECT_FALSE(s.loop->samples.empty());
        EXPECT_FALSE(s.release->samples.empty());
        names.insert(s.name);
        materials.insert(s.material->name);
        loops.insert(s.loop->name);
        icons.insert(s.icon->name);
        // The ranges the soft body is built for, at 60 frames a second.
        EXPECT_GT(s.sum, 0.0f);
        EXPECT_GE(s.aoe, 0.0f);
        EXPECT_GE(s.bounceSpeed, 0.0f);
        EXPECT_LT(s.stiffness * kDt, 1.0f);
        EXPECT_GE(s.stiffness, 0.0f);
    }
    EXPECT_EQ(names.size(), slimes().size());
    EXPECT_EQ(materials.size(), slimes().size());
    EXPECT_EQ(loops.size(), slimes().size());
    EXPECT_EQ(icons.size(), slimes().size());
}

TEST(SlimeCatalogue, EachDentsVisiblyKeepsItsCharacterAndComesBackToRest) {
    std::vector<Feel> feels;
    for (const slime::Slime& s : slimes()) {
        SCOPED_TRACE(s.name);
        Feel f = feel(s);
        EXPECT_GT(f.dent, 0.15f);
        EXPECT_LT(f.dent, 1.2f);  // the puck is 3.6 thick
        EXPECT_LT(f.back, 0.3f) << "a dent, not the whole blob pushed away";
        EXPECT_LT(f.settle, 4.5f);
        feels.push_back(f);
    }
    ASSERT_EQ(feels.size(), 6u);
    auto most = [&](auto key) {
        size_t best = 0;
        for (size_t i = 1; i < feels.size(); ++i)
            if (key(feels[i]) > key(feels[best])) best = i;
        return best;
    };
    enum { Ruby, Ooze, Jelly, Putty, Crystal, Fluff };
    EXPECT_EQ(most([](const Feel& f) { return -f.dent; }), size_t(Ruby)) << "stiff: the shallowest";
    EXPECT_LT(feels[Ruby].settle, 0.3f) << "stiff: quick rebound";
    EXPECT_EQ(most([](const Feel& f) { return f.wide; }), size_t(Ooze)) << "runny: the widest";
    EXPECT_LT(feels[Ooze].overshoot, 0.01f);
    EXPECT_EQ(most([](const Feel& f) { return f.swings; }), size_t(Jelly)) << "jelly: wobbles most";
    EXPECT_EQ(most([](const Feel& f) { return f.overshoot; }), size_t(Jelly));
    EXPECT_EQ(feels[Putty].swings, 0) << "putty: creeps back without a wobble";
    EXPECT_LT(feels[Putty].overshoot, 0.005f);
    EXPECT_EQ(most([](const Feel& f) { return f.settle; }), size_t(Putty));
    EXPECT_EQ(most([](const Feel& f) { return -f.wide; }), size_t(Crystal)) << "crunchy: narrowest";
    EXPECT_LT(feels[Crystal].settle, 0.3f);
    for (int other : {Ruby, Jelly, Putty, Crystal})
        EXPECT_GT(feels[Fluff].wide, feels[size_t(other)].wide) << "fluffy: broad";
}

}  // namespace
