/*
 * Builds six gel looks to one pattern: gel() makes a fresh material with its name, shader and
 * opaque base colour, then the preset fills in params. Where a preset sets a subsurface colour it
 * derives it from the base colour, so a retinted one keeps its character. Nothing is cached, so
 * two calls never share a material.
 */
#include "game/slime/material_presets.h"

#include <memory>

#include <glm/common.hpp>

namespace game::materials {

using engine::Material;
using engine::MaterialRef;

namespace {

// Returns a plain Material pointer so that the preset can still write params before handing it out
// as a MaterialRef.
std::shared_ptr<Material> gel(std::string name, const glm::vec3& color) {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->shader = "gel";
    m->color = glm::vec4(color, 1.0f);
    return m;
}

glm::vec4 v4(const glm::vec3& c, float a) {
    return glm::vec4(c, a);
}

}  // namespace

MaterialRef clearJelly(const glm::vec3& tint, std::string name) {
    auto m = gel(std::move(name), tint);
    // Same hue, darker: the default tint gives a deep colour near (0.25, 0.47, 0.55).
    m->params["subsurface"] = v4(tint * 0.55f, 0.6f);
    m->params["surface"] = {0.1f, 0.0f, 1.0f, 0.03f};
    m->params["translucency"] = {0.8f, 0.35f, 0.5f, 0.35f};
    m->params["rim"] = v4(glm::mix(tint, glm::vec3(1.0f), 0.3f), 0.12f);
    return m;
}

MaterialRef pearly(const glm::vec3& color, std::string name) {
    auto m = gel(std::move(name), color);
    // Green is cut hardest, which pulls the deep colour towards mauve: the default gives about
    // (0.78, 0.53, 0.77).
    m->params["subsurface"] = v4(color * glm::vec3(0.8f, 0.65f, 0.85f), 0.45f);
    m->params["surface"] = {0.3f, 0.0f, 1.0f, 0.05f};
    m->params["translucency"] = {0.0f, 0.4f, 0.25f, 0.0f};
    m->params["pearl"] = {1.0f, 1.6f, 0.05f, 0.0f};
    m->params["rim"] = v4(glm::vec3(1.0f, 0.95f, 1.0f), 0.25f);
    return m;
}

MaterialRef glitter(const glm::vec3& base, const glm::vec3& flakes, std::string name) {
    auto m = gel(std::move(name), base);
    m->params["subsurface"] = v4(base * 0.5f, 0.5f);
    m->params["surface"] = {0.1f, 0.0f, 1.0f, 0.04f};
    m->params["translucency"] = {0.35f, 0.4f, 0.35f, 0.3f};
    // At 11 flakes per unit a cell is about 0.09 units wide, so a radius of 0.36 cells is about
    // 0.033 units.
    m->params["glitter"] = {11.0f, 0.36f, 3.0f, 0.7f};
    m->params["glitterColor"] = v4(flakes, 1.0f);
    m->params["rim"] = v4(glm::mix(base, glm::vec3(1.0f), 0.5f), 0.25f);
    return m;
}

MaterialRef metallic(const glm::vec3& color, std::string name) {
    auto m = gel(std::move(name), color);
    // Fully metallic; subsurface and rim are left out and take the model's defaults.
    m->params["surface"] = {0.22f, 1.0f, 0.6f, 0.06f};
    m->params["translucency"] = {0.0f, 0.1f, 0.0f, 0.0f};
    return m;
}

MaterialRef mattePutty(const glm::vec3& color, std::string name) {
    auto m = gel(std::move(name), color);
    // Red keeps most of its strength while green and blue lose over half, so thick parts turn
    // warm.
    m->params["subsurface"] = v4(color * glm::vec3(0.85f, 0.45f, 0.4f), 0.35f);
    m->params["surface"] = {0.62f, 0.0f, 0.0f, 0.5f};
    m->params["translucency"] = {0.0f, 0.3f, 0.15f, 0.0f};
    return m;
}

MaterialRef swirl(const glm::vec3& first, const glm::vec3& second, std::string name) {
    auto m = gel(std::move(name), first);
    // Follows the first colour alone; the second enters only through swirlColor.
    m->params["subsurface"] = v4(first * 0.7f, 0.3f);
    m->params["surface"] = {0.16f, 0.0f, 1.0f, 0.04f};
    m->params["translucency"] = {0.0f, 0.45f, 0.25f, 0.0f};
    m->params["swirl"] = {0.9f, 0.3f, 0.7f, 1.0f};
    m->params["swirlColor"] = v4(second, 1.0f);
    m->params["rim"] = v4(glm::vec3(1.0f), 0.2f);
    return m;
}

std::vector<MaterialRef> allPresets() {
    return {clearJelly(), pearly(), glitter(), metallic(), mattePutty(), swirl()};
}

}  // namespace game::materials
