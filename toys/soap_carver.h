#pragma once
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/mesh/mesh.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"

namespace engine {
class AudioSource;
class Camera;
class ParticleSystem;
class MeshFilter;
class MeshRenderer;
}  // namespace engine

namespace toys {

class SoapCurls;

// The soap bar's shape: a box `size` across (x, y, z), turned by `turn` and then moved by
// `offset` in its object's space. Its front (the face toward -z before the turn) is the face
// that is carved.
struct SoapBarShape {
    glm::vec3 size{5.0f, 2.8f, 1.5f};
    glm::quat turn{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 offset{0.0f};
};

// Carves the soap where the held pointer passes over its front face, at any speed: a groove a
// fingertip wide follows the stroke and stays, deepening with each pass; curls of soap peel
// off the cut (`curls`, emitted in proportion to the soap cut away) and fall onto the table;
// a cutting sound (`carveSound`, a looping source) plays from the first frame the finger
// moves until it stops or lifts, its level and pitch following the finger's speed. The carving
// stays until the player asks for a fresh bar (NextSoap, the scene's key) or has carved this
// one nearly away (more than `replaceShare` of its face cut deeper than a third of
// `maxDepth`; swapped when the finger lifts): the fresh bar comes in the next of `looks`, and
// the old bar's curls go with it.
//
// The phone buzzes with the carving (engine::Haptics' cutting pattern): from the first move of
// a stroke until the finger lifts, leaves for another toy, is taken by a panel, or rests (on
// the soap or off it) for longer than `buzzRest` seconds. A slow stroke, a fast one and one at
// any frame rate buzz alike, started once a stroke.
//
// Lengths and speeds are in the bar's own units (its object's space, world units when the
// object is not scaled), so that a bar scaled to fit the screen carves alike at every size.
//
// It builds and owns its object's mesh (the MeshFilter's), and picks the bar's material on
// the object's MeshRenderer. Beside the soap's flakes, which keep their own rules.
class SoapCarver : public engine::Behaviour<SoapCarver> {
  public:
    static constexpr const char* kTypeName = "SoapCarver";

    SoapBarShape shape;
    int columns = 112, rows = 64;  // of the carved front's grid
    float grooveRadius = 0.2f;     // about a fingertip on a phone
    float cutPerUnit = 1.1f;       // depth cut at the groove's middle per unit of stroke
    float maxDepth = 0.8f;         // deepest groove
    float replaceShare = 0.85f;
    float curlsPerVolume = 160.0f;  // curls per cubic world unit of soap cut away
    float quietSpeed = 0.12f;       // a second: slower than this is holding still
    float fullSpeed = 5.0f;         // a second, for the loudest, brightest cut
    float buzzRest = 0.35f;         // seconds of rest that end the buzz of a stroke
    engine::Ref<SoapCurls> curls;
    engine::Ref<engine::ParticleSystem> crumbs;  // the cutter's flakes: tinted with the look
    engine::Ref<engine::AudioSource> carveSound;
    std::vector<engine::MaterialRef> looks;      // the soaps offered, in turn
    std::vector<engine::MaterialRef> curlLooks;  // the curls' material for each look

    SoapCarver() = default;
    // Settings only: a copy builds its own mesh, uncut.
    SoapCarver(const SoapCarver& o)
        : Behaviour(o),
          shape(o.shape),
          columns(o.columns),
          rows(o.rows),
          grooveRadius(o.grooveRadius),
          cutPerUnit(o.cutPerUnit),
          maxDepth(o.maxDepth),
          replaceShare(o.replaceShare),
          curlsPerVolume(o.curlsPerVolume),
          quietSpeed(o.quietSpeed),
          fullSpeed(o.fullSpeed),
          buzzRest(o.buzzRest),
          curls(o.curls),
          crumbs(o.crumbs),
          carveSound(o.carveSound),
          looks(o.looks),
          curlLooks(o.curlLooks) {}

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    static void describeReferences(engine::ReferenceTable& r);
    std::string describe() const override;
    static void describeMethods(engine::MethodTable& m);

    // A fresh bar in the next look; the curls of the old one are cleared away.
    void NextSoap();
    // The share of the face cut deeper than a third of maxDepth, 0 to 1.
    float carvedShare() const;
    // Depth of the cut at grid point (column, row).
    float depthAt(int column, int row) const { return depth_[index(column, row)]; }
    // The grid point under a screen point, or (-1, -1) off the front face.
    glm::ivec2 gridPointUnder(glm::vec2 screen) const;
    bool isCutting() const { return cutting_; }
    bool isBuzzing() const { return buzzing_; }
    int barsCarved() const { return barsCarved_; }
    int look() const { return look_; }

    // Cuts along the front-face segment from `a` to `b` (face units: x across, y up, from the
    // face's centre), as one stroke of the finger. Returns the volume cut away.
    float carveSegment(glm::vec2 a, glm::vec2 b);

  private:
    size_t index(int c, int r) const {
        return static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c);
    }
    void buildMesh();
    void applyLook();
    void writeFront(int c0, int r0, int c1, int r1);  // grid rows/columns, inclusive
    bool faceUnder(glm::vec2 screen, glm::vec2& face) const;
    void stopSound();
    // The buzz: on with a cutting move, off after buzzRest of rest or at once.
    void buzz(bool moving, float dt);
    void stopBuzz();
    engine::MeshRef mesh_;
    engine::Ref<engine::Camera> camera_;        // the main camera, taken at Start
    std::vector<float> depth_;                  // columns x rows, into the bar
    uint32_t frontBase_ = 0;                    // first vertex of the front grid in the mesh
    glm::vec3 frontNormal_{0.0f, 0.0f, -1.0f};  // after the turn, in the object's space
    bool cutting_ = false;                      // the finger was on the face last frame
    bool held_ = false;                         // a pointer was down last frame
    static constexpr int kMouse = -1;           // the pointer carving when no finger is down
    int finger_ = kMouse;                       // the pointer that carved last frame
    glm::vec2 last_{0.0f};                      // where, in face units
    float stillFor_ = 0.0f;                     // seconds the finger has not moved on the face
    bool buzzing_ = false;                      // this carver started the cutting buzz
    float restFor_ = 0.0f;                      // seconds without a cutting move, buzzing
    float curlCarry_ = 0.0f;                    // curls owed, fractional
    int look_ = 0;
    int barsCarved_ = 0;
};

}  // namespace toys
