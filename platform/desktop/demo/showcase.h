#pragma once
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/mesh/mesh.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/scene/component.h"

namespace engine {

class Engine;
class SceneObject;
class Slider;
class Text;
class Light;
class MeshRenderer;

// A rounded blob: a sphere made from a subdivided cube (each edge cut in `segments`, vertices
// shared along the cube's edges so that recomputed normals have no seams), `radius` across in
// x and y and `radius * depthScale` in z (flattened toward the viewer). Triangles wind so that
// their normals (Mesh::RecalculateNormals) point outward. With uvs (longitude, latitude),
// normals, tangents and bounds. 6 * segments^2 + 2 vertices: 58 segments give about 20k.
MeshRef makeBlobMesh(float radius = 2.5f, float depthScale = 0.72f, int segments = 58);

// Dents a mesh under the pointer and lets it spring back, for looking at the materials by
// hand before the real soft body is in: presses push vertices near the finger along +z.
class ShowcasePress : public Behaviour<ShowcasePress> {
  public:
    static constexpr const char* kTypeName = "ShowcasePress";
    float radius = 2.5f;  // the blob's radii, for finding the pressed point
    float depthScale = 0.72f;
    float reach = 1.1f;    // world units around the finger that give way
    float depth = 0.9f;    // how far the centre of a press sinks
    float spring = 90.0f;  // per second squared
    float damping = 9.0f;  // per second

    void Start() override;
    void Update() override;
    // Dents at a point in the object's local space, by `amount` of `depth` (0..1).
    void pressLocal(const glm::vec3& point, float amount);

  private:
    std::vector<glm::vec3> rest_;
    std::vector<glm::vec3> velocity_;
    std::vector<float> target_;  // wanted sink along +z this frame
};

// The renderer's own test scene: the main camera, a light, a backdrop, the blob with a gel
// material, and an interface with a title, a picker row of material buttons in a horizontal
// scroll view and a light slider.
struct Showcase {
    SceneObject* camera = nullptr;
    SceneObject* blob = nullptr;
    SceneObject* canvas = nullptr;
    SceneObject* picker = nullptr;   // the scroll view
    SceneObject* content = nullptr;  // the row of buttons
    Slider* slider = nullptr;
    Text* title = nullptr;
    MeshRenderer* blobRenderer = nullptr;
    Light* key = nullptr;
    std::vector<MaterialRef> looks;
    std::vector<std::string> lookNames;  // "中文 English"
};

// Builds the showcase; call inside Engine::LoadScene. `look` picks the starting material.
Showcase buildShowcase(Engine& engine, int look = 0);
// Switches the showcase to another material (what its picker buttons do).
void showLook(Showcase& showcase, int look);

}  // namespace engine
