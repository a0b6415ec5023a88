#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/mesh/mesh.h"
#include "engine/render/gl.h"
#include "engine/render/texture.h"

namespace engine {

class Log;

// GL copies of meshes (positions, normals, uvs, triangles, and tangents for a material that
// reads them), uploaded straight from the Mesh arrays whenever the mesh's `version` differs
// from the uploaded one (the soft-body mesh changes every frame): only positions and normals
// (and tangents) when the layout (triangles, uvs, vertex count) is the one uploaded,
// everything otherwise. Entries are keyed by
// the mesh's address and hold a weak reference, so a mesh freed and another made at the same
// address is never mistaken for the old one; sweep() frees the buffers of dead meshes.
class MeshCache {
  public:
    struct Entry {
        std::weak_ptr<Mesh> owner;
        uint64_t version = ~uint64_t{0};
        GLuint vao = 0;
        GLuint buffers[5] = {0, 0, 0, 0, 0};   // positions, normals, tangents, uvs, indices
        size_t capacity[5] = {0, 0, 0, 0, 0};  // bytes allocated in each buffer
        GLsizei indexCount = 0;
        bool drawable = false;  // false: empty, or bad indices (see the log)
        // What the buffers were filled from, to tell a vertex-only change (positions and
        // normals refilled in place) from one that needs everything again.
        uint64_t layoutVersion = ~uint64_t{0};
        size_t vertexCount = 0, triangleIndices = 0;
        bool normals = false, uvs = false;
        // Tangents were asked for (a material that reads them) and uploaded; asked for but
        // missing or of another length, the constant (1, 0, 0, 1) stands in.
        bool tangentsAsked = false, tangents = false;
    };

    explicit MeshCache(Log* log) : log_(log) {}
    ~MeshCache();
    MeshCache(const MeshCache&) = delete;
    MeshCache& operator=(const MeshCache&) = delete;

    // The GL copy of `mesh`, current, with its tangents when `tangents`. nullptr when the mesh
    // cannot be drawn.
    const Entry* get(const std::shared_ptr<Mesh>& mesh, bool tangents = false);
    void sweep();
    int uploadsSinceReset() const { return uploads_; }
    // Of those, the uploads of positions and normals alone (the layout unchanged).
    int vertexUploadsSinceReset() const { return vertexUploads_; }
    void resetCounters() { uploads_ = vertexUploads_ = 0; }
    size_t size() const { return entries_.size(); }
    // Where refusals are reported (the engine being drawn).
    void setLog(Log* log) { log_ = log; }

  private:
    void upload(Entry& e, const Mesh& m, bool tangents);
    void release(Entry& e);
    Log* log_;
    std::unordered_map<const Mesh*, Entry> entries_;
    int uploads_ = 0;
    int vertexUploads_ = 0;
};

// GL copies of textures (RGBA8, mipmapped, alpha premultiplied at upload so that filtering
// never darkens transparent edges), re-uploaded when a texture's `version` changes.
class TextureCache {
  public:
    explicit TextureCache(Log* log) : log_(log) {}
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The GL texture for `texture`; `fallback` (a white texel) when it is missing or its pixel
    // array does not match its size.
    GLuint get(const std::shared_ptr<const Texture>& texture, GLuint fallback);
    void sweep();
    int uploadsSinceReset() const { return uploads_; }
    void resetCounters() { uploads_ = 0; }
    void setLog(Log* log) { log_ = log; }

  private:
    struct Entry {
        std::weak_ptr<const Texture> owner;
        uint64_t version = ~uint64_t{0};
        GLuint id = 0;
        bool valid = false;
    };
    Log* log_;
    std::unordered_map<const Texture*, Entry> entries_;
    std::vector<uint8_t> scratch_;
    int uploads_ = 0;
};

}  // namespace engine
