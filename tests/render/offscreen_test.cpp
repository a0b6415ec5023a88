// Pictures without a display: the scene as the main camera sees it, mesh updates reaching the
// GPU, bad meshes and textures refused with a clear log line.
#include <cstdio>
#include <filesystem>

#include "engine/mesh/mesh_filter.h"
#include "engine/particles/particle_system.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/png_image.h"
#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "game/slime/material_presets.h"
#include "platform/desktop/demo/showcase.h"
#include "render_fixture.h"

using namespace rendertest;

namespace {

// One blob before the main camera, with pointers to the parts the tests change. The engine owns
// those objects: the pointers last no longer than `e`, and `blob` and `filter` not beyond the
// blob's destruction. LoadScene has run its builder by the time it returns, since the constructor
// uses `filter` straight after.
struct BlobScene {
    engine::Engine e;
    engine::Camera* cam = nullptr;
    engine::SceneObject* blob = nullptr;
    engine::MeshFilter* filter = nullptr;
    explicit BlobScene(engine::MaterialRef material = nullptr, int segments = 40) {
        // Turned on before anything is drawn, so that a refusal in the first frame can be found in
        // the history.
        e.log().keepHistory(true);
        smallScreen(e);
        e.LoadScene([&](engine::Engine& en) {
            cam = &addMainCamera(en);
            blob = &en.CreateObject("Blob");
            filter = blob->AddComponent<engine::MeshFilter>();
            filter->sharedMesh = engine::makeBlobMesh(2.5f, 0.72f, segments);
            blob->AddComponent<engine::MeshRenderer>()->material =
                material ? material : game::materials::mattePutty();
        });
        // The object's own instance from the start, as the soft body takes it: later changes
        // then reach the GPU only through the mesh's version.
        filter->mesh();
    }
    // Image pixel (rows from the top) of a world point.
    glm::ivec2 pixelOf(const glm::vec3& world) const {
        glm::vec3 s = cam->WorldToScreenPoint(world);
        // Screen y grows upward and image rows downward, so y = 0.5 gives row kHeight - 1. The
        // result is not clamped: a point outside the view gives a pixel outside the image, which
        // must not be passed to at().
        return {int(std::floor(s.x)), kHeight - 1 - int(std::floor(s.y))};
    }
};

// Pushes the front vertices within `reach` (in x, y) of `centre` inward (+z) with a smooth
// fall-off, then recomputes normals, as the soft body does.
void dent(engine::Mesh& m, glm::vec2 centre, float reach, float depth) {
    // The fall-off is (1 - r²)², with r the distance as a fraction of `reach`, which must not be
    // 0. It is 1 at the centre, 0.5625 half way out and 0 at the rim, where its slope is 0 too, so
    // no crease forms. With a depth of 0.6 a vertex half way out moves 0.3375. Vertices at z = 0
    // or behind stay put.
    for (auto& v : m.vertices) {
        float r = glm::length(glm::vec2(v.x, v.y) - centre) / reach;
        if (r < 1.0f && v.z < 0.0f) v.z += depth * (1.0f - r * r) * (1.0f - r * r);
    }
    // Shading follows the normals, so they have to match the moved vertices. Callers do not mark
    // the mesh after a dent; the upload test expects this call to be enough for a vertices-only
    // refill.
    m.RecalculateNormals();
}

}  // namespace

