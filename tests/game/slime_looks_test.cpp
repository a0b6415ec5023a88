// How the catalogue slimes look: each wears one of the renderer's gel looks, chosen for its
// feel, and its picker icon is drawn in the same finish rather than as a plain shaded ball.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "game/slime/material_presets.h"
#include "game/slime/slime_catalogue.h"

namespace {

const std::vector<slime::Slime>& slimes() {
    static const std::vector<slime::Slime> all = game::makeSlimeCatalogue();
    return all;
}

// The preset a material was made from, found by making each preset again with the material's
// own colours and comparing every parameter; empty when none matches.
std::string presetOf(const engine::Material& m) {
    namespace mat = game::materials;
    glm::vec3 c(m.color);
    auto second = [&](const char* key) {
        auto it = m.params.find(key);
        return it == m.params.end() ? glm::vec3(0.0f) : glm::vec3(it->second);
    };
    const std::map<std::string, engine::MaterialRef> made = {
        {"clearJelly", mat::clearJelly(c)},
        {"pearly", mat::pearly(c)},
        {"glitter", mat::glitter(c, second("glitterColor"))},
        {"metallic", mat::metallic(c)},
        {"mattePutty", mat::mattePutty(c)},
        {"swirl", mat::swirl(c, second("swirlColor"))},
    };
    // The dent shading is the game's, laid over whichever preset.
    auto params = m.params;
    params.erase("dent");
    params.erase("dentShape");
    for (const auto& [name, preset] : made)
        if (preset->shader == m.shader && preset->params == params) return name;
    return {};
}

TEST(SlimeLooks, EachSlimeWearsItsOwnPresetSuitedToItsFeel) {
    const std::map<std::string, std::string> wanted = {
        {"Rubber Ruby", "metallic"},   {"Lagoon Ooze", "swirl"},      {"Berry Jelly", "clearJelly"},
        {"Peach Putty", "mattePutty"}, {"Crystal Crunch", "glitter"}, {"Cloud Fluff", "pearly"},
    };
    std::set<std::string> used;
    for (const slime::Slime& s : slimes()) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(s.material);
        std::string preset = presetOf(*s.material);
        ASSERT_TRUE(wanted.count(s.name));
        EXPECT_EQ(preset, wanted.at(s.name));
        used.insert(preset);
        // Every slime shades its dents.
        EXPECT_GT(s.material->params.count("dent") ? s.material->params.at("dent").x : 0.0f, 0.0f);
    }
    EXPECT_EQ(used.size(), slimes().size());
}

// Pixels of an icon inside its blob (opaque enough to be the slime, not its shadow).
struct IconStats {
    int blob = 0;          // pixels of the blob
    int nearWhite = 0;     // highlight pixels: every channel above 235
    int inner = 0;         // pixels of the icon's middle (0.3 to 0.7 of its size both ways)
    int seeThrough = 0;    // middle pixels a fair share transparent
    double roughness = 0;  // mean luminance change to the right-hand neighbour, 0..255
};

IconStats stats(const engine::Texture& t) {
    IconStats st;
    double rough = 0.0;
    auto px = [&](int x, int y) { return &t.rgba[(static_cast<size_t>(y) * t.width + x) * 4]; };
    auto lum = [](const uint8_t* p) { return 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2]; };
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x + 1 < t.width; ++x) {
            const uint8_t* p = px(x, y);
            const uint8_t* q = px(x + 1, y);
            // The shadow is at most 30% opaque; the blob's rim pixels are skipped.
            if (p[3] < 150 || q[3] < 150) continue;
            ++st.blob;
            st.nearWhite += p[0] > 235 && p[1] > 235 && p[2] > 235;
            bool middle = 10 * x > 3 * t.width && 10 * x < 7 * t.width && 10 * y > 3 * t.height &&
                          10 * y < 7 * t.height;
            st.inner += middle;
            st.seeThrough += middle && p[3] < 235;
            rough += std::fabs(lum(p) - lum(q));
        }
    st.roughness = st.blob ? rough / st.blob : 0.0;
    return st;
}

TEST(SlimeLooks, IconsAreDrawnInEachFinish) {
    std::map<std::string, IconStats> byName;
    for (const slime::Slime& s : slimes()) {
        ASSERT_TRUE(s.icon && s.icon->texture) << s.name;
        ASSERT_EQ(s.icon->texture->rgba.size(),
                  static_cast<size_t>(s.icon->texture->width) * s.icon->texture->height * 4);
        byName[s.name] = stats(*s.icon->texture);
        EXPECT_GT(byName[s.name].blob, 5000) << s.name;  // a blob that fills much of the icon
    }
    for (const auto& [name, st] : byName) {
        SCOPED_TRACE(name);
        // Glossy ones show the studio's window in their wet film; the putty is matte.
        if (name == "Peach Putty") {
            EXPECT_EQ(st.nearWhite, 0);
        } else {
            EXPECT_GT(st.nearWhite, 20);
        }
        // Only the clear jelly lets the cell show through its body.
        if (name == "Berry Jelly") {
            EXPECT_GT(st.seeThrough, st.inner / 2);
        } else {
            EXPECT_EQ(st.seeThrough, 0);
        }
    }
    // Flakes make the glitter icon the most speckled, well above the smooth matte one.
    for (const auto& [name, st] : byName) {
        if (name == "Crystal Crunch") continue;
        EXPECT_GT(byName["Crystal Crunch"].roughness, st.roughness) << name;
    }
    EXPECT_GT(byName["Crystal Crunch"].roughness, 3.0 * byName["Peach Putty"].roughness);
}

}  // namespace
