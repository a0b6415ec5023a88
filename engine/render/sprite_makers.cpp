/*
 * Builds pictures on the CPU as RGBA bytes and wraps them in sprites. There are two routes: a
 * caller's function is run over the pixels, with helpers for soft edges, layering, shapes and
 * colours to build it from, or a maker writes the bytes of one fixed picture itself. Both store
 * four bytes per pixel, row after row, and keep colour unmultiplied by alpha. Nothing is shared
 * between calls: each picture gets a newly allocated texture.
 */
#include "engine/render/sprite_makers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace engine {

namespace pictures {

TextureRef paint(const std::string& name, int w, int h, const Shader& shade) {
    auto t = std::make_shared<Texture>();
    t->name = name;
    t->width = w;
    t->height = h;
    t->rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Sampling at centres keeps p off the borders: with w = 4, x runs -0.75, -0.25, 0.25,
            // 0.75. Each axis is scaled on its own, so a circle in p becomes an ellipse when w and
            // h differ.
            glm::vec2 p((static_cast<float>(x) + 0.5f) / static_cast<float>(w) * 2.0f - 1.0f,
                        (static_cast<float>(y) + 0.5f) / static_cast<float>(h) * 2.0f - 1.0f);
            // Clamping must come before the byte conversion, which would wrap: 1.2 becomes 306,
            // stored as 50.
            glm::vec4 c = glm::clamp(shade(p), glm::vec4(0.0f), glm::vec4(1.0f));
            std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                             static_cast<std::size_t>(x)) *
                            4u;
            for (int k = 0; k < 4; ++k)
                t->rgba[i + static_cast<std::size_t>(k)] =
                    static_cast<uint8_t>(std::lround(c[k] * 255.0f));
        }
    return t;
}

float inside(float d, float edge, float soft) {
    // The ramp is centred on the edge: with soft = 0.1 it falls from 1 at edge - 0.05 through 0.5
    // at the edge to 0 at edge + 0.05. soft must be above zero.
    return glm::clamp((edge - d) / soft + 0.5f, 0.0f, 1.0f);
}

glm::vec4 over(const glm::vec4& top, const glm::vec4& under) {
    float a = top.a + under.a * (1.0f - top.a);
    // Two fully transparent colours would otherwise divide by zero below.
    if (a <= 0.0f) return glm::vec4(0.0f);
    // Dividing by the combined alpha returns to straight colour. With both alphas 0.5, a is 0.75
    // and the top colour weighs 2/3, the lower one 1/3.
    glm::vec3 rgb = (glm::vec3(top) * top.a + glm::vec3(under) * under.a * (1.0f - top.a)) / a;
    return {rgb, a};
}

float roundedBox(glm::vec2 p, glm::vec2 half, float r) {
    // q is measured from the rectangle shrunk by r; the length covers points beyond it, the min
    // term those within. r should not exceed the smaller half size.
    glm::vec2 q = glm::abs(p) - half + glm::vec2(r);
    return glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

glm::vec3 hue(float h) {
    // Subtracting the floor also wraps negatives: -0.25 becomes 0.75.
    h -= std::floor(h);
    glm::vec3 k =
        glm::abs(glm::fract(glm::vec3(h) + glm::vec3(0.0f, 2.0f / 3.0f, 1.0f / 3.0f)) * 6.0f -
                 3.0f) -
        1.0f;
    return glm::clamp(k, 0.0f, 1.0f);
}

SpriteRef sprite(std::string name, TextureRef texture, float pixelsPerUnit, glm::vec4 border) {
    auto s = std::make_shared<Sprite>();
    s->name = std::move(name);
    s->texture = std::move(texture);
    s->pixelsPerUnit = pixelsPerUnit;
    s->border = border;
    return s;
}

}  // namespace pictures

SpriteRef makeBackdropSprite(const std::string& name, glm::vec3 top, glm::vec3 bottom,
                             glm::vec3 glow) {
    const int w = 64, h = 128;
    auto tex = std::make_shared<Texture>();
    tex->name = name + "_texture";
    tex->width = w;
    tex->height = h;
    tex->rgba.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float fx = (static_cast<float>(x) + 0.5f) / w - 0.5f,
                  fy = (static_cast<float>(y) + 0.5f) / h - 0.5f;
            glm::vec3 c = glm::mix(bottom, top, fy + 0.5f);
            // The glow is gone at the middle of the side edges (0.74 * 1.6 exceeds 1), but about
            // 24% remains at the middle of the top and bottom.
            float r = std::sqrt(fx * fx * 2.2f + fy * fy * 0.9f);
            c = glm::mix(glow, c, std::clamp(r * 1.6f, 0.0f, 1.0f));
            uint8_t* p = &tex->rgba[(static_cast<size_t>(y) * w + static_cast<size_t>(x)) * 4];
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<uint8_t>(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255.0f));
            p[3] = 255;
        }
    auto s = std::make_shared<Sprite>();
    s->name = name;
    s->texture = std::move(tex);
    s->pixelsPerUnit = 4.0f;
    return s;
}

SpriteRef makeRoundedRectSprite(int size, int radius, std::string name) {
    auto tex = std::make_shared<Texture>();
    tex->name = name + "Texture";
    tex->width = tex->height = size;
    tex->rgba.assign(static_cast<size_t>(size) * size * 4, 255);
    float r = static_cast<float>(radius);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Distance outside the rounded corner's arc, anti-aliased over one pixel.
            float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            float s = static_cast<float>(size);
            // The nearest point of the inner rectangle: away from the corners the distance to it
            // stays within r, giving full alpha. The clamp needs radius to be at most half of
            // size.
            float cx = std::clamp(px, r, s - r), cy = std::clamp(py, r, s - r);
            float d = std::hypot(px - cx, py - cy) - r;
            float a = std::clamp(0.5f - d, 0.0f, 1.0f);
            tex->rgba[(static_cast<size_t>(y) * size + static_cast<size_t>(x)) * 4 + 3] =
                static_cast<uint8_t>(std::lround(a * 255.0f));
        }
    }
    auto sprite = std::make_shared<Sprite>();
    sprite->name = std::move(name);
    sprite->texture = tex;
    // Border equal to radius keeps the whole arc inside the corner slices, so stretching the
    // middle leaves it round.
    sprite->border = glm::vec4(static_cast<float>(radius));
    return sprite;
}

SpriteRef makeDiscSprite(int size, float softness, std::string name) {
    auto tex = std::make_shared<Texture>();
    tex->name = name + "Texture";
    tex->width = tex->height = size;
    tex->rgba.assign(static_cast<size_t>(size) * size * 4, 255);
    float c = static_cast<float>(size) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float d =
                std::hypot(static_cast<float>(x) + 0.5f - c, static_cast<float>(y) + 0.5f - c);
            // The ramp lies wholly inside the rim: at size 128 and softness 1.5, alpha is 1 up to
            // distance 62.5 and 0 from 64. The 0.5 floor prevents division by zero.
            float a = std::clamp((c - d) / std::max(softness, 0.5f), 0.0f, 1.0f);
            tex->rgba[(static_cast<size_t>(y) * size + static_cast<size_t>(x)) * 4 + 3] =
                static_cast<uint8_t>(std::lround(a * 255.0f));
        }
    auto sprite = std::make_shared<Sprite>();
    sprite->name = std::move(name);
    sprite->texture = tex;
    return sprite;
}

}  // namespace engine
