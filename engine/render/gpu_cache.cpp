/*
 * Keeps GPU copies of meshes and textures in step with their sources in main memory. Both caches
 * take the same path: get() finds the entry by address, starts it afresh when its weak owner is no
 * longer the object asked for, uploads when the version differs, and returns something to draw or
 * the caller's way out (nullptr for a mesh, the fallback for a texture). A dead source leaves its
 * GL objects allocated until sweep() or the destructor runs. Uploads, sweeps and destruction issue
 * GL commands, so the context that owns the objects must be current.
 */
#include "engine/render/gpu_cache.h"

#include "engine/core/log.h"

namespace engine {

namespace {

// Fills (or refills) a buffer from an array, growing it only when the data no longer fits.
void fill(GLenum target, GLuint buffer, size_t& capacity, const void* data, size_t bytes) {
    glBindBuffer(target, buffer);
    // Smaller data leaves the storage as it is: 600 bytes put into a buffer of 1200 replace the
    // first half, and the old tail stays behind, unread because the indices stop at the new vertex
    // count.
    if (bytes > capacity) {
        glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_DYNAMIC_DRAW);
        capacity = bytes;
    } else if (bytes > 0) {
        glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
    }
}

}  // namespace

MeshCache::~MeshCache() {
    for (auto& [key, e] : entries_)
        release(e);
}

// Zeroes the names as well, so that a later upload into this entry makes new objects. Deleting
// name 0 is ignored by GL, which covers entries that were refused before they had buffers.
void MeshCache::release(Entry& e) {
    if (e.vao) glDeleteVertexArrays(1, &e.vao);
    glDeleteBuffers(5, e.buffers);
    e.vao = 0;
    for (GLuint& b : e.buffers)
        b = 0;
}

