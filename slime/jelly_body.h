#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

namespace engine {
class Mesh;
}

namespace slime {

// One press on the soft body: a finger's ray hit or a physics contact, already in the body's
// local space, with the frame time of the frame it was made in. A finger's press stands for the
// finger being down through the frame; an `impulse` (a landing) is one push, the same in a
// frame of any length: that of a press in a frame of kMaxStep, given once.
struct Press {
    glm::vec3 point{0.0f};  // local space
    float pressure = 0.0f;
    float targetElevation = 0.0f;
    float follow = 0.0f;
    float maxFollow = 0.0f;
    float aoe = 0.0f;
    float sum = 0.0f;
    float deltaTime = 0.0f;
    bool impulse = false;
    // A dragging finger pulls the surface near it along: `drag` is the acceleration it gives
    // at the finger (local units a second squared, along the finger's motion), falling off as
    // 1 / (1 + (r / dragReach)^2)^2 with the distance r from the point. Zero for a still
    // finger, which then presses exactly as without it.
    glm::vec3 drag{0.0f};
    float dragReach = 1.0f;  // local units
};

// A triangle of the soft body with the uv terms of its tangent solve, fixed with the uvs
// (all zero, and not solvable, when the uvs give no tangent).
struct JellyTriangle {
    uint32_t a, b, c;
    float d1x, d1y, d2x, d2y, r;
    bool uvSolvable;
};

// The soft body's state and its frame, laid out for speed: each vertex field is a column of
// floats (rest, position and velocity, x y z apart), so that one pass streams through plain
// arrays that the compiler turns into vector code. The steps per vertex and their rounding are
// those of JellyVertex, in the same order, but for r^aoe: exact for aoe 0 and 1, r * r for 2
// (powf may differ in the last bit), otherwise an approximation within about (1 + |aoe|) ulp.
//
// Presses are gathered and applied at the start of the next step, in the order they came.
// That is the same arithmetic as applying each at once: a press only adds to velocities and
// reads positions, and positions change only in a step. flushPresses() applies them at once,
// for whoever wants to read velocities in between.
//
// The topology never changes after build(): the triangles around each vertex are listed once,
// and normals and tangents are rebuilt from per-triangle terms gathered in triangle order,
// which gives the same sums as the mesh's own Recalculate functions.
class JellyBody {
  public:
    // Presses held before they are applied; one more applies the held ones first.
    static constexpr int kMaxPending = 32;

    // Takes rest positions (all at rest, zero velocity), triangles and uvs from `mesh`.
    // Triangles with an index outside the vertex array are left out (see droppedTriangles).
    // The slime's grid of rows takes the row pass for normals and tangents unless `general`
    // (for tests that hold the two side by side).
    void build(const engine::Mesh& mesh, bool general = false);
    int vertexCount() const { return n_; }
    bool empty() const { return n_ == 0; }
    int droppedTriangles() const { return dropped_; }
    // Whether the mesh is the slime's grid of rows, whose normals and tangents take the row
    // pass (same results as the general one, faster).
    bool isGrid() const { return grid_; }

    void press(const Press& p);
    int pendingPresses() const { return pendingCount_; }
    // Applies the gathered presses to the velocities now.
    void flushPresses();

    // The soft body advances in steps of at most this (one step a frame at 60 frames a second
    // or more), so that springs and damping behave alike at any frame rate; a frame longer
    // than kMaxFrame (a long stall) counts as kMaxFrame.
    static constexpr float kMaxStep = 1.0f / 60.0f;
    static constexpr float kMaxFrame = 1.0f;
    // The frame time the soft body uses, the number of equal steps it takes for it, and the
    // share of kMaxStep it covers, which scales the per-call terms of a press.
    static float frameTime(float deltaTime);
    static int stepsFor(float deltaTime);
    static float pressShare(float deltaTime);

    // One frame: gathered presses, then spring, damping and move for every vertex in steps of
    // at most kMaxStep; a vertex whose position or velocity is then not finite is put back at
    // rest. Then the positions, bounds and normals of `mesh` (which must be the built mesh:
    // same vertex count), and its tangents when `mesh.tangentsWanted` (else its tangents are
    // emptied: none stay that are not those of the positions). Returns how many vertices were
    // put back. Allocates nothing once the mesh's arrays have their size.
    int step(float bounceSpeed, float stiffness, float deltaTime, engine::Mesh& mesh);
    // The tangents of the current positions into `mesh` now, for a reader that asks between
    // frames (nothing when they are already there, or before the first step, which makes
    // them once they are wanted).
    void makeTangents(engine::Mesh& mesh);

    glm::vec3 restPosition(int i) const { return {rx_[ix(i)], ry_[ix(i)], rz_[ix(i)]}; }
    glm::vec3 position(int i) const { return {px_[ix(i)], py_[ix(i)], pz_[ix(i)]}; }
    // Without the gathered presses; flushPresses() first to see them.
    glm::vec3 velocity(int i) const { return {vx_[ix(i)], vy_[ix(i)], vz_[ix(i)]}; }
    void setVertex(int i, const glm::vec3& position, const glm::vec3& velocity);
    // Largest distance of a vertex from its rest position (0 for an empty body), over the
    // vertices whose state is finite.
    float maxDisplacement(int* vertex = nullptr) const;
    // Vertices whose position or velocity is not finite.
    int nonFiniteCount() const;

  private:
    static size_t ix(int i) { return static_cast<size_t>(i); }

    void writeNormalsAndTangents(engine::Mesh& mesh, bool tangents);

    int n_ = 0;
    int stride_ = 0;  // column length: n_ rounded up to whole blocks
    int dropped_ = 0;
    bool hasUv_ = false;
    std::vector<float> rx_, ry_, rz_, px_, py_, pz_, vx_, vy_, vz_;
    // Positions again as x y z 0 per vertex, for the per-triangle pass.
    std::vector<float> pos4_;
    std::vector<JellyTriangle> triangles_;
    // Per-frame terms of the triangles the current vertex block needs: area normal, tangent
    // and bitangent directions, 4 floats each; triangle t in slot t & ringMask_.
    std::vector<float> ring_;
    uint32_t ringMask_ = 0;
    // Per vertex block: the terms of triangles [0, reach) must be ready for it.
    std::vector<uint32_t> blockReach_;
    // Triangles around each vertex, in triangle order: those of vertex i are
    // cornerTriangles_[cornerStart_[i] .. cornerStart_[i + 1]).
    std::vector<uint32_t> cornerStart_;
    std::vector<uint32_t> cornerTriangles_;
    std::vector<uint32_t> cornerSlots_;  // the same, as float offsets into ring_
    // The grid: segments, rings, the first vertex of each row (and the end), uv columns, the
    // row pass's triangle terms and scratch.
    bool grid_ = false;
    int seg_ = 0, rings_ = 0;
    std::vector<uint32_t> rowStart_;
    std::vector<float> u_, v_, terms_, rowScratch_;
    // The uv solve of each triangle of the grid (uvReciprocal), per quad row and kind.
    std::vector<float> uvR_;
    // The mesh's normals and tangents are those of the current positions.
    bool normalsCurrent_ = false;
    bool tangentsCurrent_ = false;
    std::array<Press, kMaxPending> pending_{};
    int pendingCount_ = 0;
};

}  // namespace slime
