// The row pass on the slime's grid against the general pass over the triangle and corner
// lists: bit for bit the same positions, bounds, normals and tangents for every catalogue
// slime, through presses, frames of several steps and a blow-up; meshes that are not the
// grid keep the general pass; a frame in which nothing moved leaves the mesh as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/slime/slime_catalogue.h"
#include "game/slime/slime_mesh.h"
#include "slime/jelly_body.h"

namespace {

using slime::JellyBody;

// Byte for byte, sizes included (memcmp of empty arrays is not asked: their data may be null).
template <class T>
bool sameArray(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool sameBits(const engine::Mesh& a, const engine::Mesh& b) {
    return sameArray(a.vertices, b.vertices) && sameArray(a.normals, b.normals) &&
           sameArray(a.tangents, b.tangents) &&
           std::memcmp(&a.bounds, &b.bounds, sizeof a.bounds) == 0;
}

TEST(JellyRows, RowPassIsBitIdenticalToTheGeneralPassForEveryCatalogueSlime) {
    struct Shape {
        const char* name;
        game::SlimeMeshShape shape;
    };
    game::SlimeMeshShape small = game::slimeShapeWithVertices(3000);
    game::SlimeMeshShape narrow;
    narrow.segments = 3;
    narrow.rings = 2;  // two fans and nothing between
    const Shape shapes[] = {{"the game's blob", {}}, {"a small blob", small}, {"3 x 2", narrow}};
    for (const Shape& sh : shapes) {
        const engine::MeshRef rest = game::makeSlimeMesh(sh.shape);
        for (const slime::Slime& s : game::makeSlimeCatalogue()) {
            SCOPED_TRACE(std::string(sh.name) + ", " + s.name);
            JellyBody rows, general;
            rows.build(*rest);
            general.build(*rest, true);
            ASSERT_TRUE(rows.isGrid());
            ASSERT_FALSE(general.isGrid());
            engine::Mesh a = *rest, b = *rest;
            a.tangentsWanted = b.tangentsWanted = true;
            for (int f = 0; f < 150; ++f) {
                // Fingers on the front and near a pole; a frame of 0.1 s and one of a hitch.
                const float dt = f == 40 ? 0.1f : f == 90 ? 0.5f : 1.0f / 60.0f;
                const float t = static_cast<float>(f);
                if (f < 110) {
                    slime::Press p{{0.02f * t - 1.0f, 0.3f, -1.4f},
                                   s.pressure,
                                   s.targetElevation,
                                   s.follow,
                                   s.maxFollow,
                                   s.aoe,
                                   s.sum,
                                   dt};
                    rows.press(p);
                    general.press(p);
                    if (f % 4 == 0) {
                        p.point = {0.1f, 2.4f, -0.2f};
                        rows.press(p);
                        general.press(p);
                    }
                }
                rows.step(s.bounceSpeed, s.stiffness, dt, a);
                general.step(s.bounceSpeed, s.stiffness, dt, b);
                ASSERT_EQ(a.tangents.size(), a.vertices.size());
                ASSERT_TRUE(sameBits(a, b)) << "frame " << f;
            }
            EXPECT_GT(rows.maxDisplacement(), 0.0f);
        }
    }
}

TEST(JellyRows, MeshesThatAreNotTheGridKeepTheGeneralPass) {
    const engine::MeshRef blob = game::makeSlimeMesh(game::slimeShapeWithVertices(600));
    struct Case {
        const char* name;
        void (*change)(engine::Mesh&);
    };
    const Case cases[] = {
        {"no uvs", [](engine::Mesh& m) { m.uv.clear(); }},
        {"two corners swapped", [](engine::Mesh& m) { std::swap(m.triangles[7], m.triangles[8]); }},
        {"a triangle more",
         [](engine::Mesh& m) {
             m.triangles.insert(m.triangles.end(), {0, 1, 2});
         }},
        {"a vertex more",
         [](engine::Mesh& m) {
             m.vertices.push_back({});
             m.uv.push_back({});
         }},
        {"last triangle changed", [](engine::Mesh& m) { m.triangles.back() = 0; }},
    };
    JellyBody plain;
    plain.build(*blob);
    EXPECT_TRUE(plain.isGrid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Mesh m = *blob;
        c.change(m);
        JellyBody body;
        body.build(m);
        EXPECT_FALSE(body.isGrid());
    }
}

TEST(JellyRows, AFrameInWhichNothingMovedLeavesTheMeshAsItWas) {
    const engine::MeshRef rest = game::makeSlimeMesh(game::slimeShapeWithVertices(2000));
    JellyBody body;
    body.build(*rest);
    engine::Mesh m = *rest;
    body.step(80.0f, 5.0f, 1.0f / 60.0f, m);  // the first frame writes everything
    const uint64_t atRest = m.version;
    const engine::Mesh before = m;
    body.step(80.0f, 5.0f, 1.0f / 60.0f, m);
    EXPECT_EQ(m.version, atRest);
    EXPECT_TRUE(sameBits(m, before));
    // A press moves it: the mesh changes, and keeps changing until it is at rest again.
    body.press({{0.0f, 0.0f, -1.5f}, 10.0f, 0.03f, 0.0f, 0.0f, 2.0f, 0.5f, 1.0f / 60.0f});
    body.step(80.0f, 5.0f, 1.0f / 60.0f, m);
    EXPECT_GT(m.version, atRest);
    EXPECT_FALSE(sameBits(m, before));
    int frames = 0;
    uint64_t last = m.version;
    while (frames < 6000) {
        body.step(80.0f, 5.0f, 1.0f / 60.0f, m);
        ++frames;
        if (m.version == last) break;
        last = m.version;
    }
    EXPECT_LT(frames, 6000) << "the slime never came to a standstill";
    // Standing still, the rebuilt normals equal those of a fresh build of the same positions.
    JellyBody fresh;
    fresh.build(*rest, true);
    for (int i = 0; i < body.vertexCount(); ++i)
        fresh.setVertex(i, body.position(i), body.velocity(i));
    engine::Mesh g = *rest;
    fresh.step(80.0f, 5.0f, 1.0f / 60.0f, g);
    EXPECT_EQ(std::memcmp(g.normals.data(), m.normals.data(), m.normals.size() * 12), 0);
}

}  // namespace