void MeshCache::upload(Entry& e, const Mesh& m, bool tangents) {
    ++uploads_;
    // Recorded before the mesh is checked, so a refused mesh is examined and logged once per
    // version, not on each get().
    e.version = m.version;
    const size_t n = m.vertices.size();
    const bool withTangents = tangents && m.tangents.size() == n;
    e.tangentsAsked = tangents;
    // An entry that was refused last time does not qualify here, because its buffers may never
    // have been filled; it takes the full path below.
    if (e.drawable && e.layoutVersion == m.layoutVersion && e.vertexCount == n &&
        e.triangleIndices == m.triangles.size() && e.normals == (m.normals.size() == n) &&
        e.uvs == (m.uv.size() == n) && e.tangents == withTangents) {
        // Only the vertices moved: new positions and normals; the indices (checked when they
        // came) and uvs stay. Each is given whole storage of its own size again (orphaned),
        // so that a GPU still drawing the last frame from the old storage never stalls us.
        ++vertexUploads_;
        const auto bytes = static_cast<GLsizeiptr>(n * sizeof(glm::vec3));
        // The vertex array need not be bound: its attribute pointers remember the buffer names,
        // and those stay the same when the storage behind them is replaced.
        glBindBuffer(GL_ARRAY_BUFFER, e.buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, bytes, m.vertices.data(), GL_DYNAMIC_DRAW);
        // The recorded capacity may go down here. If a mesh shrank from 100 vertices to 50, the
        // full path kept 1200 bytes, and this leaves 600; without the new figure, growing back to
        // 100 would write past the end.
        e.capacity[0] = n * sizeof(glm::vec3);
        if (e.normals) {
            glBindBuffer(GL_ARRAY_BUFFER, e.buffers[1]);
            glBufferData(GL_ARRAY_BUFFER, bytes, m.normals.data(), GL_DYNAMIC_DRAW);
            e.capacity[1] = n * sizeof(glm::vec3);
        }
        if (e.tangents) {
            glBindBuffer(GL_ARRAY_BUFFER, e.buffers[2]);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(glm::vec4)),
                         m.tangents.data(), GL_DYNAMIC_DRAW);
            e.capacity[2] = n * sizeof(glm::vec4);
        }
        return;
    }
    e.layoutVersion = m.layoutVersion;
    e.vertexCount = n;
    e.triangleIndices = m.triangles.size();
    e.normals = m.normals.size() == n;
    e.tangents = withTangents;
    e.uvs = m.uv.size() == n;
    e.drawable = n > 0 && m.triangles.size() >= 3;
    // Indices past the vertex array would make GL read outside the buffers: refuse the mesh.
    for (uint32_t idx : m.triangles) {
        if (idx >= n) {
            // Logged only for a mesh that would otherwise have been drawn; one with no vertices or
            // fewer than three indices is skipped silently.
            if (log_ && e.drawable)
                log_->write("renderer: mesh '" + m.name + "' has a triangle index " +
                            std::to_string(idx) + " past its " + std::to_string(n) +
                            " vertices; not drawn");
            e.drawable = false;
            break;
        }
    }
    // Any vertex array and buffers from an earlier version stay allocated for reuse if a later
    // version can be drawn.
    if (!e.drawable) return;
    if (!e.vao) {
        glGenVertexArrays(1, &e.vao);
        glGenBuffers(5, e.buffers);
    }
    glBindVertexArray(e.vao);
    fill(GL_ARRAY_BUFFER, e.buffers[0], e.capacity[0], m.vertices.data(), n * sizeof(glm::vec3));
    glEnableVertexAttribArray(gl::kPosition);
    glVertexAttribPointer(gl::kPosition, 3, GL_FLOAT, GL_FALSE, 0, nullptr);

    // Optional arrays: used only when they match the vertex count, else a constant value.
    if (m.normals.size() == n) {
        fill(GL_ARRAY_BUFFER, e.buffers[1], e.capacity[1], m.normals.data(), n * sizeof(glm::vec3));
        glEnableVertexAttribArray(gl::kNormal);
        glVertexAttribPointer(gl::kNormal, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    } else {
        // The array may have been enabled by an earlier version of this mesh, so it is switched
        // off explicitly. The constant itself belongs to the context, not the vertex array, which
        // is why all meshes must share the same value.
        glDisableVertexAttribArray(gl::kNormal);
        glVertexAttrib3f(gl::kNormal, 0.0f, 0.0f, -1.0f);  // toward the camera
    }
    // Tangents only for a material that reads them: the soft body makes them only when asked.
    if (withTangents) {
        fill(GL_ARRAY_BUFFER, e.buffers[2], e.capacity[2], m.tangents.data(),
             n * sizeof(glm::vec4));
        glEnableVertexAttribArray(gl::kTangent);
        glVertexAttribPointer(gl::kTangent, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    } else {
        glDisableVertexAttribArray(gl::kTangent);
        glVertexAttrib4f(gl::kTangent, 1.0f, 0.0f, 0.0f, 1.0f);
    }
    if (m.uv.size() == n) {
        fill(GL_ARRAY_BUFFER, e.buffers[3], e.capacity[3], m.uv.data(), n * sizeof(glm::vec2));
        glEnableVertexAttribArray(gl::kUv);
        glVertexAttribPointer(gl::kUv, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    } else {
        glDisableVertexAttribArray(gl::kUv);
        glVertexAttrib2f(gl::kUv, 0.0f, 0.0f);
    }
    glDisableVertexAttribArray(gl::kColor);
    glVertexAttrib4f(gl::kColor, 1.0f, 1.0f, 1.0f, 1.0f);
    // Whole triangles only; the element buffer binding is part of the vertex array.
    size_t indices = m.triangles.size() - m.triangles.size() % 3;
    // Must run while the vertex array is bound, or the array would not know its index buffer.
    // Eight indices become six: the two left over make no triangle.
    fill(GL_ELEMENT_ARRAY_BUFFER, e.buffers[4], e.capacity[4], m.triangles.data(),
         indices * sizeof(uint32_t));
    e.indexCount = static_cast<GLsizei>(indices);
    // Unbinding keeps later element buffer bindings from changing this vertex array.
    glBindVertexArray(0);
}

// The pointer refers into the map and stays good until the entry is erased by sweep(). Asking for
// the same mesh with and without tangents in turn uploads it each time, since one entry holds one
// choice.
const MeshCache::Entry* MeshCache::get(const std::shared_ptr<Mesh>& mesh, bool tangents) {
    if (!mesh) return nullptr;
    auto it = entries_.find(mesh.get());
    if (it == entries_.end()) {
        it = entries_.emplace(mesh.get(), Entry{}).first;
        it->second.owner = mesh;
    } else if (it->second.owner.expired() || it->second.owner.lock() != mesh) {
        // A new mesh at a dead one's address.
        release(it->second);
        it->second = Entry{};
        it->second.owner = mesh;
    }
    Entry& e = it->second;
    if (e.version != mesh->version || e.tangentsAsked != tangents) upload(e, *mesh, tangents);
    return e.drawable ? &e : nullptr;
}

void MeshCache::sweep() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.owner.expired()) {
            release(it->second);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

TextureCache::~TextureCache() {
    for (auto& [key, e] : entries_)
        if (e.id) glDeleteTextures(1, &e.id);
}

// An upload leaves the texture bound to the active unit; a call that finds the copy current
// changes no binding.
GLuint TextureCache::get(const std::shared_ptr<const Texture>& texture, GLuint fallback) {
    if (!texture) return fallback;
    auto it = entries_.find(texture.get());
    if (it == entries_.end()) {
        it = entries_.emplace(texture.get(), Entry{}).first;
        it->second.owner = texture;
    } else if (it->second.owner.expired() || it->second.owner.lock() != texture) {
        if (it->second.id) glDeleteTextures(1, &it->second.id);
        it->second = Entry{};
        it->second.owner = texture;
    }
    Entry& e = it->second;
    if (e.version != texture->version) {
        // Set even when the pixels turn out not to fit the size, so the message is logged once per
        // version while the fallback is returned.
        e.version = texture->version;
        const Texture& t = *texture;
        size_t want = static_cast<size_t>(t.width > 0 ? t.width : 0) *
                      static_cast<size_t>(t.height > 0 ? t.height : 0) * 4;
        e.valid = want > 0 && t.rgba.size() == want;
        if (!e.valid) {
            if (log_)
                log_->write("renderer: texture '" + t.name + "' has " +
                            std::to_string(t.rgba.size()) + " bytes for " +
                            std::to_string(t.width) + "x" + std::to_string(t.height) +
                            " RGBA; drawn white");
        } else {
            ++uploads_;
            scratch_.resize(want);
            for (size_t i = 0; i < want; i += 4) {
                uint32_t a = t.rgba[i + 3];
                // Adding 127 rounds to the nearest value: 200 at alpha 128 gives (25600 + 127) /
                // 255 = 100. The work is done in a scratch array because the source texture is
                // const and keeps its straight alpha.
                scratch_[i + 0] = static_cast<uint8_t>((t.rgba[i + 0] * a + 127) / 255);
                scratch_[i + 1] = static_cast<uint8_t>((t.rgba[i + 1] * a + 127) / 255);
                scratch_[i + 2] = static_cast<uint8_t>((t.rgba[i + 2] * a + 127) / 255);
                scratch_[i + 3] = static_cast<uint8_t>(a);
            }
            if (!e.id) glGenTextures(1, &e.id);
            glBindTexture(GL_TEXTURE_2D, e.id);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            // Row 0 of the texture is its bottom row, which is also GL's first row.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, scratch_.data());
            // Has to follow the upload, since the smaller levels are made from level 0 and the
            // minifying filter below reads them.
            glGenerateMipmap(GL_TEXTURE_2D);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
    }
    // A texture that has become invalid keeps its old GL name for the next good version, but the
    // stale picture is not shown.
    return e.valid ? e.id : fallback;
}

void TextureCache::sweep() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.owner.expired()) {
            if (it->second.id) glDeleteTextures(1, &it->second.id);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
