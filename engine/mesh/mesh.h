#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine {

struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 extents{0.0f};  // half size
    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }
};

// Triangle mesh in its object's local space. Tangents carry the bitangent sign in w.
class Mesh {
  public:
    std::string name;
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec4> tangents;
    std::vector<glm::vec2> uv;
    std::vector<uint32_t> triangles;  // three indices per triangle
    Bounds bounds;
    uint64_t version = 0;  // bumped by every change, so a renderer knows to upload
    // Bumped when more than the per-vertex positions, normals and tangents changed (the
    // triangles, the uvs, the vertex count): a renderer then uploads everything again, else
    // only positions and normals.
    uint64_t layoutVersion = 0;
    // Set by whoever reads the tangents of a mesh that is rebuilt every frame (a renderer
    // drawing it with a material that needs them, game code): a soft body makes them only
    // then, and leaves `tangents` empty otherwise. Meshes that are made once keep what
    // RecalculateTangents gave them either way.
    bool tangentsWanted = false;

    int vertexCount() const { return static_cast<int>(vertices.size()); }
    // Anything may have changed.
    void markChanged() {
        ++version;
        ++layoutVersion;
    }
    // Only positions, normals or tangents changed, the vertex count kept (a soft body's frame).
    void markVerticesChanged() { ++version; }

    void RecalculateBounds();
    // Area-weighted vertex normals from the triangles.
    void RecalculateNormals();
    // Per-vertex tangents from the triangles and uvs (needs normals).
    void RecalculateTangents();
};
using MeshRef = std::shared_ptr<Mesh>;

}  // namespace engine
