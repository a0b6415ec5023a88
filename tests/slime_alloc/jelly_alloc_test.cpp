// The soft body's frames allocate nothing once set up. A binary of its own: it replaces the
// global operator new to count.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/mesh/mesh_filter.h"
#include "engine/scene/engine.h"
#include "game/slime/slime_mesh.h"
#include "slime/jellyfier.h"

#include "tests/support/alloc_counter.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Presses the slime in its own update, with five fingers (and once with more presses than
// the soft body holds before applying them), as the touch input would.
class Presser : public engine::Behaviour<Presser> {
  public:
    static constexpr const char* kTypeName = "Presser";
    slime::Jellyfier* jelly = nullptr;
    int frame = 0;
    void Update() override {
        const int fingers = frame == 300 ? slime::JellyBody::kMaxPending + 5 : 5;
        for (int k = 0; k < fingers; ++k) {
            float t = 0.02f * static_cast<float>(frame) + static_cast<float>(k);
            jelly->ApplyPressureToPoint({std::sin(t), std::cos(t) * 0.8f, -1.4f}, 12.0f, 0.05f,
                                        0.05f, 0.03f, k % 2 ? 1.7f : 2.0f, 0.8f);
        }
        ++frame;
    }
};

TEST(JellyAllocations, SixHundredPressedFramesAllocateNothing) {
    engine::Engine e;
    e.log().keepHistory(false);
    slime::Jellyfier* jelly = nullptr;
    e.LoadScene([&](engine::Engine& en) {
        auto& s = en.CreateObject("Slime");
        s.AddComponent<engine::MeshFilter>()->sharedMesh =
            game::makeSlimeMesh(game::slimeShapeWithVertices(5000));
        jelly = s.AddComponent<slime::Jellyfier>();
        s.AddComponent<Presser>()->jelly = jelly;
    });
    for (int i = 0; i < 3; ++i)
        e.tick(kDt);  // set-up, the engine's lists settled
    ASSERT_TRUE(jelly->ready());
    alloc_counter::allocations = 0;
    alloc_counter::counting = true;
    for (int i = 0; i < 600; ++i)
        e.tick(kDt);
    alloc_counter::counting = false;
    EXPECT_EQ(alloc_counter::allocations.load(), 0);
    // The frames did press the slime.
    EXPECT_GT(jelly->body().maxDisplacement(), 0.05f);
}

}  // namespace