// The first capture must come before the dent: it puts the smooth mesh on the GPU, so the second
// picture can differ only if the moved vertices were sent again.
TEST(Offscreen, DentChangesThePictureAtTheDentAndNowhereElse) {
    BlobScene s;
    engine::PixelImage before = capture(s.e);
    dent(*s.filter->mesh(), {0.8f, 0.6f}, 0.9f, 0.6f);
    engine::PixelImage after = capture(s.e);

    // At the dent: front vertices there moved, so shading changes (were the mesh not uploaded
    // again, or its front faces culled, nothing would).
    glm::ivec2 at = s.pixelOf({0.8f, 0.6f, -1.8f});
    Diff near = compare(before, after, at.x - 6, at.y - 6, at.x + 6, at.y + 6);
    EXPECT_GT(near.meanDiff, 4.0) << "no visible dent at pixel " << at.x << "," << at.y;

    // Far away on the blob (the opposite side) and the background: identical.
    glm::ivec2 far = s.pixelOf({-1.2f, -1.2f, -1.2f});
    // This point is about 2.7 units from the dent's centre in x and y, three times its reach of
    // 0.9. One level of rounding is allowed on the blob, none in the background strips below.
    EXPECT_LE(compare(before, after, far.x - 8, far.y - 8, far.x + 8, far.y + 8).maxDiff, 1);
    EXPECT_EQ(compare(before, after, 0, 0, kWidth, 40).maxDiff, 0);
    EXPECT_EQ(compare(before, after, 0, kHeight - 40, kWidth, kHeight).maxDiff, 0);
}

