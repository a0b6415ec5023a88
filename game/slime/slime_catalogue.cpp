#include "game/slime/slime_catalogue.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <glm/vec4.hpp>

#include "game/sounds/slime_sounds.h"

namespace game {

namespace {

// Parameters of the renderer's lit gel model (shader "gel"): see the renderer's material
// presets for what each vector holds.
struct Look {
    glm::vec3 color;
    glm::vec4 surface;       // roughness, metallic, clear coat, clear coat roughness
    glm::vec4 translucency;  // transmission, wrap, back scatter, refraction
    glm::vec4 subsurface;    // deep colour, strength
    glm::vec4 extra{0.0f};   // pearl or glitter, by `extraKey`
    const char* extraKey = nullptr;
};

engine::MaterialRef material(const std::string& name, const Look& look) {
    auto m = std::make_shared<engine::Material>();
    m->name = name;
    m->shader = "gel";
    m->color = glm::vec4(look.color, 1.0f);
    m->params["surface"] = look.surface;
    m->params["translucency"] = look.translucency;
    m->params["subsurface"] = look.subsurface;
    if (look.extraKey) m->params[look.extraKey] = look.extra;
    return m;
}

struct Entry {
    const char* name;
    sounds::SlimeVoice voice;
    Look look;
    // bounceSpeed, stiffness, pressure, targetElevation, follow, maxFollow, aoe, sum
    float params[8];
};

// Rough guide to the numbers. Held still, the dent under a finger settles near
// 60 * targetElevation * pressure / (sum * bounceSpeed) (60 frames a second; the forward push
// is per frame), a little less as the dent deepens away from the finger's point. Its depth
// halves at r = sum^(1/aoe) from the finger, and the far side of the blob, 3 away, is pushed by
// sum / (3^aoe + sum) of it (kept to a few percent, or the whole blob would move). The wobble
// decays as exp(-stiffness t / 2) and swings at sqrt(bounceSpeed) / (2 pi) Hz; follow and
// maxFollow set how far sideways-displaced vertices keep sliding with a dragged finger.
const Entry kEntries[] = {
    {"Rubber Ruby",
     sounds::SlimeVoice::Rubbery,
     {{0.86f, 0.08f, 0.16f},
      {0.38f, 0.0f, 0.6f, 0.15f},
      {0.05f, 0.3f, 0.1f, 0.0f},
      {0.45f, 0.02f, 0.06f, 0.3f}},
     {260.0f, 16.0f, 10.0f, 0.033f, 0.02f, 0.01f, 2.0f, 0.3f}},
    {"Lagoon Ooze",
     sounds::SlimeVoice::Runny,
     {{0.18f, 0.75f, 0.78f},
      {0.05f, 0.0f, 1.0f, 0.02f},
      {0.75f, 0.5f, 0.4f, 0.2f},
      {0.02f, 0.3f, 0.4f, 0.7f}},
     {22.0f, 8.0f, 9.0f, 0.02f, 0.18f, 0.06f, 2.0f, 0.7f}},
    {"Berry Jelly",
     sounds::SlimeVoice::Jelly,
     {{0.95f, 0.36f, 0.62f},
      {0.08f, 0.0f, 1.0f, 0.04f},
      {0.6f, 0.45f, 0.35f, 0.15f},
      {0.55f, 0.05f, 0.25f, 0.6f}},
     {130.0f, 2.2f, 11.0f, 0.0325f, 0.05f, 0.025f, 2.0f, 0.5f}},
    {"Peach Putty",
     sounds::SlimeVoice::Putty,
     {{1.0f, 0.62f, 0.42f},
      {0.62f, 0.0f, 0.15f, 0.5f},
      {0.0f, 0.4f, 0.05f, 0.0f},
      {0.85f, 0.35f, 0.2f, 0.35f}},
     {35.0f, 22.0f, 7.0f, 0.0203f, 0.35f, 0.04f, 2.5f, 0.487f}},
    {"Crystal Crunch",
     sounds::SlimeVoice::Crunchy,
     {{0.62f, 0.32f, 0.95f},
      {0.2f, 0.1f, 0.9f, 0.08f},
      {0.35f, 0.35f, 0.2f, 0.1f},
      {0.25f, 0.1f, 0.55f, 0.5f},
      {60.0f, 0.3f, 1.4f, 0.6f},
      "glitter"},
     {170.0f, 10.0f, 3.0f, 0.0151f, 0.0f, 0.0f, 3.0f, 0.064f}},
    {"Cloud Fluff",
     sounds::SlimeVoice::Fluffy,
     {{0.98f, 0.86f, 0.92f},
      {0.7f, 0.0f, 0.3f, 0.4f},
      {0.1f, 0.6f, 0.15f, 0.0f},
      {0.9f, 0.7f, 0.85f, 0.5f},
      {0.6f, 1.5f, 0.1f, 0.0f},
      "pearl"},
     {45.0f, 6.0f, 6.0f, 0.04f, 0.08f, 0.04f, 2.0f, 0.9f}},
};

uint8_t channel(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

engine::SpriteRef makeBlobIcon(const glm::vec3& color, const std::string& name, int size) {
    auto tex = std::make_shared<engine::Texture>();
    tex->name = name;
    tex->width = tex->height = size;
    tex->rgba.assign(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 0);
    const float c = 0.5f * static_cast<float>(size), radius = 0.44f * static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Pixel centre relative to the blob, y up (row 0 is the bottom).
            float dx = (static_cast<float>(x) + 0.5f - c) / radius;
            float dy = (static_cast<float>(y) + 0.5f - c) / radius;
            float d2 = dx * dx + dy * dy;
            if (d2 >= 1.0f) continue;
            // Shaded like a dome lit from the upper left, with a soft specular spot.
            float nz = std::sqrt(1.0f - d2);
            float light =
                std::clamp(0.35f + 0.65f * (-0.45f * dx + 0.55f * dy + 0.7f * nz), 0.0f, 1.0f);
            float hx = dx + 0.35f, hy = dy - 0.4f;
            float highlight = std::exp(-(hx * hx + hy * hy) * 18.0f);
            float edge = std::clamp((1.0f - std::sqrt(d2)) * radius, 0.0f, 1.0f);  // 1 px rim
            uint8_t* p = &tex->rgba[(static_cast<size_t>(y) * static_cast<size_t>(size) +
                                     static_cast<size_t>(x)) *
                                    4];
            glm::vec3 rgb = color * light + glm::vec3(highlight);
            p[0] = channel(rgb.r);
            p[1] = channel(rgb.g);
            p[2] = channel(rgb.b);
            p[3] = channel(edge);
        }
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->name = name;
    sprite->texture = std::move(tex);
    return sprite;
}

std::vector<slime::Slime> makeSlimeCatalogue() {
    std::vector<slime::Slime> out;
    for (const Entry& e : kEntries) {
        slime::Slime s;
        s.name = e.name;
        std::string key = sounds::slimeVoiceName(e.voice);
        s.icon = makeBlobIcon(e.look.color, "slime_icon_" + key);
        s.material = material("Slime_" + key, e.look);
        s.bounceSpeed = e.params[0];
        s.stiffness = e.params[1];
        s.pressure = e.params[2];
        s.targetElevation = e.params[3];
        s.follow = e.params[4];
        s.maxFollow = e.params[5];
        s.aoe = e.params[6];
        s.sum = e.params[7];
        sounds::SlimeSounds clips = sounds::makeSlimeSounds(e.voice);
        s.loop = clips.loop;
        s.release = clips.release;
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace game
