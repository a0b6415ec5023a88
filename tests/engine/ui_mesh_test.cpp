#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/mesh/mesh.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"

TEST(Slider, ClampsAndNotifiesOnlyOnChange) {
    engine::Engine e;
    auto* s = e.CreateObject("S").AddComponent<engine::Slider>();
    std::vector<float> seen;
    s->addListener([&](float v) { seen.push_back(v); });
    s->setValue(0.5f);
    s->setValue(0.5f);  // no change, no call
    s->setValue(3.0f);  // clamped to 1
    s->setValueWithoutNotify(0.2f);
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.0f}));
    EXPECT_FLOAT_EQ(s->value(), 0.2f);
}

TEST(Button, ClickRunsListenersOnlyWhenReachable) {
    engine::Engine e;
    auto& o = e.CreateObject("B");
    auto* b = o.AddComponent<engine::Button>();
    int clicks = 0;
    b->addListener([&] { ++clicks; });
    EXPECT_TRUE(b->Click());
    b->interactable = false;
    EXPECT_FALSE(b->Click());
    b->interactable = true;
    o.SetActive(false);
    EXPECT_FALSE(b->Click());
    EXPECT_EQ(clicks, 1);
    // A spawned copy of a button does not inherit the original's run-time listeners.
    o.SetActive(true);
    auto& copy = e.Instantiate(o, nullptr);
    EXPECT_EQ(copy.GetComponent<engine::Button>()->listenerCount(), 0);
}

TEST(Mesh, RecalculatesBoundsNormalsAndTangents) {
    engine::Mesh m;
    // A unit quad in the xy plane, wound so its normal is -z (towards a camera at -z).
    m.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    m.uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    m.triangles = {0, 1, 2, 0, 2, 3};
    m.RecalculateBounds();
    EXPECT_EQ(m.bounds.center, glm::vec3(0.5f, 0.5f, 0.0f));
    EXPECT_EQ(m.bounds.extents, glm::vec3(0.5f, 0.5f, 0.0f));
    m.RecalculateNormals();
    m.RecalculateTangents();
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(m.normals[i].z, -1.0f, 1e-6f);
        EXPECT_NEAR(glm::dot(glm::vec3(m.tangents[i]), m.normals[i]), 0.0f, 1e-6f);
        EXPECT_NEAR(m.tangents[i].x, 1.0f, 1e-6f);  // along +u
    }
    uint64_t v = m.version;
    m.RecalculateBounds();
    EXPECT_GT(m.version, v);
}
