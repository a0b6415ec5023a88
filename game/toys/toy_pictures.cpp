#include "game/toys/toy_pictures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include "engine/render/sprite_makers.h"
#include "game/prepared.h"

namespace game {

namespace {

using engine::pictures::hue;
using engine::pictures::inside;
using engine::pictures::over;
using engine::pictures::paint;
using engine::pictures::roundedBox;
using engine::pictures::sprite;

constexpr int kCellPixels = 128;

// Film: a faint bluish sheet with a darker seam along the cell's border.
glm::vec4 film(glm::vec2 p) {
    float seam = std::max(std::fabs(p.x), std::fabs(p.y));
    glm::vec4 sheet(0.80f, 0.90f, 0.97f, 0.30f);
    float line = inside(1.0f - seam, 0.03f, 0.03f);
    return over(glm::vec4(0.62f, 0.74f, 0.84f, 0.45f * line), sheet);
}

glm::vec4 intactCell(glm::vec2 p) {
    constexpr float kDome = 0.84f;
    float r = glm::length(p);
    glm::vec4 c = film(p);
    // Shadow cast down and to the right by the dome.
    float shadow = inside(glm::length(p - glm::vec2(0.07f, -0.09f)), kDome, 0.12f);
    c = over(glm::vec4(0.35f, 0.45f, 0.55f, 0.22f * shadow), c);
    float in = inside(r, kDome, 0.03f);
    if (in > 0.0f) {
        // The dome's height gives its shading: light from the upper left.
        float h = std::sqrt(std::max(0.0f, 1.0f - (r / kDome) * (r / kDome)));
        glm::vec3 n = glm::normalize(glm::vec3(p / kDome, h + 1e-3f));
        float lit =
            glm::clamp(glm::dot(n, glm::normalize(glm::vec3(-0.5f, 0.6f, 0.62f))), 0.0f, 1.0f);
        glm::vec3 body =
            glm::mix(glm::vec3(0.62f, 0.78f, 0.90f), glm::vec3(0.97f, 0.99f, 1.0f), lit);
        float rim = glm::smoothstep(0.70f, 1.0f, r / kDome);
        glm::vec4 dome(body, (0.42f + 0.38f * rim) * in);
        c = over(dome, c);
        float glint = inside(glm::length((p - glm::vec2(-0.30f, 0.34f)) * glm::vec2(1.0f, 1.6f)),
                             0.20f, 0.10f);
        c = over(glm::vec4(1.0f, 1.0f, 1.0f, 0.85f * glint * in), c);
    }
    return c;
}

glm::vec4 poppedCell(glm::vec2 p) {
    float r = glm::length(p);
    float a = std::atan2(p.y, p.x);
    glm::vec4 c = film(p);
    // A ragged, flattened disc: its edge wobbles with the angle.
    float edge = 0.78f + 0.05f * std::sin(a * 7.0f) + 0.03f * std::sin(a * 13.0f + 1.3f);
    float in = inside(r, edge, 0.04f);
    if (in > 0.0f) {
        glm::vec4 disc(0.74f, 0.84f, 0.92f, 0.28f * in);
        c = over(disc, c);
        // Creases running out from the centre, strongest midway.
        float crease = std::pow(std::fabs(std::sin(a * 4.5f + 2.0f * r)), 24.0f);
        float fade = glm::smoothstep(0.1f, 0.4f, r) * (1.0f - glm::smoothstep(0.55f, 0.8f, r));
        c = over(glm::vec4(0.50f, 0.60f, 0.70f, 0.50f * crease * fade * in), c);
        float ring = inside(std::fabs(r - edge * 0.93f), 0.03f, 0.03f);
        c = over(glm::vec4(0.55f, 0.66f, 0.76f, 0.55f * ring), c);
    }
    return c;
}

glm::vec4 soapBubble(glm::vec2 p) {
    float r = glm::length(p);
    float in = inside(r, 0.97f, 0.03f);
    if (in <= 0.0f) return glm::vec4(0.0f);
    float a = std::atan2(p.y, p.x);
    // Thin-film colour: the colour cycles with the film's thickness, which drifts with the
    // angle and the distance from the centre; the angle's share grows outwards, so the middle
    // shows no pinwheel.
    float thickness =
        0.55f * r + r * (0.18f * std::sin(a * 2.0f + 0.6f) + 0.08f * std::sin(a * 5.0f));
    glm::vec3 film = glm::mix(glm::vec3(1.0f), hue(thickness * 1.6f + 0.55f),
                              0.6f * glm::smoothstep(0.2f, 0.85f, r));
    // Nearly clear in the middle, brighter towards the rim (more film along the line of sight).
    float alpha = 0.04f + 0.72f * std::pow(r / 0.97f, 5.0f);
    glm::vec4 c(film, alpha * in);
    float w1 =
        inside(glm::length((p - glm::vec2(-0.38f, 0.42f)) * glm::vec2(1.0f, 1.5f)), 0.16f, 0.10f);
    float w2 = inside(glm::length(p - glm::vec2(0.45f, -0.40f)), 0.07f, 0.06f);
    c = over(glm::vec4(1.0f, 1.0f, 1.0f, 0.9f * w1), c);
    c = over(glm::vec4(1.0f, 1.0f, 1.0f, 0.6f * w2), c);
    return c;
}

// A curled shaving: a thick crescent, shaded across its width as a curl catches the light,
// with a lighter inner lip. White-ish so that the particle colour tints it.
glm::vec4 soapShaving(glm::vec2 p) {
    glm::vec2 q = p - glm::vec2(0.0f, -0.35f);
    float r = glm::length(q);
    float a = std::atan2(q.y, q.x);
    // An arc of about 150 degrees around the upper side, tapered at its ends.
    float along = glm::clamp((a - 0.35f) / (glm::pi<float>() - 0.7f), 0.0f, 1.0f);
    float taper = std::sin(along * glm::pi<float>());
    float width = 0.08f + 0.22f * taper;
    float band = inside(std::fabs(r - 0.72f), width, 0.06f);
    float onArc = a > 0.25f && a < glm::pi<float>() - 0.25f ? 1.0f : 0.0f;
    float shade = 0.84f + 0.16f * glm::clamp((r - 0.72f) / (width + 1e-3f), -1.0f, 1.0f);
    float lip = inside(std::fabs(r - (0.72f - 0.6f * width)), 0.03f, 0.03f) * taper;
    glm::vec3 c = glm::mix(glm::vec3(shade), glm::vec3(1.0f), lip * 0.8f);
    return {c, band * onArc};
}

glm::vec4 softDot(glm::vec2 p) {
    float r = glm::length(p);
    float a = std::pow(glm::clamp(1.0f - r, 0.0f, 1.0f), 1.6f);
    return {1.0f, 1.0f, 1.0f, a};
}

// Rounded plate 2:1 (the button is twice as wide as high) with a circular arrow.
glm::vec4 resetButton(glm::vec2 p) {
    glm::vec2 q(p.x * 2.0f, p.y);  // square units: x spans [-2, 2]
    float plate = inside(roundedBox(q, {1.93f, 0.93f}, 0.38f), 0.0f, 0.05f);
    glm::vec4 c(0.98f, 0.47f, 0.70f, 0.95f * plate);  // the shell's pink keys
    if (plate <= 0.0f) return c;
    // The arrow: most of a ring, open at the upper right, with a head at its end.
    float r = glm::length(q);
    float ang = std::atan2(q.y, q.x);
    float ring = inside(std::fabs(r - 0.55f), 0.09f, 0.05f);
    float open = ang > 0.15f && ang < 1.25f ? 0.0f : 1.0f;
    glm::vec2 tip(0.55f * std::cos(1.25f), 0.55f * std::sin(1.25f));
    glm::vec2 local = q - tip;
    // A triangle pointing along the ring's direction at the tip (clockwise travel).
    glm::vec2 dir(std::sin(1.25f), -std::cos(1.25f));
    glm::vec2 side(-dir.y, dir.x);
    float along = glm::dot(local, dir);
    float across = std::fabs(glm::dot(local, side));
    float head =
        (along > -0.05f && along < 0.30f && across < 0.22f * (1.0f - along / 0.30f)) ? 1.0f : 0.0f;
    float mark = std::max(ring * open, head);
    return over(glm::vec4(1.0f, 1.0f, 1.0f, mark), c);
}

}  // namespace

namespace {

engine::SpriteRef paintWrapCellSprite(bool popped) {
    const char* name = popped ? "wrap_popped" : "wrap_intact";
    auto tex = paint(name, kCellPixels, kCellPixels, popped ? poppedCell : intactCell);
    return sprite(name, std::move(tex), static_cast<float>(kCellPixels));
}

engine::SpriteRef paintSoapBubbleSprite() {
    constexpr int kPixels = 256;
    return sprite(kSoapBubbleSpriteName, paint(kSoapBubbleSpriteName, kPixels, kPixels, soapBubble),
                  static_cast<float>(kPixels));
}

}  // namespace

engine::TextureRef makeSoftDotTexture() {
    return paint("soft_dot", 32, 32, softDot);
}

engine::TextureRef makeSoapShavingTexture() {
    return paint("soap_shaving", 48, 48, soapShaving);
}

namespace {

engine::SpriteRef paintResetButtonSprite() {
    constexpr int kW = 240, kH = 120;
    return sprite("reset_button", paint("reset_button", kW, kH, resetButton), 100.0f);
}

// The wrap's two cells and the toys' reset key (the wrap's and the soap's): painted once.
MadeOnce<bool, engine::SpriteRef> gCells;
MadeOnce<int, engine::SpriteRef> gReset;

}  // namespace

engine::SpriteRef makeWrapCellSprite(bool popped) {
    return gCells.get(popped, [popped] { return paintWrapCellSprite(popped); });
}

engine::SpriteRef makeResetButtonSprite() {
    return gReset.get(0, paintResetButtonSprite);
}

namespace {

// A repeatable 0..1 value per integer cell and channel.
float cellHash(int x, int y, int k) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^
                 static_cast<uint32_t>(k) * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}

// Smooth value noise over a grid of `cells`, 0..1.
float valueNoise(glm::vec2 p, float cells, int k) {
    glm::vec2 q = (p * 0.5f + 0.5f) * cells;
    glm::ivec2 i(static_cast<int>(std::floor(q.x)), static_cast<int>(std::floor(q.y)));
    glm::vec2 f = q - glm::floor(q);
    f = f * f * (3.0f - 2.0f * f);
    float a = cellHash(i.x, i.y, k), b = cellHash(i.x + 1, i.y, k);
    float c = cellHash(i.x, i.y + 1, k), d = cellHash(i.x + 1, i.y + 1, k);
    return glm::mix(glm::mix(a, b, f.x), glm::mix(c, d, f.x), f.y);
}

struct SoapLook {
    const char* name;
    glm::vec3 body, second;  // sRGB
    glm::vec4 curl;
};

const SoapLook kLooks[kSoapLooks] = {
    {"rose", {0.98f, 0.62f, 0.74f}, {0.86f, 0.36f, 0.52f}, {0.99f, 0.69f, 0.79f, 1.0f}},
    {"lavender", {0.76f, 0.66f, 0.93f}, {0.46f, 0.3f, 0.72f}, {0.8f, 0.71f, 0.95f, 1.0f}},
    {"mint", {0.62f, 0.9f, 0.78f}, {1.0f, 1.0f, 0.98f}, {0.68f, 0.92f, 0.81f, 1.0f}},
    {"honey", {0.98f, 0.74f, 0.3f}, {1.0f, 0.9f, 0.62f}, {0.99f, 0.78f, 0.4f, 1.0f}},
};

glm::vec4 soapFace(int look, glm::vec2 p) {
    const SoapLook& l = kLooks[look];
    // A slow mottle of the milled soap, a few percent either way.
    float mottle = valueNoise(p, 6.0f, 11) * 0.6f + valueNoise(p, 17.0f, 12) * 0.4f;
    glm::vec3 c = l.body * (0.94f + 0.1f * mottle);
    switch (look) {
        case 0: {  // fine darker speckles
            float s = valueNoise(p, 90.0f, 21);
            c = glm::mix(c, l.second, 0.55f * inside(s, 0.08f, 0.04f));
            break;
        }
        case 1: {  // dried lavender buds: small dark ovals
            glm::vec2 q = (p * 0.5f + 0.5f) * 18.0f;
            glm::ivec2 i(static_cast<int>(q.x), static_cast<int>(q.y));
            glm::vec2 at(cellHash(i.x, i.y, 31), cellHash(i.x, i.y, 32));
            glm::vec2 f = q - glm::vec2(i) - at;
            float bud = cellHash(i.x, i.y, 33) > 0.55f
                            ? inside(glm::length(f * glm::vec2(1.0f, 2.2f)), 0.22f, 0.08f)
                            : 0.0f;
            c = glm::mix(c, l.second, 0.8f * bud);
            break;
        }
        case 2: {  // white marbled veins
            float w = std::sin(9.0f * (p.x + 0.5f * valueNoise(p, 3.0f, 41) + 0.3f * p.y));
            c = glm::mix(c, l.second, 0.7f * inside(std::fabs(w), 0.08f, 0.12f));
            break;
        }
        default: {  // honey: glowing depth and tiny bubbles
            c = glm::mix(c, l.second, 0.35f * valueNoise(p, 4.0f, 51));
            glm::vec2 q = (p * 0.5f + 0.5f) * 26.0f;
            glm::ivec2 i(static_cast<int>(q.x), static_cast<int>(q.y));
            glm::vec2 f =
                q - glm::vec2(i) - glm::vec2(cellHash(i.x, i.y, 52), cellHash(i.x, i.y, 53));
            float bubble = cellHash(i.x, i.y, 54) > 0.7f
                               ? inside(std::fabs(glm::length(f) - 0.12f), 0.03f, 0.03f)
                               : 0.0f;
            c = glm::mix(c, glm::vec3(1.0f), 0.6f * bubble);
            break;
        }
    }
    return {c, 1.0f};
}

}  // namespace

