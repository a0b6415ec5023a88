/*
 * Draws words into pictures: a wordmark with outline and shadow, and a logo picture with words
 * added to it. Both rasterise the words into a coverage mask; the wordmark also turns the mask
 * into distances, cuts its outline and shadow from them and layers the colours pixel by pixel.
 * startWordPictures queues these paints ahead of time and records them in gAhead, where the two
 * make functions look first, painting on the spot when nothing matches. That list has no lock, so
 * it must be filled before any other thread can search it.
 */
#include "game/language/word_pictures.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <glm/common.hpp>
#include <glm/vec4.hpp>

#include "engine/render/font.h"
#include "engine/render/sprite_makers.h"
#include "engine/render/text_layout.h"
#include "game/prepared.h"
#include "game/shell/shell_pictures.h"

namespace game {

namespace {

using engine::pictures::over;

// Coverage of `words` on one line, centred in w x h (row 0 at the bottom), at the largest
// pixel size up to `maxSize` that fits `fill` of the width. Empty when the face is missing.
std::vector<float> wordMask(const std::string& words, int w, int h, int maxSize, float fill) {
    std::vector<float> mask(static_cast<size_t>(w) * static_cast<size_t>(h), 0.0f);
    std::string error;
    std::unique_ptr<engine::Font> font = engine::Font::open(engine::Font::defaultPath(), &error);
    // The mask keeps its full size, all zero, so callers can index it without a check and simply
    // draw no letters.
    if (!font) return mask;
    auto width = [&](int size) {
        float pen = 0.0f;
        // nextCodepoint moves i past the character it reads, so the loop has no step of its own.
        for (size_t i = 0; i < words.size();)
            pen += font->glyph(engine::nextCodepoint(words, i), size).advance;
        return pen;
    };
    // Tries sizes downwards in steps of 2 and stops at 8 even if the line is still too wide. For
    // 720 x 180 the wordmark starts at 120 and needs a line of at most 0.86 * 720 = 619 pixels.
    int size = maxSize;
    while (size > 8 && width(size) > fill * static_cast<float>(w))
        size -= 2;
    const float lineWidth = width(size);
    float pen = 0.5f * (static_cast<float>(w) - lineWidth);
    // The baseline sits so that the capitals' box (ascender) is centred.
    const float ascent = font->ascender(size) * 0.78f;
    const float baseline = 0.5f * (static_cast<float>(h) - ascent);
    const uint8_t* atlas = font->atlasPixels();
    for (size_t i = 0; i < words.size();) {
        const engine::Font::Glyph g = font->glyph(engine::nextCodepoint(words, i), size);
        for (int r = 0; r < g.h; ++r)
            for (int c = 0; c < g.w; ++c) {
                int x = static_cast<int>(std::lround(pen)) + g.left + c;
                // Row 0 of a glyph is its top, while the mask's row 0 is the bottom. With the
                // baseline at 60 and g.top 40, r = 0 lands on row 99 and r = 39 on row 60.
                int y = static_cast<int>(std::lround(baseline)) + g.top - 1 - r;  // atlas: y down
                // A line too wide even at the smallest size starts at a negative pen; what falls
                // outside is cut off here.
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                float a = atlas[static_cast<size_t>(g.y + r) * engine::Font::kAtlasSize +
                                static_cast<size_t>(g.x + c)] /
                          255.0f;
                float& m =
                    mask[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
                // Neighbouring glyph boxes may overlap: the larger coverage wins, so an empty
                // corner does not erase a letter already drawn.
                m = std::max(m, a);
            }
        pen += g.advance;
    }
    return mask;
}

// Distance in pixels from each pixel to the nearest covered one (two-pass chamfer, 3-4).
std::vector<float> distanceTo(const std::vector<float>& mask, int w, int h) {
    const float kFar = 1e6f;
    std::vector<float> d(mask.size());
    for (size_t i = 0; i < mask.size(); ++i)
        d[i] = mask[i] >= 0.5f ? 0.0f : kFar;
    auto at = [&](int x, int y) -> float& {
        return d[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    };
    // This pass carries distances from the left and from below, the next one from the right and
    // from above; each reads neighbours its own pass has already settled, so the scan directions
    // matter.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float& v = at(x, y);
            if (x > 0) v = std::min(v, at(x - 1, y) + 3.0f);
            if (y > 0) v = std::min(v, at(x, y - 1) + 3.0f);
            if (x > 0 && y > 0) v = std::min(v, at(x - 1, y - 1) + 4.0f);
            if (x + 1 < w && y > 0) v = std::min(v, at(x + 1, y - 1) + 4.0f);
        }
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            float& v = at(x, y);
            if (x + 1 < w) v = std::min(v, at(x + 1, y) + 3.0f);
            if (y + 1 < h) v = std::min(v, at(x, y + 1) + 3.0f);
            if (x + 1 < w && y + 1 < h) v = std::min(v, at(x + 1, y + 1) + 4.0f);
            if (x > 0 && y + 1 < h) v = std::min(v, at(x - 1, y + 1) + 4.0f);
        }
    // Steps were counted as 3 straight and 4 diagonal. A pixel two across and one up from a letter
    // holds 4 + 3 = 7, which becomes 2.33 (exactly it is 2.24). With no covered pixel everything
    // stays near 333333, far beyond any outline.
    for (float& v : d)
        v /= 3.0f;
    return d;
}

engine::SpriteRef makeSprite(const std::string& name, std::shared_ptr<engine::Texture> tex,
                             glm::vec4 border = {}) {
    auto s = std::make_shared<engine::Sprite>();
    s->name = name;
    s->texture = std::move(tex);
    s->border = border;
    return s;
}

std::shared_ptr<engine::Texture> blank(const std::string& name, int w, int h) {
    auto t = std::make_shared<engine::Texture>();
    t->name = name;
    t->width = w;
    t->height = h;
    t->rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    return t;
}

// The clamp matters: a channel of 1.1 would round to 281 and wrap to 25 in a byte. x and y are not
// checked, so callers must stay inside the texture.
void put(engine::Texture& t, int x, int y, glm::vec4 c) {
    c = glm::clamp(c, glm::vec4(0.0f), glm::vec4(1.0f));
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)) * 4;
    for (int k = 0; k < 4; ++k)
        t.rgba[i + static_cast<size_t>(k)] = static_cast<uint8_t>(std::lround(c[k] * 255.0f));
}

