#pragma once
// The collision tree of a triangle mesh: our copy of its arrays and Bullet's bounding-volume
// tree over them, the slow part of a mesh collider (tens of milliseconds for the slime). A
// scene can have it built on another thread while the rest of the scene is made; the collider
// takes it at its first use, or builds it there when none was prepared.
#include <memory>
#include <vector>

class btBvhTriangleMeshShape;
class btTriangleIndexVertexArray;

namespace engine {

class Mesh;

namespace physics_detail {

struct MeshTree {
    std::vector<float> vertices;  // x y z per vertex
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> arrays;
    std::unique_ptr<btBvhTriangleMeshShape> tree;
    MeshTree();
    ~MeshTree();
    MeshTree(const MeshTree&) = delete;
    MeshTree& operator=(const MeshTree&) = delete;
};

// From a mesh whose positions are finite and whose indices are in range, whole triangles.
std::shared_ptr<MeshTree> buildMeshTree(std::vector<float> vertices, std::vector<int> indices);

// The tree prepared for `mesh` as it is now (same object and version), waiting for it to be
// done; nullptr when none was. Taken once.
std::shared_ptr<MeshTree> takePreparedMeshTree(const Mesh& mesh);

}  // namespace physics_detail

// Starts building the collision tree of `mesh` on another thread, for the first mesh collider
// that uses it as it is now. A mesh that a collider would refuse (see the log then) is left
// alone.
void prepareMeshTree(const std::shared_ptr<const Mesh>& mesh);

}  // namespace engine
