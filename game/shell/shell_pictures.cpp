#include "game/shell/shell_pictures.h"

#include "game/prepared.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/vec3.hpp>

#include "engine/render/sprite_makers.h"

namespace game {

namespace {

using engine::pictures::hue;
using engine::pictures::inside;
using engine::pictures::over;
using engine::pictures::paint;
using engine::pictures::roundedBox;

engine::SpriteRef sprite(const std::string& name, engine::TextureRef tex, glm::vec4 border = {}) {
    return engine::pictures::sprite(name, std::move(tex), 100.0f, border);
}

// Distance from p to the segment a-b.
float segment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    glm::vec2 ab = b - a;
    float t = glm::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
    return glm::length(p - a - ab * t);
}

// A filled triangle: 1 inside, with a soft edge (`soft` in the shader's units).
float triangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c, float soft) {
    auto edge = [&](glm::vec2 u, glm::vec2 v) {
        glm::vec2 n = glm::normalize(glm::vec2(u.y - v.y, v.x - u.x));
        return glm::dot(p - u, n);  // positive outside for a clockwise triangle
    };
    float d = std::max({edge(a, b), edge(b, c), edge(c, a)});
    return inside(d, 0.0f, soft);
}

// A shaded dome of radius `r` at `c`, lit from the upper left, with a window glint.
glm::vec4 dome(glm::vec2 p, glm::vec2 c, float r, glm::vec3 dark, glm::vec3 light, float alpha) {
    glm::vec2 q = (p - c) / r;
    float d = glm::length(q);
    float in = inside(d, 1.0f, 0.06f);
    if (in <= 0.0f) return glm::vec4(0.0f);
    float h = std::sqrt(std::max(0.0f, 1.0f - d * d));
    glm::vec3 n = glm::normalize(glm::vec3(q, h + 1e-3f));
    float lit = glm::clamp(glm::dot(n, glm::normalize(glm::vec3(-0.5f, 0.6f, 0.62f))), 0.0f, 1.0f);
    glm::vec4 col(glm::mix(dark, light, lit), alpha * in);
    float glint =
        inside(glm::length((q - glm::vec2(-0.38f, 0.42f)) * glm::vec2(1.0f, 1.6f)), 0.22f, 0.12f);
    return over(glm::vec4(1.0f, 1.0f, 1.0f, 0.9f * glint * in), col);
}

constexpr int kPanelPixels = 128;

glm::vec4 panel(glm::vec2 p, float radius, Corners corners) {
    // Bottom corners are the top ones upside down; the light lip stays on top.
    glm::vec2 shape(p.x, corners == Corners::Bottom ? -p.y : p.y);
    bool topOnly = corners != Corners::All;
    // Pixel units: the texture is kPanelPixels square, p spans [-1, 1].
    glm::vec2 px = shape * (0.5f * kPanelPixels);
    float half = 0.5f * kPanelPixels;
    float d;
    if (topOnly) {
        // Extend the box below the texture, so that only its top corners are round.
        glm::vec2 q = px - glm::vec2(0.0f, -half * 0.5f);
        d = roundedBox(q, glm::vec2(half, half * 1.5f), radius);
    } else {
        d = roundedBox(px, glm::vec2(half), radius);
    }
    float in = inside(d, -1.0f, 1.5f);
    // A faint light top edge, as a glossy lip.
    float lip = inside(std::fabs(d + 3.0f), 1.2f, 1.5f) * glm::smoothstep(0.0f, 0.8f, p.y);
    glm::vec3 c(0.96f + 0.04f * p.y);
    c = glm::mix(c, glm::vec3(1.0f), 0.6f * lip);
    return {c, in};
}

glm::vec4 buttonPlate(glm::vec2 p) {
    glm::vec2 px = p * (0.5f * kPanelPixels);
    float half = 0.5f * kPanelPixels;
    constexpr float kR = 36.0f;
    // The plate stands 6 px above its lip; the lip is a darker copy under it.
    float plate =
        inside(roundedBox(px - glm::vec2(0, 3), glm::vec2(half - 2, half - 5), kR), 0.0f, 1.5f);
    float lip =
        inside(roundedBox(px + glm::vec2(0, 3), glm::vec2(half - 2, half - 5), kR), 0.0f, 1.5f);
    glm::vec4 c(0.68f, 0.68f, 0.70f, lip);
    // Lighter towards the top, with a soft sheen band across the upper third.
    float shade = 0.86f + 0.14f * glm::smoothstep(-1.0f, 1.0f, p.y);
    float sheen = glm::smoothstep(0.25f, 0.55f, p.y) * (1.0f - glm::smoothstep(0.7f, 0.95f, p.y));
    glm::vec3 face(std::min(1.0f, shade + 0.1f * sheen));
    return over(glm::vec4(face, plate), c);
}