float band(float d, float edge) {
    return std::clamp(edge - d + 0.5f, 0.0f, 1.0f);
}

}  // namespace

namespace {

engine::SpriteRef paintWordmark(const std::string& words, int w, int h) {
    const glm::vec4 kInk{1.0f, 1.0f, 1.0f, 1.0f};
    const glm::vec4 kPink{0.98f, 0.42f, 0.67f, 1.0f};
    const glm::vec4 kShadow{0.30f, 0.10f, 0.30f, 0.85f};
    std::vector<float> mask = wordMask(words, w, h, h * 2 / 3, 0.86f);
    std::vector<float> dist = distanceTo(mask, w, h);
    auto tex = blank("wordmark", w, h);
    constexpr int kShadowDrop = 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            // The shadow is the outline moved down and right.
            int sx = x - kShadowDrop / 2, sy = y + kShadowDrop;
            float shadow = 0.0f;
            // Looking 3 pixels left and 7 up moves the shadow right and down. Only these two sides
            // can leave the picture; there the shadow stays 0.
            if (sx >= 0 && sy < h)
                shadow = band(dist[static_cast<size_t>(sy) * static_cast<size_t>(w) +
                                   static_cast<size_t>(sx)],
                              10.0f);
            float outline = band(dist[i], 10.0f);
            // A lighter top on the letters, as on candy.
            float shine = 0.12f * (static_cast<float>(y) / static_cast<float>(h));
            glm::vec4 c(kShadow.r, kShadow.g, kShadow.b, kShadow.a * shadow);
            // The shine grows towards the top row and can push red past 1 (0.98 + 0.12), which put
            // clamps.
            c = over(glm::vec4(glm::vec3(kPink) + glm::vec3(shine), outline), c);
            c = over(glm::vec4(glm::vec3(kInk), mask[i]), c);
            put(*tex, x, y, c);
        }
    return makeSprite("wordmark", std::move(tex));
}