// Each change is made twice: to a mesh already drawn, which takes the update path, and to a new
// one before its first capture, which is uploaded whole. Equal pictures show that the shorter path
// leaves nothing stale.
TEST(Offscreen, AMovedMeshRefillsPositionsAndNormalsAloneAndANewLayoutEverything) {
    // Each change against a scene whose mesh had it from the start, uploaded whole.
    struct Case {
        const char* what;
        void (*change)(engine::Mesh&);
        bool verticesOnly;
    };
    const Case cases[] = {
        {"dented, as the soft body does",
         [](engine::Mesh& m) {
             dent(m, {0.3f, 0.2f}, 1.2f, 0.7f);
         },
         true},
        {"half the triangles gone",
         [](engine::Mesh& m) {
             m.triangles.resize(m.triangles.size() / 2);
             // Writing to the vectors directly does not tell the renderer anything, so the change
             // is marked by hand. This mark covers the layout and leads to a full upload, unlike
             // markVerticesChanged().
             m.markChanged();
         },
         false},
        {"uvs changed",
         [](engine::Mesh& m) {
             // Mirrors both texture coordinates: (0.25, 1) becomes (0.75, 0). The vertex count
             // stays the same, yet uvs are not part of the vertices-only refill.
             for (auto& uv : m.uv)
                 uv = glm::vec2(1.0f) - uv;
             m.markChanged();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BlobScene moved;
        // Takes the first full upload out of the way, so the counts read below belong to the
        // change alone.
        capture(moved.e);
        c.change(*moved.filter->mesh());
        engine::PixelImage after = capture(moved.e);
        // A reference to the renderer's own counters, which describe the latest capture. They have
        // to be checked before the next capture overwrites them.
        const auto& st = offscreen().renderer().stats();
        EXPECT_EQ(st.meshUploads, 1);
        // A vertices-only refill counts in both numbers, giving 1 and 1; a full upload gives 1 and
        // 0.
        EXPECT_EQ(st.meshVertexUploads, c.verticesOnly ? 1 : 0);
        BlobScene fresh;
        c.change(*fresh.filter->mesh());
        EXPECT_EQ(compare(after, capture(fresh.e), 0, 0, kWidth, kHeight).maxDiff, 0);
        // Nothing changed: nothing uploaded.
        capture(moved.e);
        EXPECT_EQ(offscreen().renderer().stats().meshUploads, 0);
    }
}

TEST(Offscreen, AMaterialThatReadsTangentsAsksTheMeshForThemAndOthersDoNot) {
    struct Case {
        const char* what;
        bool needsTangents;
    };
    const Case cases[] = {{"a material without normal maps", false},
                          {"a material that reads tangents", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, so the flag set on it does not reach the material that the preset function
        // returned.
        auto material = std::make_shared<engine::Material>(*game::materials::mattePutty());
        material->needsTangents = c.needsTangents;
        BlobScene s(material);
        engine::Mesh& m = *s.filter->mesh();
        // As a soft body leaves a mesh whose tangents nothing read.
        m.tangents.clear();
        // Marks the vertices as moved after the tangents were emptied, so the capture has a mesh
        // update to handle and not an unchanged mesh to skip.
        m.markVerticesChanged();
        capture(s.e);
        // The request travels from material to mesh: drawing sets this flag, and the mesh then
        // fills one tangent per vertex. Without the need the list stays empty.
        EXPECT_EQ(m.tangentsWanted, c.needsTangents);
        // Asked for, this frame's are made at once from the mesh's own solve.
        EXPECT_EQ(m.tangents.size(), c.needsTangents ? m.vertices.size() : 0u);
        // Asking again in a frame where nothing changed uploads nothing.
        capture(s.e);
        EXPECT_EQ(offscreen().renderer().stats().meshUploads, 0);
    }
}

// Every case captures once so that a draw list exists, changes the scene, and captures again. A
// list that was kept without noticing the change would still show the old scene.
TEST(Offscreen, TheKeptDrawListFollowsObjectsAddedRemovedMovedAndHidden) {
    struct Case {
        const char* what;
        void (*change)(BlobScene&);
        bool blobAtCentre;
    };
    const Case cases[] = {
        {"hidden", [](BlobScene& s) { s.blob->SetActive(false); }, false},
        {"renderer disabled",
         [](BlobScene& s) { s.blob->GetComponent<engine::MeshRenderer>()->setEnabled(false); },
         false},
        {"destroyed",
         [](BlobScene& s) {
             s.e.Destroy(*s.blob);
             // The tick after Destroy lets the removal go through before the picture is taken.
             // From here on `blob` and `filter` must not be used.
             s.e.tick(1.0f / 60.0f);
         },
         false},
        {"moved under a hidden parent",
         [](BlobScene& s) {
             auto& box = s.e.CreateObject("Box");
             box.SetActive(false);
             // The blob's own active flag stays set; only its parent is hidden. The list has to
             // follow the whole chain of parents, not just the object.
             s.blob->SetParent(&box, true);
         },
         false},
        {"renderer added to a new object",
         [](BlobScene& s) {
             // With the first blob hidden, whatever appears at the centre must come from the new
             // object, which borrows the same mesh.
             s.blob->SetActive(false);
             auto& o = s.e.CreateObject("Second");
             o.AddComponent<engine::MeshFilter>()->sharedMesh = s.filter->sharedMesh;
             o.AddComponent<engine::MeshRenderer>()->material = game::materials::mattePutty();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BlobScene s;
        capture(s.e);  // the list made once
        c.change(s);
        engine::PixelImage img = capture(s.e);
        const uint8_t* centre = img.at(kWidth / 2, kHeight / 2);
        // The background is 51 in red and green, so it scores 0 here. A pixel of (80, 70) scores
        // 29 + 19 = 48 and counts as blob.
        const bool blob = std::abs(int(centre[0]) - 51) + std::abs(int(centre[1]) - 51) > 40;
        EXPECT_EQ(blob, c.blobAtCentre);
    }
}

TEST(Offscreen, BlobIsDrawnWhereTheCameraLooksAndTheBackgroundAround) {
    BlobScene s;
    engine::PixelImage img = capture(s.e);
    // The background colour at the corners, as sRGB bytes of the camera's clear colour.
    const uint8_t* corner = img.at(2, 2);
    // 51 is 0.2 of 255 and 64 is 0.25 rounded; the tolerance of 1 leaves room for rounding either
    // way.
    EXPECT_NEAR(corner[0], 51, 1);
    EXPECT_NEAR(corner[1], 51, 1);
    EXPECT_NEAR(corner[2], 64, 1);
    // The blob covers the centre of the screen (world origin), lit.
    const uint8_t* centre = img.at(kWidth / 2, kHeight / 2);
    EXPECT_GT(std::abs(int(centre[0]) - 51) + std::abs(int(centre[1]) - 51), 40);
    // ... and ends within its radius: 2.5 units is about 0.26 of the view width at z = 0.
    glm::ivec2 outside = s.pixelOf({3.2f, 0.0f, 0.0f});
    const uint8_t* o = img.at(outside.x, outside.y);
    EXPECT_NEAR(o[0], 51, 1);
}

TEST(Offscreen, ScreenshotWritesThePictureAsPng) {
    BlobScene s;
    std::string path =
        (std::filesystem::temp_directory_path() / "slimetoys_render_shot.png").string();
    std::string error;
    ASSERT_TRUE(offscreen().screenshot(s.e, path, &error)) << error;
    engine::PixelImage fromFile;
    ASSERT_TRUE(engine::readPng(path, fromFile, &error)) << error;
    // A separate frame of the unchanged scene. Comparing all bytes with the file therefore also
    // requires that drawing the same scene twice gives the same picture.
    engine::PixelImage direct = capture(s.e);
    EXPECT_EQ(fromFile.width, kWidth);
    EXPECT_EQ(fromFile.height, kHeight);
    EXPECT_EQ(fromFile.rgba, direct.rgba);
    std::remove(path.c_str());
}

TEST(Offscreen, ScreenshotToAMissingFolderIsAClearError) {
    BlobScene s;
    std::string error;
    EXPECT_FALSE(offscreen().screenshot(s.e, "/nonexistent-folder/x/shot.png", &error));
    // The failure comes back as false plus a message, and the message must name the path so the
    // reader knows which file it was.
    EXPECT_NE(error.find("/nonexistent-folder/x/shot.png"), std::string::npos) << error;
}

TEST(Offscreen, PictureFollowsTheEngineScreenSize) {
    BlobScene s;
    s.e.screen().width = 90;
    s.e.screen().height = 160;
    engine::PixelImage img = capture(s.e);
    EXPECT_EQ(img.width, 90);
    EXPECT_EQ(img.height, 160);
    // Going back to the first size checks that the picture follows the screen both ways and does
    // not keep the smaller target.
    smallScreen(s.e);
    EXPECT_EQ(capture(s.e).width, kWidth);
}

// Some faults make the mesh undrawable and some can be worked around. `drawn` tells them apart: a
// bad index or no vertices loses the blob, while wrong normals or a stray last index still leave
// it in place. In each case the capture has to return a picture.
TEST(Offscreen, BadMeshesAreRefusedWithALogLineAndTheFrameGoesOn) {
    struct Case {
        const char* what;
        void (*spoil)(engine::Mesh&);
        bool drawn;
    };
    const Case cases[] = {
        {"index past the vertices",
         [](engine::Mesh& m) { m.triangles[4] = uint32_t(m.vertices.size()) + 7; }, false},
        {"no vertices", [](engine::Mesh& m) { m.vertices.clear(); }, false},
        {"normals of the wrong length", [](engine::Mesh& m) { m.normals.resize(3); }, true},
        {"a broken last triangle", [](engine::Mesh& m) { m.triangles.push_back(0); }, true},
    };
    BlobScene clean;
    engine::PixelImage good = capture(clean.e);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BlobScene s;
        c.spoil(*s.filter->mesh());
        // The cases edit the vectors directly, so the mark is needed for the renderer to look at
        // the spoilt mesh.
        s.filter->mesh()->markChanged();
        engine::PixelImage img = capture(s.e);
        int cx = kWidth / 2, cy = kHeight / 2;
        // Two conditions: the centre is close to the clean picture, with 40 levels of room for
        // different shading, and its red is clearly off the background's 51. The second rules out
        // an empty frame that happens to be close.
        bool blobThere = compare(img, good, cx - 4, cy - 4, cx + 4, cy + 4).maxDiff <= 40 &&
                         std::abs(int(img.at(cx, cy)[0]) - 51) > 20;
        EXPECT_EQ(blobThere, c.drawn);
        if (std::string(c.what) == "index past the vertices") {
            bool logged = false;
            for (auto& line : s.e.log().history())
                logged = logged || line.find("past its") != std::string::npos;
            EXPECT_TRUE(logged);
        }
    }
}

TEST(Offscreen, ATextureWhosePixelsDoNotMatchItsSizeIsDrawnWhiteWithALogLine) {
    engine::Engine e;
    smallScreen(e);
    e.LoadScene([](engine::Engine& en) {
        addMainCamera(en);
        auto& c = en.CreateObject("Canvas");
        c.AddComponent<engine::Canvas>();
        auto& o = en.CreateObject("Raw", &c);
        auto* rt = o.AddComponent<engine::RectTransform>();
        rt->sizeDelta = {400, 400};
        auto tex = std::make_shared<engine::Texture>();
        tex->name = "Short";
        tex->width = tex->height = 8;
        // The size calls for 256 bytes and 10 are given. They are all 0, so the white expected at
        // the centre cannot have come from the texture's own data.
        tex->rgba.assign(10, 0);  // far fewer than 8 * 8 * 4 bytes
        o.AddComponent<engine::RawImage>()->texture = tex;
    });
    engine::PixelImage img = capture(e);
    const uint8_t* p = img.at(kWidth / 2, kHeight / 2);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 255);
    bool logged = false;
    for (auto& line : e.log().history())
        logged = logged || line.find("'Short'") != std::string::npos;
    EXPECT_TRUE(logged);
}

// Both squares are centred on the view's axis and opaque, so the centre pixel shows whichever was
// drawn last.
TEST(Offscreen, SpritesDrawBySortingOrderThenBackToFront) {
    // Two overlapping squares: the nearer one (z) is hidden under the farther one when the
    // farther one has the higher sorting order; with equal orders the nearer one is on top.
    auto square = [](glm::vec4 c) {
        auto tex = std::make_shared<engine::Texture>();
        tex->width = tex->height = 4;
        // 4 x 4 texels of four bytes make 64, which matches the size, so the renderer takes the
        // texture as it is.
        tex->rgba.assign(64, 0);
        for (int i = 0; i < 16; ++i)
            for (int k = 0; k < 4; ++k)
                tex->rgba[size_t(i * 4 + k)] = uint8_t(c[k] * 255);
        auto s = std::make_shared<engine::Sprite>();
        s->texture = tex;
        s->pixelsPerUnit = 1.0f;  // 4 world units
        return s;
    };
    struct Case {
        int nearOrder, farOrder;
        bool redOnTop;  // red is the near square
    };
    // Equal orders leave depth to decide and the near red square wins. Order 1 puts the far blue
    // one above 0, and 2 against 1 brings red back on top.
    for (Case c : {Case{0, 0, true}, Case{0, 1, false}, Case{2, 1, true}}) {
        engine::Engine e;
        smallScreen(e);
        e.LoadScene([&](engine::Engine& en) {
            addMainCamera(en);
            auto& nearObj = en.CreateObject("Near");
            // The camera looks along +z, so a smaller z is nearer to it.
            nearObj.transform().setLocalPosition({0, 0, -1});
            auto* a = nearObj.AddComponent<engine::SpriteRenderer>();
            a->sprite = square({1, 0, 0, 1});
            a->sortingOrder = c.nearOrder;
            auto& farObj = en.CreateObject("Far");
            farObj.transform().setLocalPosition({0, 0, 1});
            auto* b = farObj.AddComponent<engine::SpriteRenderer>();
            b->sprite = square({0, 0, 1, 1});
            b->sortingOrder = c.farOrder;
        });
        engine::PixelImage img = capture(e);
        const uint8_t* p = img.at(kWidth / 2, kHeight / 2);
        SCOPED_TRACE(testing::Message() << "orders " << c.nearOrder << " / " << c.farOrder);
        // Red and blue are both checked, so neither an empty background nor a mix of the two
        // squares can pass.
        EXPECT_EQ(p[0] > 200, c.redOnTop);
        EXPECT_EQ(p[2] > 200, !c.redOnTop);
    }
}

TEST(Offscreen, ParticlesFromTheHookAreDrawnAsSoftDiscs) {
    engine::Engine e;
    smallScreen(e);
    e.LoadScene([](engine::Engine& en) { addMainCamera(en, {0, 0, 0, 1}); });
    // The hook belongs to the renderer, which outlives this test's engine and is used by other
    // tests. It has to be cleared after the capture, or the disc would turn up in their pictures.
    offscreen().renderer().setParticleSource(
        [](engine::Engine&, std::vector<engine::ParticleQuad>& out) {
            out.push_back({{0.0f, 0.0f, 0.0f}, 2.0f, {1.0f, 1.0f, 0.0f, 1.0f}, 0});
        });
    engine::PixelImage img = capture(e);
    offscreen().renderer().setParticleSource(nullptr);
    const uint8_t* centre = img.at(kWidth / 2, kHeight / 2);
    EXPECT_GT(centre[0], 240);
    EXPECT_GT(centre[1], 240);
    EXPECT_LT(centre[2], 10);
    // A disc, not a square: the quad's corner stays dark (2 units is ~44 px at this size).
    const uint8_t* corner = img.at(kWidth / 2 + 20, kHeight / 2 + 20);
    EXPECT_LT(corner[0], 20);
    EXPECT_EQ(capture(e).at(kWidth / 2, kHeight / 2)[0], 0);  // hook removed: nothing drawn
}

namespace {

// Texture and sprite carry the same name, which lets the button test tell which sprite the image
// still holds.
engine::SpriteRef solidSprite(glm::vec4 c, const char* name) {
    auto tex = std::make_shared<engine::Texture>();
    tex->name = name;
    tex->width = tex->height = 2;
    tex->rgba.resize(16);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            tex->rgba[size_t(i * 4 + k)] = uint8_t(c[k] * 255);
    auto s = std::make_shared<engine::Sprite>();
    s->name = name;
    s->texture = tex;
    return s;
}

}  // namespace

TEST(Offscreen, ButtonsShowTheSpriteOrTintOfTheirState) {
    struct Case {
        const char* what;
        bool pressed, interactable, stateSprites;
        glm::ivec3 expected;  // centre pixel
    };
    // The tinted values follow from the colours: 0.78 x 255 is 199 for pressed. At half alpha over
    // the background of 20, red becomes 199 / 2 + 20 / 2, about 110, and green and blue 0 + 10.
    const Case cases[] = {
        {"normal", false, true, true, {255, 0, 0}},
        {"pressed, with a pressed sprite", true, true, true, {0, 255, 0}},
        {"disabled, with a disabled sprite", false, false, true, {0, 0, 255}},
        {"pressed, tinted", true, true, false, {199, 0, 0}},       // 0.78 of red
        {"disabled, tinted", false, false, false, {110, 10, 10}},  // 0.78 red at half alpha on grey
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Engine e;
        smallScreen(e);
        engine::Button* button = nullptr;
        engine::Image* image = nullptr;
        e.LoadScene([&](engine::Engine& en) {
            addMainCamera(en, {20.0f / 255, 20.0f / 255, 20.0f / 255, 1});
            auto& canvas = en.CreateObject("Canvas");
            canvas.AddComponent<engine::Canvas>();
            auto& b = en.CreateObject("Button", &canvas);
            b.AddComponent<engine::RectTransform>()->sizeDelta = {400, 200};
            image = b.AddComponent<engine::Image>();
            image->sprite = solidSprite({1, 0, 0, 1}, "Normal");
            button = b.AddComponent<engine::Button>();
            // Without state sprites the transition keeps its default, which is the tint the last
            // two cases expect.
            if (c.stateSprites) {
                button->transition = engine::Button::Transition::SpriteSwap;
                button->pressedSprite = solidSprite({0, 1, 0, 1}, "Pressed");
                button->disabledSprite = solidSprite({0, 0, 1, 1}, "Disabled");
            }
        });
        // The state is set after the scene is built and before the capture, so the look must be
        // worked out from the button's state when the frame is made.
        button->setPressed(c.pressed);
        button->interactable = c.interactable;
        engine::PixelImage img = capture(e);
        const uint8_t* p = img.at(kWidth / 2, kHeight / 2);
        EXPECT_NEAR(p[0], c.expected.x, 2);
        EXPECT_NEAR(p[1], c.expected.y, 2);
        EXPECT_NEAR(p[2], c.expected.z, 2);
        EXPECT_EQ(image->sprite->name, "Normal");  // the image's own sprite is never swapped
    }
}

TEST(Offscreen, AScrollViewClipsWhatLiesOutsideIt) {
    engine::Engine e;
    smallScreen(e);
    e.LoadScene([&](engine::Engine& en) {
        addMainCamera(en, {0, 0, 0, 1});
        auto& canvas = en.CreateObject("Canvas");
        // Without scaling one interface unit is one pixel, so the view spans 50 pixels either side
        // of the centre and the image 100. The probes at 45 and 55 then fall just within and just
        // beyond the view's edge.
        canvas.AddComponent<engine::Canvas>()->scaleWithScreenSize = false;
        auto& view = en.CreateObject("View", &canvas);
        view.AddComponent<engine::RectTransform>()->sizeDelta = {100, 100};  // the centre square
        view.AddComponent<engine::ScrollRect>();
        auto& wide = en.CreateObject("Wide", &view);
        wide.AddComponent<engine::RectTransform>()->sizeDelta = {200, 50};  // twice as wide
        wide.AddComponent<engine::Image>()->color = {1, 1, 1, 1};
    });
    engine::PixelImage img = capture(e);
    int cx = kWidth / 2, cy = kHeight / 2;
    EXPECT_EQ(img.at(cx + 45, cy)[0], 255);  // inside the view
    EXPECT_EQ(img.at(cx + 55, cy)[0], 0);    // beyond its edge, though inside the image
    EXPECT_EQ(img.at(cx - 55, cy)[0], 0);
}

TEST(Offscreen, LiveParticlesOfParticleSystemsAreDrawn) {
    engine::Engine e;
    smallScreen(e);
    engine::ParticleSystem* ps = nullptr;
    e.LoadScene([&](engine::Engine& en) {
        addMainCamera(en, {0, 0, 0, 1});
        auto& o = en.CreateObject("Puff");
        ps = o.AddComponent<engine::ParticleSystem>();
        // No speed and a life of 10 seconds keep the particles at the origin, and equal ends in
        // each range take chance out of size and colour.
        ps->startSpeed = {0.0f, 0.0f};
        ps->startSize = {2.0f, 2.0f};
        ps->startLifetime = {10.0f, 10.0f};
        ps->startColorMin = ps->startColorMax = {0.0f, 1.0f, 1.0f, 1.0f};
    });
    // Taken before Emit, this shows a black centre, so the cyan found later must come from the
    // three emitted particles.
    EXPECT_EQ(capture(e).at(kWidth / 2, kHeight / 2)[1], 0);
    ps->Emit(3);
    ASSERT_EQ(ps->particleCount(), 3);
    engine::PixelImage img = capture(e);
    const uint8_t* p = img.at(kWidth / 2, kHeight / 2);
    EXPECT_GT(p[1], 200);
    EXPECT_GT(p[2], 200);
    EXPECT_LT(p[0], 10);
}