glm::vec4 icon(glm::vec2 p, ShellIcon which) {
    constexpr float kSoft = 0.04f;
    float a = 0.0f;
    switch (which) {
        case ShellIcon::Menu:
            for (float y : {-0.45f, 0.0f, 0.45f})
                a = std::max(a, inside(segment(p, {-0.6f, y}, {0.6f, y}), 0.09f, kSoft));
            break;
        case ShellIcon::Next:
            a = std::max(triangle(p, {-0.55f, 0.6f}, {0.25f, 0.0f}, {-0.55f, -0.6f}, kSoft),
                         inside(segment(p, {0.5f, 0.55f}, {0.5f, -0.55f}), 0.1f, kSoft));
            break;
        case ShellIcon::Play:
            a = triangle(p, {-0.4f, 0.62f}, {0.6f, 0.0f}, {-0.4f, -0.62f}, kSoft);
            break;
        case ShellIcon::Fullscreen:
            // Four corner brackets.
            for (float sx : {-1.0f, 1.0f})
                for (float sy : {-1.0f, 1.0f}) {
                    glm::vec2 c(0.62f * sx, 0.62f * sy);
                    a = std::max(a,
                                 inside(segment(p, c, c - glm::vec2(0.42f * sx, 0)), 0.08f, kSoft));
                    a = std::max(a,
                                 inside(segment(p, c, c - glm::vec2(0, 0.42f * sy)), 0.08f, kSoft));
                }
            break;
        case ShellIcon::Close:
            a = std::max(inside(segment(p, {-0.5f, -0.5f}, {0.5f, 0.5f}), 0.1f, kSoft),
                         inside(segment(p, {-0.5f, 0.5f}, {0.5f, -0.5f}), 0.1f, kSoft));
            break;
        case ShellIcon::Up:
            a = std::max(inside(segment(p, {-0.55f, -0.2f}, {0.0f, 0.32f}), 0.1f, kSoft),
                         inside(segment(p, {0.55f, -0.2f}, {0.0f, 0.32f}), 0.1f, kSoft));
            break;
    }
    return {1.0f, 1.0f, 1.0f, a};
}

glm::vec4 slimeIcon(glm::vec2 p) {
    // A squashed glossy blob with its shadow.
    glm::vec2 q((p.x) / 0.82f, (p.y + 0.12f) / 0.68f);
    float shadow =
        inside(glm::length((p - glm::vec2(0.0f, -0.72f)) * glm::vec2(1.2f, 5.0f)), 1.0f, 0.5f);
    glm::vec4 c(0.0f, 0.0f, 0.0f, 0.35f * shadow);
    glm::vec4 body = dome(q, {0.0f, 0.0f}, 1.0f, {0.80f, 0.14f, 0.34f}, {1.0f, 0.55f, 0.70f}, 1.0f);
    return over(body, c);
}

glm::vec4 bubble(glm::vec2 p, glm::vec2 c, float r) {
    glm::vec2 q = (p - c) / r;
    float d = glm::length(q);
    float in = inside(d, 1.0f, 0.05f);
    if (in <= 0.0f) return glm::vec4(0.0f);
    float ang = std::atan2(q.y, q.x);
    glm::vec3 film = glm::mix(glm::vec3(1.0f), hue(0.9f * d + 0.15f * std::sin(ang * 2.0f) + 0.5f),
                              0.8f * glm::smoothstep(0.3f, 0.9f, d));
    glm::vec4 col(film, (0.12f + 0.85f * std::pow(d, 4.0f)) * in);
    float glint =
        inside(glm::length((q - glm::vec2(-0.4f, 0.42f)) * glm::vec2(1.0f, 1.5f)), 0.2f, 0.1f);
    return over(glm::vec4(1.0f, 1.0f, 1.0f, 0.95f * glint * in), col);
}

glm::vec4 bubblesIcon(glm::vec2 p) {
    glm::vec4 c = bubble(p, {0.52f, -0.5f}, 0.3f);
    c = over(bubble(p, {-0.62f, 0.55f}, 0.22f), c);
    return over(bubble(p, {-0.12f, 0.02f}, 0.62f), c);
}

