/*
 * Checks that Find returns the very object CreateObject made.
 */
#include <gtest/gtest.h>

#include "engine/scene/engine.h"

TEST(SceneSmoke, CreatesObject) {
    engine::Engine e;
    auto& o = e.CreateObject("a");
    EXPECT_EQ(e.Find("a"), &o);
}
