#include "game/slime/slime_catalogue.h"

#include "game/prepared.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <tuple>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "game/slime/material_presets.h"
#include "game/slime/slime_mesh.h"
#include "game/sound/slime_sounds.h"

namespace game {

namespace {

// Which of the renderer's gel looks a slime wears, with its colours (sRGB).
enum class Finish { ClearJelly, Pearly, Glitter, Metallic, MattePutty, Swirl };

struct Look {
    Finish finish;
    glm::vec3 color;   // body colour, tint of a clear jelly, first colour of a swirl
    glm::vec3 second;  // glitter flakes, second colour of a swirl; unused by the rest
};

engine::MaterialRef finish(const std::string& name, const Look& look) {
    using namespace game::materials;
    switch (look.finish) {
        case Finish::ClearJelly:
            return clearJelly(look.color, name);
        case Finish::Pearly:
            return pearly(look.color, name);
        case Finish::Glitter:
            return glitter(look.color, look.second, name);
        case Finish::Metallic:
            return metallic(look.color, name);
        case Finish::MattePutty:
            return mattePutty(look.color, name);
        case Finish::Swirl:
            return swirl(look.color, look.second, name);
    }
    return clearJelly(look.color, name);
}

// The slime's look with its dents shaded: where a finger pushes the surface in from the
// blob's rest shape, the hollow darkens and its gloss tightens, so that a dent reads at a
// glance on the palest and the most matte slime as on the glossy ones. `dent` is the depth a
// held finger's dent settles at (world units): the shade starts at a third of it, so that the
// slight sinking of the whole blob under a press is no dent, and is full at four fifths.
engine::MaterialRef material(const std::string& name, const Look& look, float dent) {
    auto m = std::make_shared<engine::Material>(*finish(name, look));
    const SlimeMeshShape shape;  // the blob every slime of the catalogue is
    const float share = std::clamp(dent / shape.depth, 0.05f, 0.9f);
    m->params["dent"] = {0.7f, 0.8f * share, 0.55f, 0.3f * share};
    if (look.finish == Finish::Pearly) {
        // The pale pearly coat reflects most of what it shows, and the darkening of its body
        // alone reads as a faint blush: its hollows darken further, start deeper (so that two
        // fingers' dents stay two, the shallower ground between them unshaded) and hold their
        // gloss tighter, the sheen bending into each one.
        m->params["dent"] = {0.85f, 0.8f * share, 0.75f, 0.36f * share};
    }
    m->params["dentShape"] = {shape.radius, shape.depth, shape.bottomFlattening, 0.0f};
    return m;
}

struct Entry {
    const char* name;
    sounds::SlimeVoice voice;
    Look look;
    // bounceSpeed, stiffness, pressure, targetElevation, follow, maxFollow, aoe, sum
    float params[8];
    // How deep a held finger's dent settles, world units (measured: the most displaced vertex
    // with two fingers held a second), for its shading. The runny one's is set a tenth under
    // its measured 0.98, so that its shade starts a little earlier: the swirl smearing with the
    // finger lightens a hollow as much as it darkens it.
    float dent;
};

// Rough guide to the numbers. Held still, the dent under a finger settles near
// 60 * targetElevation * pressure / (sum * bounceSpeed) (60 frames a second; the forward push
// is per frame), about two thirds of that in practice as the dent deepens away from the
// finger's point. Its depth halves at r = sum^(1/aoe) from the finger, and the far side of the
// blob, 3 away, is pushed by sum / (3^aoe + sum) of it: a tenth or so, so the whole slime sinks
// a little under a press, as a real one does. The slime lies tilted on the studio floor, so the
// push (the mesh's +z) points down and away: a dent of 0.5 to 1 unit, a finger wide (0.8 to 1.2
// units), reads in the outline and the highlights from the front.
// Two fingertips a couple of centimetres apart are about 2.5 units apart on the slime on any
// phone (it keeps its share of the screen's narrow side) and add their pushes between them: a
// half-depth radius of 0.75 to 0.95 with a tail falling as r^2 or steeper keeps a ridge there,
// two hollows, not one; the pushes at 1.1 to 1.2 that these slimes had once ran into one broad
// hollow at 2 units apart. Pressure came down less than sum, or not at all: the dent under one
// finger is as deep as it was or a little deeper, so that it reads as well as it did.
// The wobble decays as exp(-stiffness t / 2) and swings at sqrt(bounceSpeed) / (2 pi) Hz;
// follow and maxFollow set how far sideways-displaced vertices keep sliding with a dragged
// finger.
//
// Looks follow the feel: the firm rubbery one a hard candy-red metal shell, the runny ooze
// marbled lagoon blues that smear with the finger, the jelly clear, the putty matte, the
// crunchy one full of glitter, the fluffy one a soft pearly sheen.
const Entry kEntries[] = {
    {"Rubber Ruby",
     sounds::SlimeVoice::Rubbery,
     {Finish::Metallic, {0.88f, 0.12f, 0.2f}, {}},
     {260.0f, 16.0f, 8.0f, 0.31f, 0.02f, 0.01f, 3.0f, 0.8f},
     0.65f},
    {"Lagoon Ooze",
     sounds::SlimeVoice::Runny,
     {Finish::Swirl, {0.2f, 0.78f, 0.8f}, {0.16f, 0.34f, 0.86f}},
     {22.0f, 8.0f, 9.0f, 0.03f, 0.18f, 0.06f, 2.0f, 0.65f},
     0.9f},
    {"Berry Jelly",
     sounds::SlimeVoice::Jelly,
     {Finish::ClearJelly, {1.0f, 0.52f, 0.74f}, {}},
     {130.0f, 2.2f, 11.0f, 0.14f, 0.05f, 0.025f, 2.5f, 0.9f},
     0.56f},
    {"Peach Putty",
     sounds::SlimeVoice::Putty,
     {Finish::MattePutty, {1.0f, 0.62f, 0.42f}, {}},
     {35.0f, 22.0f, 6.0f, 0.09f, 0.35f, 0.04f, 2.5f, 0.6f},
     0.84f},
    {"Crystal Crunch",
     sounds::SlimeVoice::Crunchy,
     {Finish::Glitter, {0.55f, 0.3f, 0.95f}, {0.85f, 0.95f, 1.0f}},
     {500.0f, 22.0f, 5.0f, 1.7f, 0.0f, 0.0f, 4.0f, 0.45f},
     0.98f},
    {"Cloud Fluff",
     sounds::SlimeVoice::Fluffy,
     {Finish::Pearly, {0.96f, 0.8f, 0.92f}, {}},
     {45.0f, 6.0f, 5.4f, 0.1f, 0.08f, 0.04f, 2.4f, 0.5f},
     0.91f},
};

uint8_t channel(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

float smooth(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// A repeatable 0..1 value per integer cell (glitter flakes).
float hash(int x, int y, int k) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^
                 static_cast<uint32_t>(k) * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}

// Thin-film colours: a smooth rainbow as `t` runs over 0..1 (sRGB).
glm::vec3 filmHue(float t) {
    const float tau = 6.2831853f;
    return glm::vec3(0.5f + 0.5f * std::cos(tau * t), 0.5f + 0.5f * std::cos(tau * (t + 0.33f)),
                     0.5f + 0.5f * std::cos(tau * (t + 0.67f)));
}

// Straight sRGB colour and opacity of one pixel.
struct Shade {
    glm::vec3 rgb;
    float alpha;
};

// One pixel of the icon's blob in the slime's finish: `d` the point on the blob's outline
// (-1..1, y up), `n` the surface normal there, the light from the upper left as in the game.
Shade shadeIcon(const Look& look, glm::vec2 d, glm::vec3 n) {
    const glm::vec3 toLight = glm::normalize(glm::vec3(-0.45f, 0.6f, 0.66f));
    const glm::vec3 half = glm::normalize(toLight + glm::vec3(0.0f, 0.0f, 1.0f));
    const float lambert = std::max(glm::dot(n, toLight), 0.0f);
    const float wrap = std::clamp((glm::dot(n, toLight) + 0.5f) / 1.5f, 0.0f, 1.0f);
    const float facing = std::clamp(n.z, 0.0f, 1.0f);
    const float fresnel = std::pow(1.0f - facing, 3.0f);
    const float nh = std::max(glm::dot(n, half), 0.0f);
    // The studio's soft box seen in a wet film: a bright rounded window up and to the left;
    // `sharpness` narrows its blurred edge.
    auto window = [&](float sharpness) {
        glm::vec2 w = (d - glm::vec2(-0.36f, 0.42f)) / glm::vec2(0.2f, 0.14f);
        float box =
            std::pow(std::pow(std::fabs(w.x), 4.0f) + std::pow(std::fabs(w.y), 4.0f), 0.25f);
        return 1.0f - smooth(1.0f - 1.0f / sharpness, 1.0f, box);
    };
    const glm::vec3 c = look.color;
    glm::vec3 rgb(0.0f);
    float alpha = 1.0f;
    switch (look.finish) {
        case Finish::ClearJelly: {
            // See-through: deeper tint where the jelly is thick, light gathered at the bottom.
            rgb = glm::mix(c, c * 0.62f, facing * 0.6f) * (0.75f + 0.35f * wrap);
            float caustic = std::exp(-(d.x * d.x * 3.0f + (d.y + 0.62f) * (d.y + 0.62f) * 18.0f));
            rgb += glm::mix(c, glm::vec3(1.0f), 0.5f) * caustic * 0.55f;
            rgb = glm::mix(rgb, glm::mix(c, glm::vec3(1.0f), 0.4f), fresnel * 0.5f);
            rgb += glm::vec3(window(6.0f) * 0.85f + std::pow(nh, 180.0f));
            alpha = 0.62f + 0.33f * (1.0f - facing) + 0.3f * window(6.0f);
            break;
        }
        case Finish::Pearly: {
            rgb = c * (0.68f + 0.34f * wrap);
            glm::vec3 film = filmHue(1.6f * (1.0f - facing) + 0.05f + 0.15f * d.y);
            rgb = glm::mix(rgb, rgb * 0.55f + film * 0.6f, 0.1f + 0.75f * fresnel);
            rgb += glm::vec3(window(3.0f) * 0.45f + 0.5f * std::pow(nh, 60.0f));
            break;
        }
        case Finish::Glitter: {
            rgb = c * (0.5f + 0.5f * wrap) + glm::mix(c, glm::vec3(1.0f), 0.5f) * fresnel * 0.45f;
            // Flakes: one per cell of a 18x18 grid over the blob, each at its own angle.
            float fx = (d.x + 1.0f) * 9.0f, fy = (d.y + 1.0f) * 9.0f;
            int gx = static_cast<int>(std::floor(fx)), gy = static_cast<int>(std::floor(fy));
            glm::vec2 at(hash(gx, gy, 1), hash(gx, gy, 2));
            glm::vec2 in(fx - static_cast<float>(gx), fy - static_cast<float>(gy));
            float flash = hash(gx, gy, 3);
            float flake = (1.0f - smooth(0.05f, 0.16f, glm::length(in - at))) *
                          (flash > 0.35f ? flash : 0.0f);
            rgb = glm::mix(rgb, look.second * (0.6f + 0.6f * flash), flake);
            rgb += glm::vec3(window(6.0f) * 0.8f + std::pow(nh, 160.0f));
            break;
        }
        case Finish::Metallic: {
            // The studio mirrored: bright ceiling above the horizon, dark floor below.
            glm::vec3 r = 2.0f * n.z * n - glm::vec3(0.0f, 0.0f, 1.0f);
            float sky = smooth(-0.08f, 0.04f, r.y);
            glm::vec3 env = glm::mix(glm::vec3(0.3f), glm::vec3(0.95f), sky) * (0.8f + 0.3f * r.y);
            rgb = c * env + c * 0.25f * lambert;
            rgb = glm::mix(rgb, glm::mix(c, glm::vec3(1.0f), 0.6f), fresnel * 0.4f);
            rgb += glm::vec3(window(8.0f) * 0.9f + std::pow(nh, 220.0f));
            break;
        }
        case Finish::MattePutty: {
            // Broad soft shading, the shadowed side warm, no sharp highlight.
            glm::vec3 shadow = c * glm::vec3(0.85f, 0.45f, 0.4f);
            rgb = glm::mix(shadow, c, 0.25f + 0.75f * wrap) + glm::vec3(0.12f * std::pow(nh, 6.0f));
            break;
        }
        case Finish::Swirl: {
            // Marbled bands of the two colours, twisted round the middle.
            float band =
                std::sin(3.2f * (d.x + 0.55f * std::sin(2.4f * d.y + 1.3f * d.x)) + 1.2f * d.y);
            glm::vec3 body = glm::mix(c, look.second, smooth(-0.3f, 0.3f, band));
            rgb = body * (0.6f + 0.45f * wrap) + glm::vec3(fresnel * 0.2f);
            rgb += glm::vec3(window(6.0f) * 0.8f + std::pow(nh, 150.0f));
            break;
        }
    }
    return {rgb, std::clamp(alpha, 0.0f, 1.0f)};
}

// The picker's picture of a slime, drawn in its finish and colours: the blob as it sits in
// the game (lower half flattened) with a soft contact shadow, on a transparent square of
// `size` pixels (row 0 at the bottom, straight alpha).
engine::SpriteRef makeSlimeIcon(const Look& look, const std::string& name, int size = 128) {
    auto tex = std::make_shared<engine::Texture>();
    tex->name = name;
    tex->width = tex->height = size;
    tex->rgba.assign(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 0);
    const float s = static_cast<float>(size);
    const float cx = 0.5f * s, cy = 0.53f * s, radius = 0.42f * s;
    const float flattening = 0.86f;
    const glm::vec3 shadowColor(0.25f, 0.2f, 0.28f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Pixel centre relative to the blob, y up, the lower half stretched back to a disc.
            float dx = (static_cast<float>(x) + 0.5f - cx) / radius;
            float dy = (static_cast<float>(y) + 0.5f - cy) / radius;
            if (dy < 0.0f) dy /= flattening;
            float d2 = dx * dx + dy * dy;
            float sx = dx / 1.05f, sy = (dy + 0.98f) / 0.16f;
            float shadow = 0.3f * (1.0f - smooth(0.2f, 1.0f, sx * sx + sy * sy));
            float edge = std::clamp((1.0f - std::sqrt(d2)) * radius, 0.0f, 1.0f);  // 1 px rim
            Shade sh{glm::vec3(0.0f), 0.0f};
            if (edge > 0.0f) {
                float nz = std::sqrt(std::max(1.0f - d2, 0.0f));
                glm::vec3 n = glm::normalize(glm::vec3(dx, dy < 0.0f ? dy * flattening : dy, nz));
                sh = shadeIcon(look, {dx, dy}, n);
                sh.alpha *= edge;
            }
            // The blob over its shadow.
            float a = sh.alpha + shadow * (1.0f - sh.alpha);
            glm::vec3 rgb = a > 0.0f
                                ? (sh.rgb * sh.alpha + shadowColor * shadow * (1.0f - sh.alpha)) / a
                                : glm::vec3(0.0f);
            uint8_t* p = &tex->rgba[(static_cast<size_t>(y) * static_cast<size_t>(size) +
                                     static_cast<size_t>(x)) *
                                    4];
            p[0] = channel(rgb.r);
            p[1] = channel(rgb.g);
            p[2] = channel(rgb.b);
            p[3] = channel(a);
        }
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->name = name;
    sprite->texture = std::move(tex);
    return sprite;
}

game::Prepared<engine::SpriteRef> gIcons[std::size(kEntries)];

engine::SpriteRef entryIcon(const Entry& e) {
    return makeSlimeIcon(e.look, std::string("slime_icon_") + sounds::slimeVoiceName(e.voice));
}

}  // namespace

void startCatalogueIcons() {
    for (size_t k = 0; k < std::size(kEntries); ++k)
        gIcons[k].start([k] { return entryIcon(kEntries[k]); });
}

sounds::SlimeVoice firstSlimeVoice() {
    return kEntries[0].voice;
}

std::vector<slime::Slime> makeSlimeCatalogue(CatalogueSounds sounds) {
    std::vector<slime::Slime> out;
    for (size_t k = 0; k < std::size(kEntries); ++k) {
        const Entry& e = kEntries[k];
        slime::Slime s;
        s.name = e.name;
        std::string key = sounds::slimeVoiceName(e.voice);
        s.icon = gIcons[k].take([&e] { return entryIcon(e); });
        s.material = material("Slime_" + key, e.look, e.dent);
        s.bounceSpeed = e.params[0];
        s.stiffness = e.params[1];
        s.pressure = e.params[2];
        s.targetElevation = e.params[3];
        s.follow = e.params[4];
        s.maxFollow = e.params[5];
        s.aoe = e.params[6];
        s.sum = e.params[7];
        s.makeSounds = [voice = e.voice] {
            sounds::SlimeSounds clips = sounds::makeSlimeSounds(voice);
            return std::make_pair(clips.loop, clips.release);
        };
        if (sounds == CatalogueSounds::Now) {
            std::tie(s.loop, s.release) = s.makeSounds();
            s.makeSounds = nullptr;
        }
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace game