glm::vec4 wrapIcon(glm::vec2 p) {
    // A square of film holding 2 x 2 bubbles; the lower right one is popped.
    float film = inside(roundedBox(p, glm::vec2(0.92f), 0.12f), 0.0f, 0.04f);
    glm::vec4 c(0.80f, 0.90f, 0.97f, 0.55f * film);
    for (int i = 0; i < 4; ++i) {
        glm::vec2 centre(i % 2 == 0 ? -0.45f : 0.45f, i < 2 ? 0.45f : -0.45f);
        if (i == 3) {
            float r = glm::length(p - centre);
            float ang = std::atan2(p.y - centre.y, p.x - centre.x);
            float edge = 0.34f + 0.03f * std::sin(ang * 7.0f);
            c = over(
                glm::vec4(0.55f, 0.66f, 0.78f, 0.7f * inside(std::fabs(r - edge), 0.035f, 0.03f)),
                c);
            continue;
        }
        c = over(dome(p, centre, 0.38f, {0.55f, 0.72f, 0.88f}, {0.97f, 0.99f, 1.0f}, 0.95f), c);
    }
    return c;
}

glm::vec4 soapIcon(glm::vec2 p) {
    // A bar seen from above the front: the front face, a lighter top, small foam bubbles.
    float front =
        inside(roundedBox(p - glm::vec2(0.0f, -0.22f), {0.82f, 0.36f}, 0.14f), 0.0f, 0.04f);
    // The top: the front's outline sheared back and up.
    glm::vec2 t(p.x + 0.6f * (p.y - 0.14f), (p.y - 0.36f) / 0.55f);
    float top = inside(roundedBox(t - glm::vec2(0.0f, 0.0f), {0.82f, 0.36f}, 0.14f), 0.0f, 0.05f) *
                (p.y > 0.1f ? 1.0f : 0.0f);
    glm::vec4 c(1.0f, 0.80f, 0.87f, top);
    float shade = 0.82f + 0.12f * p.y;
    c = over(glm::vec4(0.96f * shade, 0.55f * shade, 0.68f * shade, front), c);
    for (glm::vec3 b : {glm::vec3(-0.5f, 0.55f, 0.1f), glm::vec3(-0.25f, 0.68f, 0.07f),
                        glm::vec3(0.55f, 0.5f, 0.12f)}) {
        float ring = inside(std::fabs(glm::length(p - glm::vec2(b)) - b.z), 0.025f, 0.02f);
        c = over(glm::vec4(1.0f, 1.0f, 1.0f, 0.9f * ring), c);
    }
    return c;
}

glm::vec4 logo(glm::vec2 p) {
    // Canvas aspect 240:96 (5:2): work in square units across x in [-2.5, 2.5].
    glm::vec2 q(p.x * 2.5f, p.y);
    float plate = inside(roundedBox(q, {2.45f, 0.95f}, 0.9f), 0.0f, 0.04f);
    glm::vec4 c(1.0f, 1.0f, 1.0f, 0.92f * plate);
    // The drop: a circle drawn to a point at the top, left of the plate's middle.
    glm::vec2 d = q - glm::vec2(-1.55f, -0.12f);
    float body = glm::length(d) - 0.52f;
    float tip = triangle(q, {-2.02f, 0.1f}, {-1.55f, 0.85f}, {-1.08f, 0.1f}, 0.04f);
    float drop = std::max(inside(body, 0.0f, 0.04f), tip);
    c = over(glm::vec4(0.95f, 0.35f, 0.58f, drop), c);
    float glint = inside(glm::length(d - glm::vec2(-0.2f, 0.15f)), 0.12f, 0.06f);
    return over(glm::vec4(1.0f, 1.0f, 1.0f, 0.8f * glint * drop), c);
}

}  // namespace