engine::SpriteRef paintNamedLogo(const std::string& words) {
    engine::SpriteRef plain = makeLogoSprite();
    // Works on a copy, so the plain logo's own texture keeps its pixels.
    auto tex = std::make_shared<engine::Texture>(*plain->texture);
    // The words fill the plate right of the drop, which ends about 42% across.
    const int left = tex->width * 44 / 100, right = tex->width * 95 / 100;
    const int w = right - left, h = tex->height;
    std::vector<float> mask = wordMask(words, w, h, h * 2 / 5, 0.96f);
    const glm::vec3 kPlum{0.36f, 0.12f, 0.34f};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float a =
                mask[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
            if (a <= 0.0f) continue;
            size_t i = (static_cast<size_t>(y) * static_cast<size_t>(tex->width) +
                        static_cast<size_t>(left + x)) *
                       4;
            glm::vec4 under(tex->rgba[i] / 255.0f, tex->rgba[i + 1] / 255.0f,
                            tex->rgba[i + 2] / 255.0f, tex->rgba[i + 3] / 255.0f);
            put(*tex, left + x, y, over(glm::vec4(kPlum, a), under));
        }
    return makeSprite("logo", std::move(tex));
}

}  // namespace

// The wordmark (at its usual size) and the named badge of each language are the largest
// pictures of the first screen: painted on the start-up workers while the scene is built
// (each paint opens a font of its own, so they may run side by side).
namespace {

// Held through unique_ptr so that the pointers ahead() gives out stay valid when the vector grows.
struct Ahead {
    std::string words;
    bool logo;  // the named badge, else the wordmark
    Prepared<engine::SpriteRef> sprite;
};
std::vector<std::unique_ptr<Ahead>> gAhead;  // filled once, before the scene is built

const Prepared<engine::SpriteRef>* ahead(const std::string& words, bool logo) {
    for (const auto& a : gAhead)
        if (a->logo == logo && a->words == words) return &a->sprite;
    return nullptr;
}

}  // namespace

void startWordPictures(const std::vector<std::string>& names) {
    for (const std::string& words : names)
        for (bool logo : {false, true}) {
            // A name listed twice is painted once; two different names make four jobs.
            if (ahead(words, logo)) continue;
            auto a = std::make_unique<Ahead>();
            a->words = words;
            a->logo = logo;
            // Captures copies, since the job may run after this loop has moved on.
            a->sprite.start([words, logo] {
                return logo ? paintNamedLogo(words) : paintWordmark(words, 720, 180);
            });
            gAhead.push_back(std::move(a));
        }
}

engine::SpriteRef makeWordmarkSprite(const std::string& words, int w, int h) {
    auto paint = [&] { return paintWordmark(words, w, h); };
    // The size must match the one startWordPictures paints at, or a picture of the wrong size
    // would be handed out.
    const Prepared<engine::SpriteRef>* p = w == 720 && h == 180 ? ahead(words, false) : nullptr;
    return p ? p->take(paint) : paint();
}

engine::SpriteRef makeNamedLogoSprite(const std::string& words) {
    auto paint = [&] { return paintNamedLogo(words); };
    const Prepared<engine::SpriteRef>* p = ahead(words, true);
    return p ? p->take(paint) : paint();
}

}  // namespace game
