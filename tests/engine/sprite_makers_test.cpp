// The painting kit and the sprite makers every code-drawn picture uses.
#include "engine/render/sprite_makers.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace {

using namespace engine::pictures;

uint8_t alphaAt(const engine::Texture& t, int x, int y) {
    return t
        .rgba[(static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)) * 4 +
              3];
}

TEST(PaintingKit, RoundedBoxDistances) {
    struct Case {
        const char* what;
        glm::vec2 p;
        float expected;
    };
    // A 2 x 1 half-size box with corners of radius 0.5.
    const glm::vec2 half(2.0f, 1.0f);
    const float r = 0.5f;
    const float cornerCentreToPoint = std::sqrt(2.0f) * 1.0f;  // from (1.5, 0.5) to (2.5, 1.5)
    const std::vector<Case> cases = {
        {"centre: as deep as the nearer side", {0.0f, 0.0f}, -1.0f},
        {"on the right side", {2.0f, 0.0f}, 0.0f},
        {"past the top side", {0.0f, 1.25f}, 0.25f},
        {"mirrored: past the bottom left", {-2.5f, 0.0f}, 0.5f},
        {"on the corner's arc", {1.5f + r / std::sqrt(2.0f), 0.5f + r / std::sqrt(2.0f)}, 0.0f},
        {"out beyond the corner", {2.5f, 1.5f}, cornerCentreToPoint - r},
        {"the box's own corner lies outside the rounding", {2.0f, 1.0f}, std::sqrt(0.5f) - r},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(roundedBox(c.p, half, r), c.expected, 1e-5f) << c.what;
}

TEST(PaintingKit, InsideIsASoftStepAroundTheEdge) {
    struct Case {
        float d, edge, soft, expected;
    };
    const std::vector<Case> cases = {
        {-5.0f, 0.0f, 1.0f, 1.0f},   // deep inside
        {5.0f, 0.0f, 1.0f, 0.0f},    // far outside
        {0.0f, 0.0f, 1.0f, 0.5f},    // on the edge: half
        {1.0f, 1.0f, 2.0f, 0.5f},    // the edge moved out
        {0.25f, 0.0f, 1.0f, 0.25f},  // a quarter into the soft band
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(inside(c.d, c.edge, c.soft), c.expected)
            << "d=" << c.d << " edge=" << c.edge << " soft=" << c.soft;
}

TEST(PaintingKit, OverComposesStraightAlpha) {
    // Opaque over anything is itself; clear over anything leaves it; half over opaque mixes.
    EXPECT_EQ(over({1, 0, 0, 1}, {0, 0, 1, 1}), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(over({1, 0, 0, 0}, {0, 0, 1, 0.5f}), glm::vec4(0, 0, 1, 0.5f));
    glm::vec4 half = over({1, 1, 1, 0.5f}, {0, 0, 0, 1});
    EXPECT_NEAR(half.r, 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(half.a, 1.0f);
    // Two half-clear layers: alpha adds up as coverage, the colour stays straight (not darkened
    // by the clear parts).
    glm::vec4 two = over({1, 1, 1, 0.5f}, {1, 1, 1, 0.5f});
    EXPECT_FLOAT_EQ(two.a, 0.75f);
    EXPECT_NEAR(two.r, 1.0f, 1e-6f);
    // Nothing over nothing is nothing, not a division by zero.
    EXPECT_EQ(over({1, 1, 1, 0}, {1, 1, 1, 0}), glm::vec4(0.0f));
}

TEST(PaintingKit, HueWrapsAroundTheWheel) {
    EXPECT_EQ(hue(0.0f), glm::vec3(1, 0, 0));
    EXPECT_NEAR(glm::distance(hue(1.0f / 3.0f), glm::vec3(0, 1, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(hue(2.0f / 3.0f), glm::vec3(0, 0, 1)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(hue(1.25f), hue(0.25f)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(hue(-0.75f), hue(0.25f)), 0.0f, 1e-5f);
}

TEST(PaintingKit, PaintHandsTheShaderPixelCentresYUp) {
    // A 4 x 2 picture: the shader sees x at -0.75, -0.25, 0.25, 0.75 and y at -0.5 (row 0, the
    // bottom) and 0.5; it writes them back as colours, clamped to [0, 1].
    auto t = paint("probe", 4, 2, [](glm::vec2 p) { return glm::vec4(p.x, p.y, -p.x, 2.0f); });
    ASSERT_EQ(t->width, 4);
    ASSERT_EQ(t->height, 2);
    ASSERT_EQ(t->rgba.size(), 4u * 2u * 4u);
    EXPECT_EQ(t->name, "probe");
    auto px = [&](int x, int y, int k) {
        return t->rgba[(static_cast<size_t>(y) * 4 + static_cast<size_t>(x)) * 4 +
                       static_cast<size_t>(k)];
    };
    EXPECT_EQ(px(3, 0, 0), 191);  // x 0.75
    EXPECT_EQ(px(2, 0, 0), 64);   // x 0.25
    EXPECT_EQ(px(0, 0, 0), 0);    // x -0.75, clamped
    EXPECT_EQ(px(0, 0, 2), 191);  // -x
    EXPECT_EQ(px(0, 0, 1), 0);    // the bottom row: y -0.5, clamped
    EXPECT_EQ(px(0, 1, 1), 128);  // the top row: y 0.5
    EXPECT_EQ(px(1, 1, 3), 255);  // alpha 2, clamped
}

TEST(PaintingKit, SpriteShowsTheWholeTexture) {
    auto tex = paint("t", 2, 2, [](glm::vec2) { return glm::vec4(1.0f); });
    auto s = sprite("plate", tex, 64.0f, glm::vec4(3.0f));
    EXPECT_EQ(s->name, "plate");
    EXPECT_EQ(s->texture, tex);
    EXPECT_EQ(s->w, 0);  // the whole texture
    EXPECT_FLOAT_EQ(s->pixelsPerUnit, 64.0f);
    EXPECT_EQ(s->border, glm::vec4(3.0f));
    EXPECT_FLOAT_EQ(sprite("d", tex)->pixelsPerUnit, 100.0f);
}

TEST(SpriteMakers, RoundedRectIsWhiteWithRoundCornersAndAClearOutside) {
    auto s = engine::makeRoundedRectSprite(64, 20, "plate");
    ASSERT_TRUE(s && s->texture);
    const engine::Texture& t = *s->texture;
    ASSERT_EQ(t.width, 64);
    ASSERT_EQ(t.height, 64);
    EXPECT_EQ(s->name, "plate");
    EXPECT_EQ(s->border, glm::vec4(20.0f));  // the corners do not stretch
    EXPECT_EQ(alphaAt(t, 32, 32), 255);      // the middle
    EXPECT_EQ(alphaAt(t, 0, 32), 255);       // the middle of a straight side reaches the edge
    EXPECT_EQ(alphaAt(t, 32, 63), 255);
    for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}})
        EXPECT_EQ(alphaAt(t, x, y), 0) << "corner pixel " << x << "," << y;
    // The colour is white everywhere (the image's colour tints it).
    for (size_t i = 0; i < t.rgba.size(); i += 4)
        ASSERT_EQ(t.rgba[i] & t.rgba[i + 1] & t.rgba[i + 2], 255) << "pixel " << i / 4;
    // Its arc agrees with the kit's rounded box, in pixel units, to within the soft edge.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            glm::vec2 p(static_cast<float>(x) + 0.5f - 32.0f, static_cast<float>(y) + 0.5f - 32.0f);
            float expected = inside(roundedBox(p, glm::vec2(32.0f), 20.0f), 0.0f, 1.0f);
            ASSERT_NEAR(alphaAt(t, x, y) / 255.0f, expected, 1.5f / 255.0f) << x << "," << y;
        }
}

TEST(SpriteMakers, DiscIsClearOutsideItsCircle) {
    auto s = engine::makeDiscSprite(32, 1.0f, "dot");
    const engine::Texture& t = *s->texture;
    EXPECT_EQ(alphaAt(t, 16, 16), 255);
    EXPECT_EQ(alphaAt(t, 0, 0), 0);
    // The rim's pixel, half inside the circle, is half covered; the one beside it is whole.
    EXPECT_NEAR(alphaAt(t, 0, 16), 125, 2);
    EXPECT_EQ(alphaAt(t, 2, 16), 255);
}

}  // namespace