namespace {

engine::SpriteRef paintPanelSprite(int radius, Corners corners) {
    auto r = static_cast<float>(radius);
    static const char* const kNames[] = {"panel", "panel_top", "panel_bottom"};
    const char* name = kNames[static_cast<int>(corners)];
    auto tex = paint(name, kPanelPixels, kPanelPixels,
                     [r, corners](glm::vec2 p) { return panel(p, r, corners); });
    // The border (left, bottom, right, top) keeps the round corners and the top lip unstretched.
    float b = std::min(r + 4.0f, 0.5f * kPanelPixels - 1.0f);
    return sprite(name, std::move(tex), glm::vec4(b));
}

engine::SpriteRef paintButtonSprite() {
    return sprite("button", paint("button", kPanelPixels, kPanelPixels, buttonPlate),
                  glm::vec4(44.0f));
}

engine::SpriteRef paintIconSprite(ShellIcon which) {
    static const char* const kNames[] = {"icon_menu",  "icon_next", "icon_fullscreen",
                                         "icon_close", "icon_up",   "icon_play"};
    const char* name = kNames[static_cast<int>(which)];
    return sprite(name, paint(name, 96, 96, [which](glm::vec2 p) { return icon(p, which); }));
}

engine::SpriteRef paintToyIcon(std::size_t i) {
    static const engine::pictures::Shader kShaders[] = {slimeIcon, bubblesIcon, wrapIcon, soapIcon};
    static const char* const kNames[] = {"toy_slime", "toy_bubbles", "toy_wrap", "toy_soap"};
    return sprite(kNames[i], paint(kNames[i], 160, 160, kShaders[i]));
}

// The panels, the key and the icons are asked for by several scenes (the menu, the language
// panel, the ad cards, the mixer): each is painted once.
game::MadeOnce<std::pair<int, Corners>, engine::SpriteRef> gPanels;
game::MadeOnce<int, engine::SpriteRef> gButton;
game::MadeOnce<ShellIcon, engine::SpriteRef> gIcons;
game::Prepared<engine::SpriteRef> gToyIcons[4];
// The badge: the ad layer's, and under both named badges.
game::MadeOnce<int, engine::SpriteRef> gLogo;

engine::SpriteRef paintLogoSprite() {
    return sprite("logo", paint("logo", 240, 96, logo));
}

void startPanel(int radius, Corners corners) {
    gPanels.start({radius, corners}, [=] { return paintPanelSprite(radius, corners); });
}

}  // namespace

engine::SpriteRef makePanelSprite(int radius, Corners corners) {
    return gPanels.get({radius, corners}, [=] { return paintPanelSprite(radius, corners); });
}

engine::SpriteRef makeButtonSprite() {
    return gButton.get(0, paintButtonSprite);
}

engine::SpriteRef makeIconSprite(ShellIcon which) {
    return gIcons.get(which, [which] { return paintIconSprite(which); });
}

void startPanelPictures() {
    // What the ad layer and the language panel ask for, before the shell is built.
    gLogo.start(0, paintLogoSprite);
    startPanel(40, Corners::All);
    gButton.start(0, paintButtonSprite);
}

void startShellPictures() {
    startPanel(40, Corners::Top);
    startPanel(40, Corners::Bottom);
    startPanel(28, Corners::All);
    for (ShellIcon i : {ShellIcon::Menu, ShellIcon::Next, ShellIcon::Fullscreen, ShellIcon::Up,
                        ShellIcon::Close, ShellIcon::Play})
        gIcons.start(i, [i] { return paintIconSprite(i); });
    for (std::size_t i = 0; i < 4; ++i)
        gToyIcons[i].start([i] { return paintToyIcon(i); });
}

engine::SpriteRef makeToyIconSprite(ToyIcon toy) {
    auto i = static_cast<std::size_t>(toy);
    return gToyIcons[i].take([i] { return paintToyIcon(i); });
}

engine::SpriteRef makeLogoSprite() {
    return gLogo.get(0, paintLogoSprite);
}

}  // namespace game

namespace game {

engine::TextureRef paintAppIcon(int size, bool fullBleed) {
    // The picker's glossy slime on a plum plate (the page's colour), lit from the top. A
    // full-bleed icon (the launcher cuts its own shape) fills the square and keeps the slime
    // inside its middle 80 %; the other is a rounded plate on clear.
    const glm::vec3 top(0.36f, 0.22f, 0.46f), bottom(0.13f, 0.08f, 0.17f);
    const float slimeScale = fullBleed ? 0.56f : 0.70f;
    return paint(fullBleed ? "app_icon_full" : "app_icon", size, size, [=](glm::vec2 p) {
        float plate =
            fullBleed ? 1.0f : inside(roundedBox(p, glm::vec2(0.96f), 0.36f), 0.0f, 0.02f);
        glm::vec4 back(glm::mix(bottom, top, 0.5f + 0.5f * p.y), plate);
        return over(slimeIcon(p / slimeScale), back);
    });
}

}  // namespace game
