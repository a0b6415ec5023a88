// The soft body's results pinned: a fixed scripted run over the game's grid and the general
// triangle pass (tests/slime/jelly_script.h) hashes to the same bits on every build (AVX-512,
// AVX2, the 128-bit baseline, the page's wasm SIMD), and to the bits the kernel gave when
// these hashes were taken. A change of any rounding, of the order of a sum or of a lane's
// select shows here as a new hash.
#include <gtest/gtest.h>

#include "jelly_script.h"

namespace {

TEST(JellyDeterminism, AScriptedRunGivesThePinnedBits) {
    // Tangents asked for throughout, from a frame near the end (made from the positions of
    // that frame on: the same bits), and never: the positions and normals do not change, and
    // no tangents are left in the mesh.
    constexpr uint64_t kState = 0xdde806311006c094ull, kTangents = 0x6a4865ee51361a00ull;
    struct Case {
        const char* name;
        bool general;
        int tangentsFrom;
        uint64_t state, tangents;
    };
    const Case cases[] = {
        {"the grid's row pass", false, 0, kState, kTangents},
        {"the general triangle pass", true, 0, kState, kTangents},
        {"the grid, tangents asked for late", false, 150, kState, kTangents},
        {"the general pass, tangents asked for late", true, 150, kState, kTangents},
        {"the grid without tangents", false, 1000, kState, 0},
        {"the general pass without tangents", true, 1000, kState, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float moved = 0.0f;
        const slimetest::ScriptHashes r =
            slimetest::runJellyScript(c.general, c.tangentsFrom, &moved);
        EXPECT_GT(moved, 0.01f);
        EXPECT_EQ(r.state, c.state) << std::hex << "0x" << r.state;
        EXPECT_EQ(r.tangents, c.tangents) << std::hex << "0x" << r.tangents;
    }
}

// The same script with the first finger dragged: the pull of a moving finger, pinned to the
// bits the kernel gave before its press loops were reworked.
TEST(JellyDeterminism, AScriptedRunWithADraggedFingerGivesThePinnedBits) {
    constexpr uint64_t kState = 0x990cb7063f049635ull, kTangents = 0xeafd31ffd8645542ull;
    for (bool general : {false, true}) {
        SCOPED_TRACE(general ? "the general triangle pass" : "the grid's row pass");
        float moved = 0.0f;
        const slimetest::ScriptHashes r = slimetest::runJellyScript(general, 0, &moved, true);
        EXPECT_GT(moved, 0.01f);
        EXPECT_EQ(r.state, kState) << std::hex << "0x" << r.state;
        EXPECT_EQ(r.tangents, kTangents) << std::hex << "0x" << r.tangents;
    }
}

}  // namespace
