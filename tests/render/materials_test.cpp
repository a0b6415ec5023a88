// The gel looks: each preset must reach the shader (a misspelt parameter falls back to the
// neutral default and would look like another preset), clear gels must let what is behind
// them show, and lights must light.
#include <glm/gtx/quaternion.hpp>

#include "engine/mesh/mesh_filter.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/widgets.h"
#include "game/slime/material_presets.h"
#include "platform/desktop/demo/showcase.h"
#include "render_fixture.h"

using namespace rendertest;

namespace {

// The four texels share one colour, so texture filtering cannot change what the backdrop shows.
// Channels are expected in 0 to 1 and become bytes by truncation, so 0.5 gives 127.
engine::SpriteRef flat(glm::vec4 c) {
    auto tex = std::make_shared<engine::Texture>();
    tex->width = tex->height = 2;
    // 2 x 2 texels of four bytes. The size must match, because a texture with too few bytes is
    // drawn white instead.
    tex->rgba.resize(16);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            tex->rgba[size_t(i * 4 + k)] = uint8_t(c[k] * 255);
    auto s = std::make_shared<engine::Sprite>();
    s->texture = tex;
    s->pixelsPerUnit = 0.1f;  // 20 world units: fills the view behind the blob
    return s;
}

// The blob at the origin with `material`, in front of an optional flat backdrop.
engine::PixelImage blobPicture(engine::MaterialRef material, glm::vec4 backdrop = {0, 0, 0, 0},
                               float lightIntensity = -1.0f) {
    engine::Engine e;
    smallScreen(e);
    e.LoadScene([&](engine::Engine& en) {
        addMainCamera(en, {0, 0, 0, 1});
        // Alpha 0, the default, means no backdrop object. Opaque black still makes one, so a black
        // and a green backdrop differ in colour alone.
        if (backdrop.a > 0) {
            auto& b = en.CreateObject("Backdrop");
            b.transform().setLocalPosition({0, 0, 5});
            b.AddComponent<engine::SpriteRenderer>()->sprite = flat(backdrop);
        }
        // A negative intensity leaves the scene without a light object; 0 adds a light of no
        // strength. The lights test depends on these being two different cases.
        if (lightIntensity >= 0) {
            auto& l = en.CreateObject("Light");
            // Turns the object's +z to point right, down and away from the camera. glm::rotation
            // needs unit vectors, hence the normalize.
            l.transform().setLocalRotation(
                glm::rotation(glm::vec3(0, 0, 1), glm::normalize(glm::vec3(0.3f, -0.5f, 0.8f))));
            l.AddComponent<engine::Light>()->intensity = lightIntensity;
        }
        auto& o = en.CreateObject("Blob");
        o.AddComponent<engine::MeshFilter>()->sharedMesh = engine::makeBlobMesh(2.5f, 0.72f, 24);
        o.AddComponent<engine::MeshRenderer>()->material = material;
    });
    return capture(e);
}

// Mean difference over the blob's middle.
double blobDiff(const engine::PixelImage& a, const engine::PixelImage& b) {
    // At about 22 pixels a unit the blob's radius is some 55 pixels, and this square's corners lie
    // about 42 from the centre, so background does not dilute the mean.
    int cx = kWidth / 2, cy = kHeight / 2;
    return compare(a, b, cx - 30, cy - 30, cx + 30, cy + 30).meanDiff;
}

}  // namespace

TEST(Materials, EveryPresetLooksUnlikeTheOthersAndUnlikeThePlainMaterial) {
    std::vector<engine::MaterialRef> presets = game::materials::allPresets();
    ASSERT_EQ(presets.size(), 6u);
    std::vector<engine::PixelImage> pics;
    for (auto& m : presets)
        pics.push_back(blobPicture(m));
    auto plain = std::make_shared<engine::Material>();
    // For the first preset colour cannot explain a difference from the plain picture, so its look
    // parameters must.
    plain->color = presets[0]->color;  // same colour, no look parameters
    engine::PixelImage plainPic = blobPicture(plain);
    for (size_t i = 0; i < pics.size(); ++i) {
        // Six comparisons with the plain picture, then each pair once: 5 + 4 + 3 + 2 + 1 = 15.
        EXPECT_GT(blobDiff(pics[i], plainPic), 3.0) << presets[i]->name << " looks plain";
        for (size_t j = i + 1; j < pics.size(); ++j)
            EXPECT_GT(blobDiff(pics[i], pics[j]), 3.0)
                << presets[i]->name << " vs " << presets[j]->name;
    }
}

TEST(Materials, ClearGelsShowWhatIsBehindThemOpaqueOnesDoNot) {
    struct Case {
        engine::MaterialRef material;
        bool seeThrough;
    };
    const Case cases[] = {
        {game::materials::clearJelly(), true},
        {game::materials::glitter(), true},
        {game::materials::mattePutty(), false},
        {game::materials::metallic(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.material->name);
        // Green behind the blob against black behind it: only a see-through gel changes.
        engine::PixelImage onGreen = blobPicture(c.material, {0, 1, 0, 1});
        engine::PixelImage onBlack = blobPicture(c.material, {0, 0, 0, 1});
        int cx = kWidth / 2, cy = kHeight / 2;
        double greenGain = 0;
        for (int y = cy - 10; y < cy + 10; ++y)
            for (int x = cx - 10; x < cx + 10; ++x)
                greenGain += double(onGreen.at(x, y)[1]) - double(onBlack.at(x, y)[1]);
        // The square is 20 x 20 pixels, so this is the mean gain per pixel. The sum is signed: a
        // clear gel has to turn greener, while an opaque one may drift less than 1 either way.
        greenGain /= 400.0;
        if (c.seeThrough)
            EXPECT_GT(greenGain, 20.0);
        else
            EXPECT_LT(std::abs(greenGain), 1.0);
    }
}

TEST(Materials, LightsLightAndASceneWithoutLightsIsNotBlack) {
    auto m = game::materials::mattePutty();
    // The backdrop is passed only to reach the intensity argument. The third picture leaves both
    // out and so has no light object at all.
    engine::PixelImage dark = blobPicture(m, {0, 0, 0, 0}, 0.0f);
    engine::PixelImage bright = blobPicture(m, {0, 0, 0, 0}, 2.0f);
    engine::PixelImage fallback = blobPicture(m);
    auto lum = [](const engine::PixelImage& p) {
        const uint8_t* c = p.at(kWidth / 2 - 15, kHeight / 2 - 15);
        return int(c[0]) + int(c[1]) + int(c[2]);
    };
    // The sum of three channels runs to 765, so 60 asks for about 20 more per channel.
    EXPECT_GT(lum(bright), lum(dark) + 60);
    EXPECT_GT(lum(fallback), lum(dark) + 60);
}
