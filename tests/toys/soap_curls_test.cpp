// The soap's curls: ribbons that fly off the cut, fall and come to lie level on the table at
// any frame rate, each a little different; a full pile renews its oldest curls, and clearing or
// hiding leaves nothing lying. One mesh of a fixed size carries them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/mesh/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "toy_world.h"
#include "toys/soap_curls.h"

namespace {

using engine::SceneObject;

constexpr float kTable = -2.0f;

struct Pile {
    toytest::ToyWorld w;
    toys::SoapCurls* curls = nullptr;
    SceneObject* holder = nullptr;

    explicit Pile(int maxCurls = 64) {
        w.load([&](engine::Engine& e) {
            SceneObject& table = e.CreateObject("Table");
            table.transform().setLocalPosition({0.0f, kTable, 0.0f});
            holder = &e.CreateObject("Curls");
            holder->AddComponent<engine::MeshFilter>();
            holder->AddComponent<engine::MeshRenderer>();
            curls = holder->AddComponent<toys::SoapCurls>();
            curls->maxCurls = maxCurls;
            curls->table = &table;
        });
        w.frame();
    }
    const engine::Mesh& mesh() const {
        return *holder->GetComponent<engine::MeshFilter>()->sharedMesh;
    }
    // A cut on a face looking at the camera, the stroke running right.
    void cut(int n, float scale = 1.0f, glm::vec3 at = {0.0f, 0.5f, -0.5f}) {
        curls->Emit(n, at, {0.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 0.0f}, scale);
    }
    // The lowest point of the curl in `slot`, from the mesh.
    float lowest(size_t slot) const {
        const size_t per = mesh().vertices.size() / static_cast<size_t>(curls->maxCurls);
        float y = 1e9f;
        for (size_t v = slot * per; v < (slot + 1) * per; ++v)
            y = std::min(y, mesh().vertices[v].y);
        return y;
    }
};

TEST(SoapCurls, TheyFallAndComeToLieLevelOnTheTableAtAnyFrameRate) {
    for (int fps : {12, 60, 144}) {
        SCOPED_TRACE(std::to_string(fps) + " fps");
        Pile p;
        p.cut(40);
        ASSERT_EQ(p.curls->curlCount(), 40);
        EXPECT_EQ(p.curls->settledCount(), 0);
        // In flight a moment later: off the face toward the player, none yet down.
        p.w.frames(fps / 10, 1.0f / static_cast<float>(fps));
        for (const auto& c : p.curls->curls()) {
            EXPECT_LT(c.position.z, -0.5f);
            EXPECT_GT(c.position.y, kTable + c.radius);
        }
        p.w.frames(3 * fps, 1.0f / static_cast<float>(fps));
        ASSERT_EQ(p.curls->settledCount(), 40);
        size_t slot = 0;
        for (const auto& c : p.curls->curls()) {
            // Lying on the table: its roll's axis level, its lowest point at the table, give or
            // take a little of its own size (a curl rests a little into the pile).
            const glm::vec3 axis = c.rotation * glm::vec3(1.0f, 0.0f, 0.0f);
            EXPECT_LT(std::fabs(axis.y), 0.02f);
            EXPECT_NEAR(p.lowest(slot++), kTable, 0.5f * c.radius);
            // Not far from where it was cut.
            EXPECT_LT(glm::length(glm::vec2(c.position.x, c.position.z) - glm::vec2(0.0f, -0.5f)),
                      2.0f);
        }
        // And stays: a second more moves nothing.
        const auto before = p.mesh().vertices;
        p.w.frames(fps, 1.0f / static_cast<float>(fps));
        EXPECT_EQ(p.mesh().vertices, before);
    }
}

TEST(SoapCurls, EachCurlIsAThinRibbonALittleDifferentFromTheOthers) {
    Pile p;
    p.cut(30);
    float rMin = 1e9f, rMax = 0.0f;
    int left = 0, right = 0;
    for (const auto& c : p.curls->curls()) {
        EXPECT_LT(c.width, 2.0f * c.radius) << "a tube, not a ribbon";
        EXPECT_GT(c.turns, 1.0f) << "it does not curl";
        rMin = std::min(rMin, c.radius);
        rMax = std::max(rMax, c.radius);
        (c.drift < 0.0f ? left : right) += 1;
    }
    EXPECT_GT(rMax, 1.2f * rMin);
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
    // The bar's scale sizes them.
    Pile big;
    big.cut(30, 2.0f);
    for (const auto& c : big.curls->curls())
        EXPECT_GE(c.radius, 2.0f * big.curls->radius.min - 1e-5f);
}

TEST(SoapCurls, AFullPileRenewsItsOldestAndClearingOrHidingLeavesNothing) {
    Pile p(16);
    const size_t vertices = p.mesh().vertices.size();
    const size_t triangles = p.mesh().triangles.size();
    const glm::vec3* storage = p.mesh().vertices.data();
    p.cut(10, 1.0f, {-3.0f, 0.5f, -0.5f});
    p.w.frames(120);
    p.cut(10, 1.0f, {3.0f, 0.5f, -0.5f});
    EXPECT_EQ(p.curls->curlCount(), 16);
    // Four of the first ten, cut at the left, gave their places to the last of those cut at
    // the right.
    int atRight = 0;
    for (const auto& c : p.curls->curls())
        atRight += c.position.x > 0.0f ? 1 : 0;
    EXPECT_EQ(atRight, 10);
    // One mesh of the same size throughout, its storage kept.
    EXPECT_EQ(p.mesh().vertices.size(), vertices);
    EXPECT_EQ(p.mesh().triangles.size(), triangles);
    EXPECT_EQ(p.mesh().vertices.data(), storage);

    p.curls->Clear();
    EXPECT_EQ(p.curls->curlCount(), 0);
    for (size_t s = 0; s < 16; ++s)
        EXPECT_LT(p.lowest(s), -100.0f) << "a cleared curl still shows";
    p.cut(5);
    p.holder->SetActive(false);
    p.holder->SetActive(true);
    EXPECT_EQ(p.curls->curlCount(), 0);
}

}  // namespace
