/*
 * Paints a small opaque texture pixel by pixel, blending a vertical gradient with a central glow,
 * and wraps it in a sprite that shares ownership of it.
 */
#include "engine/render/backdrop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include <glm/common.hpp>

namespace engine {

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
            // An ellipse, not a circle: at the middle of the side edges r * 1.6 is about 1.19, so
            // the glow is gone, while at the top and bottom it is about 0.76 and some remains.
            float r = std::sqrt(fx * fx * 2.2f + fy * fy * 0.9f);
            c = glm::mix(glow, c, std::clamp(r * 1.6f, 0.0f, 1.0f));
            uint8_t* p = &tex->rgba[(static_cast<size_t>(y) * w + static_cast<size_t>(x)) * 4];
            // Clamped before the cast, since 1.2 would give 306 and wrap to 50.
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

}  // namespace engine
