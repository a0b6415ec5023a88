/*
 * Builds a small interactive scene for looking at materials: a soft blob, lights, a backdrop and a
 * canvas with a title, a slider and a row of buttons. buildShowcase creates the objects and
 * connects them, taking the blob's shape from makeBlobMesh and its behaviour from ShowcasePress.
 * In each Update, ShowcasePress turns touches or the mouse into wanted sink depths, then moves the
 * mesh's vertices toward them as damped springs. The slider and the buttons act through listeners
 * that hold pointers to the components they change, so those components must live as long as the
 * controls.
 */
#include "platform/desktop/demo/showcase.h"

#include "engine/render/sprite_makers.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/mesh/mesh_filter.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "game/slime/material_presets.h"

namespace engine {

// Walks the six faces of a cube cut into n cells per edge, bends each lattice point onto a sphere
// and then scales it to the blob's radii. A segment count below 1 is raised to 1, which gives the
// cube's 8 corners and 12 triangles.
MeshRef makeBlobMesh(float radius, float depthScale, int segments) {
    const int n = std::max(1, segments);
    const int side = n + 1;
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Blob";
    // One vertex per lattice point on the cube's surface, shared between faces.
    std::vector<int> index(static_cast<size_t>(side) * side * side, -1);
    // The table covers the whole cube, (n + 1)^3 slots, though only surface points are ever
    // filled; -1 marks a point that has no vertex yet. At 58 segments that is 59^3 = 205379 slots.
    auto at = [&](int i, int j, int k) -> int& {
        return index[(static_cast<size_t>(i) * side + static_cast<size_t>(j)) * side +
                     static_cast<size_t>(k)];
    };
    // Returns the vertex number for a lattice point and creates the vertex at the first request.
    // Neighbouring faces ask for the same points along an edge and so get the same number, which
    // is what keeps the normals smooth there.
    auto vertex = [&](int i, int j, int k) {
        int& slot = at(i, j, k);
        if (slot >= 0) return static_cast<uint32_t>(slot);
        glm::vec3 c(2.0f * static_cast<float>(i) / static_cast<float>(n) - 1.0f,
                    2.0f * static_cast<float>(j) / static_cast<float>(n) - 1.0f,
                    2.0f * static_cast<float>(k) / static_cast<float>(n) - 1.0f);
        // Cube to sphere with evenly sized cells (no crowding at the cube's corners).
        glm::vec3 c2 = c * c;
        // A cube corner (1, 1, 1) gives 1 - 1/2 - 1/2 + 1/3 = 1/3 under each root, so every
        // component becomes 0.577 and the length is 1; a face centre (1, 0, 0) stays where it is.
        // The max keeps a rounding error from putting a negative number under the root.
        glm::vec3 s(c.x * std::sqrt(std::max(0.0f, 1.0f - c2.y / 2 - c2.z / 2 + c2.y * c2.z / 3)),
                    c.y * std::sqrt(std::max(0.0f, 1.0f - c2.z / 2 - c2.x / 2 + c2.z * c2.x / 3)),
                    c.z * std::sqrt(std::max(0.0f, 1.0f - c2.x / 2 - c2.y / 2 + c2.x * c2.y / 3)));
        s = glm::normalize(s);
        slot = static_cast<int>(mesh->vertices.size());
        mesh->vertices.push_back(glm::vec3(s.x * radius, s.y * radius, s.z * radius * depthScale));
        // The uvs come from the unit sphere before flattening, so depthScale does not shift the
        // texture. Longitude -pi..pi maps to u 0..1, and latitude to v 0 at the bottom and 1 at
        // the top. The clamp guards asin, which gives NaN for an input even slightly beyond 1.
        mesh->uv.push_back({0.5f + std::atan2(s.z, s.x) / 6.2831853f,
                            0.5f + std::asin(std::clamp(s.y, -1.0f, 1.0f)) / 3.1415927f});
        return static_cast<uint32_t>(slot);
    };
    // The sum of the corners is three times the centroid, and only its direction matters here. The
    // blob is convex around the origin, so that direction points outward and a negative dot
    // product means the triangle faces inward. This lets the face loop list corners in either
    // order.
    auto addTriangle = [&](uint32_t a, uint32_t b, uint32_t c) {
        const glm::vec3& pa = mesh->vertices[a];
        const glm::vec3& pb = mesh->vertices[b];
        const glm::vec3& pc = mesh->vertices[c];
        // Wind so that cross(b - a, c - a) points away from the centre.
        if (glm::dot(glm::cross(pb - pa, pc - pa), pa + pb + pc) < 0.0f) std::swap(b, c);
        mesh->triangles.insert(mesh->triangles.end(), {a, b, c});
    };
    // Each face: the lattice plane where one axis is fixed at 0 or n.
    for (int axis = 0; axis < 3; ++axis) {
        for (int fixed : {0, n}) {
            for (int a = 0; a < n; ++a) {
                for (int b = 0; b < n; ++b) {
                    auto corner = [&](int da, int db) {
                        // The two free axes follow the fixed one cyclically: with axis 1 (y)
                        // fixed, `a` runs along z and `b` along x.
                        int p[3];
                        p[axis] = fixed;
                        p[(axis + 1) % 3] = a + da;
                        p[(axis + 2) % 3] = b + db;
                        return vertex(p[0], p[1], p[2]);
                    };
                    uint32_t v00 = corner(0, 0), v10 = corner(1, 0), v11 = corner(1, 1),
                             v01 = corner(0, 1);
                    // Split along the diagonal that keeps the cells symmetric about the centre.
                    if (((a < n / 2) != (b < n / 2))) {
                        // The cut leaves each cube corner in a triangle of its own. At n = 58,
                        // cell (57, 0) has its cube corner at v10 and is cut from v00 to v11; cell
                        // (0, 0) has it at v00 and is cut from v10 to v01.
                        addTriangle(v00, v10, v11);
                        addTriangle(v00, v11, v01);
                    } else {
                        addTriangle(v00, v10, v01);
                        addTriangle(v10, v11, v01);
                    }
                }
            }
        }
    }
    mesh->RecalculateBounds();
    mesh->RecalculateNormals();
    mesh->RecalculateTangents();
    return mesh;
}

// ---------------------------------------------------------------- ShowcasePress

void ShowcasePress::Start() {
    // Keeps the undeformed vertices as the pose that the springs return to. Without a mesh the
    // arrays stay empty, and the size check in Update then skips a mesh that has vertices.
    MeshFilter* mf = GetComponent<MeshFilter>();
    Mesh* m = mf ? mf->mesh() : nullptr;
    if (!m) return;
    rest_ = m->vertices;
    velocity_.assign(rest_.size(), glm::vec3(0.0f));
    target_.assign(rest_.size(), 0.0f);
}

void ShowcasePress::pressLocal(const glm::vec3& point, float amount) {
    for (size_t i = 0; i < rest_.size(); ++i) {
        glm::vec2 d(rest_[i].x - point.x, rest_[i].y - point.y);
        float r2 = glm::dot(d, d) / (reach * reach);
        // The viewer looks along +z, so the front half has negative z; without this test the far
        // side would bulge away from the viewer.
        if (r2 >= 1.0f || rest_[i].z > 0.0f) continue;  // the front half only
        float w = (1.0f - r2) * (1.0f - r2);
        // Taking the larger value keeps two fingers close together from sinking a vertex deeper
        // than the stronger of them would alone.
        target_[i] = std::max(target_[i], depth * amount * w);
    }
}

// Collects this frame's presses into target_, then takes one spring step for every vertex. With
// nothing pressed the targets are zero and the same step brings the blob back to rest.
void ShowcasePress::Update() {
    MeshFilter* mf = GetComponent<MeshFilter>();
    Mesh* m = mf ? mf->mesh() : nullptr;
    if (!m || rest_.size() != m->vertices.size()) return;
    Camera* cam = engine().mainCamera();
    const Input& in = engine().input();
    std::fill(target_.begin(), target_.end(), 0.0f);
    auto pressAt = [&](const glm::vec2& screen) {
        if (!cam) return;
        Ray ray = cam->ScreenPointToRay(glm::vec3(screen, 0.0f));
        // Ray against the blob's ellipsoid, in local space scaled to a unit sphere.
        glm::vec3 o = transform().InverseTransformPoint(ray.origin);
        // The direction is the difference of two transformed points, which cancels the object's
        // position and leaves its rotation and scale.
        glm::vec3 d =
            glm::normalize(transform().InverseTransformPoint(ray.origin + ray.direction) - o);
        // Origin and direction are scaled alike, so a `t` found on the unit sphere is also valid
        // on the unscaled ray. That is why `ds` is not normalized again and `a` stays in the
        // formula. For a ray from z = -15 through the centre, t comes out as 13.2 and the hit at z
        // = -1.8, which is 2.5 * 0.72 in front of the centre.
        glm::vec3 k(1.0f / radius, 1.0f / radius, 1.0f / (radius * depthScale));
        glm::vec3 os = o * k, ds = d * k;
        float a = glm::dot(ds, ds), b = glm::dot(os, ds), c = glm::dot(os, os) - 1.0f;
        float disc = b * b - a * c;
        if (disc < 0.0f) return;
        // The smaller root is the side facing the ray's start. `b` is half the usual linear
        // coefficient, so the factors 2 and 4 drop out.
        float t = (-b - std::sqrt(disc)) / a;
        if (t < 0.0f) return;
        pressLocal(o + d * t, 1.0f);
    };
    if (!in.touches.empty()) {
        for (const Touch& t : in.touches)
            pressAt(t.position);
    } else if (in.mouseHeld) {
        pressAt(in.mousePosition);
    }
    // A long frame counts as 1/30 s at most, because a large step would make the springs
    // overshoot; below 30 frames per second the blob moves slower instead.
    float dt = std::min(engine().time().deltaTime, 1.0f / 30.0f);
    for (size_t i = 0; i < rest_.size(); ++i) {
        glm::vec3 goal = rest_[i] + glm::vec3(0.0f, 0.0f, target_[i]);
        glm::vec3 x = m->vertices[i];
        // Velocity is updated before position, which keeps a stepped spring steadier than the
        // reverse order. At 1/60 s the speed keeps 1 - 9/60 = 0.85 of itself per step. The max
        // stops a strong damping value from reversing the motion.
        velocity_[i] += (goal - x) * spring * dt;
        velocity_[i] *= std::max(0.0f, 1.0f - damping * dt);
        m->vertices[i] = x + velocity_[i] * dt;
    }
    // Shading follows the dent only if the normals are computed again from the moved vertices; the
    // change is marked once all edits are done.
    m->RecalculateNormals();
    m->markChanged();
}

// ---------------------------------------------------------------- the scene

namespace {

// Adds a RectTransform and places it. Equal anchors make `size` the real size; where the anchors
// differ, `size` is added to the stretched span, so the title's -80 leaves it 80 units narrower
// than the canvas.
RectTransform* rect(SceneObject& o, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pos,
                    glm::vec2 size, glm::vec2 pivot = glm::vec2(0.5f)) {
    auto* rt = o.AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    rt->pivot = pivot;
    return rt;
}

}  // namespace

// An index outside the list changes nothing. The names are read by the same index as the
// materials, so lookNames must be at least as long as looks.
void showLook(Showcase& sc, int look) {
    if (look < 0 || look >= static_cast<int>(sc.looks.size())) return;
    if (sc.blobRenderer) sc.blobRenderer->material = sc.looks[static_cast<size_t>(look)];
    if (sc.title) sc.title->text = sc.lookNames[static_cast<size_t>(look)];
}

Showcase buildShowcase(Engine& engine, int look) {
    Showcase sc;
    sc.looks = game::materials::allPresets();
    // Paired with allPresets() by position: a preset added or moved there needs the same change
    // here, as the button loop reads one name for each preset.
    sc.lookNames = {"透明果冻 Clear Jelly", "珠光 Pearly",        "闪粉 Glitter",
                    "金属 Metallic",        "哑光泥 Matte Putty", "双色漩涡 Swirl"};

    SceneObject& cam = engine.CreateObject("Main Camera");
    cam.setTag("MainCamera");
    cam.transform().setLocalPosition({0.0f, 0.0f, -15.0f});
    auto* camera = cam.AddComponent<Camera>();
    camera->fieldOfView = 60.0f;
    camera->backgroundColor = {0.92f, 0.9f, 0.96f, 1.0f};
    sc.camera = &cam;

    SceneObject& key = engine.CreateObject("Key Light");
    // glm::rotation turns its first direction into its second and needs both at unit length, hence
    // the normalize. The key light shines right, down and into the scene.
    key.transform().setLocalRotation(
        glm::rotation(glm::vec3(0, 0, 1), glm::normalize(glm::vec3(0.55f, -0.7f, 0.45f))));
    sc.key = key.AddComponent<Light>();
    sc.key->color = {1.0f, 0.96f, 0.9f};
    sc.key->intensity = 1.0f;
    SceneObject& fill = engine.CreateObject("Fill Light");
    fill.transform().setLocalRotation(
        glm::rotation(glm::vec3(0, 0, 1), glm::normalize(glm::vec3(-0.7f, -0.15f, 0.55f))));
    auto* fillLight = fill.AddComponent<Light>();
    fillLight->color = {0.75f, 0.8f, 1.0f};
    fillLight->intensity = 0.3f;

    SceneObject& backdrop = engine.CreateObject("Backdrop");
    backdrop.transform().setLocalPosition({0.0f, 0.0f, 8.0f});
    backdrop.transform().setLocalScale(
        {3.0f, 1.6f, 1.0f});  // wide enough for a landscape window too
    backdrop.AddComponent<SpriteRenderer>()->sprite = makeBackdropSprite(
        "Backdrop", {0.86f, 0.84f, 0.95f}, {0.97f, 0.88f, 0.9f}, {1.0f, 0.98f, 0.98f});
    backdrop.GetComponent<SpriteRenderer>()->sortingOrder = -10;

    SceneObject& shadow = engine.CreateObject("Shadow");
    // Right of and below the blob, on the side away from the key light, and just behind its back
    // at z = 1.8. The sorting orders draw the backdrop (-10) before the shadow (-5).
    shadow.transform().setLocalPosition({0.45f, -0.7f, 2.0f});
    shadow.transform().setLocalScale({4.6f, 4.0f, 1.0f});  // the 1.28-unit disc to ~5.9 x 5.1
    auto* shadowSprite = shadow.AddComponent<SpriteRenderer>();
    shadowSprite->sprite = makeDiscSprite(128, 40.0f, "Shadow");
    shadowSprite->color = {0.3f, 0.18f, 0.35f, 0.5f};
    shadowSprite->sortingOrder = -5;

    SceneObject& blob = engine.CreateObject("Blob");
    // The default radius and depthScale here equal the defaults in ShowcasePress. Change both
    // together, or presses will be searched for on a different ellipsoid from the one shown.
    blob.AddComponent<MeshFilter>()->sharedMesh = makeBlobMesh();
    sc.blobRenderer = blob.AddComponent<MeshRenderer>();
    blob.AddComponent<ShowcasePress>();
    sc.blob = &blob;

    // Interface.
    SceneObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<RectTransform>();
    sc.canvas = &canvas;

    SceneObject& title = engine.CreateObject("Title", &canvas);
    rect(title, {0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, -150.0f}, {-80.0f, 120.0f});
    sc.title = title.AddComponent<Text>();
    sc.title->fontSize = 64;
    sc.title->color = {0.22f, 0.16f, 0.3f, 1.0f};

    SpriteRef rounded = makeRoundedRectSprite();
    SpriteRef disc = makeDiscSprite();

    // Light slider: track, fill, handle.
    SceneObject& sliderObj = engine.CreateObject("LightSlider", &canvas);
    rect(sliderObj, {0.5f, 0.0f}, {0.5f, 0.0f}, {60.0f, 470.0f}, {720.0f, 36.0f});
    auto* track = sliderObj.AddComponent<Image>();
    track->sprite = rounded;
    track->type = Image::Type::Sliced;
    track->color = {1.0f, 1.0f, 1.0f, 0.7f};
    sc.slider = sliderObj.AddComponent<Slider>();
    SceneObject& fillArea = engine.CreateObject("Fill Area", &sliderObj);
    rect(fillArea, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    SceneObject& fillObj = engine.CreateObject("Fill", &fillArea);
    sc.slider->fillRect = rect(fillObj, {0, 0}, {0.5f, 1}, {0, 0}, {0, 0});
    auto* fillImg = fillObj.AddComponent<Image>();
    fillImg->sprite = rounded;
    fillImg->type = Image::Type::Sliced;
    fillImg->color = {0.62f, 0.45f, 0.95f, 1.0f};
    fillImg->raycastTarget = false;
    SceneObject& handleArea = engine.CreateObject("Handle Slide Area", &sliderObj);
    rect(handleArea, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    SceneObject& handle = engine.CreateObject("Handle", &handleArea);
    sc.slider->handleRect = rect(handle, {0.5f, 0}, {0.5f, 1}, {0, 0}, {72.0f, 36.0f});
    auto* handleImg = handle.AddComponent<Image>();
    handleImg->sprite = disc;
    handleImg->preserveAspect = true;
    SceneObject& sliderLabel = engine.CreateObject("Label", &sliderObj);
    rect(sliderLabel, {0, 0.5f}, {0, 0.5f}, {-20.0f, 0.0f}, {180.0f, 60.0f}, {1.0f, 0.5f});
    auto* sliderText = sliderLabel.AddComponent<Text>();
    sliderText->text = "光照 Light";
    sliderText->fontSize = 36;
    sliderText->alignment = Text::Align::Right;
    sliderText->color = {0.3f, 0.24f, 0.38f, 1.0f};
    sc.slider->minValue = 0.2f;
    sc.slider->maxValue = 2.0f;
    // The range is set before the value, and the value matches the key light's starting intensity,
    // so slider and light agree without a notification.
    sc.slider->setValueWithoutNotify(1.0f);
    Light* keyLight = sc.key;
    // Captures the light's pointer and not `sc`, which is a local that is gone once this function
    // returns.
    sc.slider->addListener([keyLight](float v) { keyLight->intensity = v; });

    // Picker: a horizontal scroll view with a row of material buttons.
    SceneObject& picker = engine.CreateObject("Picker", &canvas);
    rect(picker, {0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 60.0f}, {0.0f, 300.0f}, {0.5f, 0.0f});
    auto* panel = picker.AddComponent<Image>();
    panel->color = {1.0f, 1.0f, 1.0f, 0.35f};
    SceneObject& content = engine.CreateObject("Content", &picker);
    // With the pivot on the left edge, the row extends to the right from the picker's left side
    // whatever its width.
    rect(content, {0.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.5f});
    content.AddComponent<HorizontalLayoutGroup>()->spacing = 30.0f;
    auto* scroll = picker.AddComponent<ScrollRect>();
    scroll->content = content.GetComponent<RectTransform>();
    sc.picker = &picker;
    sc.content = &content;

    for (size_t i = 0; i < sc.looks.size(); ++i) {
        SceneObject& b = engine.CreateObject("Look" + std::to_string(i), &content);
        rect(b, {0.0f, 0.5f}, {0.0f, 0.5f}, {0.0f, 0.0f}, {220.0f, 240.0f});
        auto* img = b.AddComponent<Image>();
        img->sprite = rounded;
        img->type = Image::Type::Sliced;
        img->color = {1.0f, 1.0f, 1.0f, 0.92f};
        auto* button = b.AddComponent<Button>();
        SceneObject& icon = engine.CreateObject("Icon", &b);
        rect(icon, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 22.0f}, {130.0f, 130.0f});
        auto* iconImg = icon.AddComponent<Image>();
        iconImg->sprite = disc;
        iconImg->color = sc.looks[i]->color;
        iconImg->raycastTarget = false;
        SceneObject& label = engine.CreateObject("Label", &b);
        rect(label, {0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 34.0f}, {-16.0f, 50.0f});
        auto* text = label.AddComponent<Text>();
        std::string name = sc.lookNames[i];
        // The button shows the part before the first space: "珠光 Pearly" becomes "珠光". A name
        // without a space is shown whole, since find then returns npos.
        text->text = name.substr(0, name.find(' '));
        text->fontSize = 34;
        text->color = {0.3f, 0.24f, 0.38f, 1.0f};
        MeshRenderer* mr = sc.blobRenderer;
        Text* titleText = sc.title;
        MaterialRef lookRef = sc.looks[i];
        // Does the work of showLook with its own copies of the pointers, material and name,
        // because neither `sc` nor `i` exists any more when a button is pressed.
        button->addListener([mr, titleText, lookRef, name] {
            mr->material = lookRef;
            titleText->text = name;
        });
    }
    // Comes last because it needs the renderer, the title and both lists in place. A starting look
    // outside the list leaves blob and title as they were created.
    showLook(sc, look);
    return sc;
}

}  // namespace engine