namespace {

engine::TextureRef paintSoapBarTexture(int look) {
    return paint(std::string("soap_") + kLooks[look].name, 256, 256, [look](glm::vec2 p) {
        // Lit surfaces take their maps in linear light, as they take colours.
        glm::vec4 c = soapFace(look, p);
        return glm::vec4(glm::pow(glm::vec3(c), glm::vec3(2.2f)), c.a);
    });
}

}  // namespace

const char* soapLookName(int look) {
    return kLooks[std::clamp(look, 0, kSoapLooks - 1)].name;
}

glm::vec4 soapCurlColor(int look) {
    return kLooks[std::clamp(look, 0, kSoapLooks - 1)].curl;
}

// The bubble and the soap bars are the small toys' largest pictures, and none is on the first
// screen: they are painted on the start-up workers after what the first frame needs.
namespace {

Prepared<engine::SpriteRef> gBubble;
Prepared<engine::TextureRef> gSoapBars[kSoapLooks];

}  // namespace

void startToyPictures() {
    for (bool popped : {false, true})
        gCells.start(popped, [popped] { return paintWrapCellSprite(popped); });
    gReset.start(0, paintResetButtonSprite);
}

void startLaterToyPictures() {
    gBubble.start(paintSoapBubbleSprite, Needed::Later);
    for (int look = 0; look < kSoapLooks; ++look)
        gSoapBars[look].start([look] { return paintSoapBarTexture(look); }, Needed::Later);
}

engine::SpriteRef makeSoapBubbleSprite() {
    return gBubble.take(paintSoapBubbleSprite);
}

engine::TextureRef makeSoapBarTexture(int look) {
    if (look < 0 || look >= kSoapLooks)
        throw std::out_of_range("makeSoapBarTexture: no soap look " + std::to_string(look));
    return gSoapBars[look].take([look] { return paintSoapBarTexture(look); });
}

}  // namespace game
