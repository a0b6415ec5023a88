/*
 * Derives bounds, normals and tangents from the mesh's vertices, indices and uvs. Run the normals
 * pass before the tangents pass, which reads its result. Indices are used unchecked, so each must
 * be below the vertex count.
 */
#include "engine/mesh/mesh.h"

#include <cmath>
#include <glm/geometric.hpp>

namespace engine {

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds = {};
        return;
    }
    glm::vec3 lo = vertices[0], hi = vertices[0];
    for (const auto& v : vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    // Corners at x -1 and 3 give centre 1 and extent 2.
    bounds.center = (lo + hi) * 0.5f;
    bounds.extents = (hi - lo) * 0.5f;
    markVerticesChanged();
}

void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), glm::vec3(0.0f));
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        // The cross product's length is twice the triangle's area, so summing it unnormalised
        // gives larger triangles more weight.
        glm::vec3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (auto& n : normals) {
        float len = glm::length(n);
        // A vertex that no triangle uses keeps a zero normal instead of dividing by zero.
        n = len > 0.0f ? n / len : glm::vec3(0.0f);
    }
    markVerticesChanged();
}

void Mesh::RecalculateTangents() {
    size_t n = vertices.size();
    std::vector<glm::vec3> tan(n, glm::vec3(0.0f)), bit(n, glm::vec3(0.0f));
    // Without one uv per vertex the sums stay zero and every tangent keeps the default set below.
    if (uv.size() == n) {
        for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
            uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
            glm::vec3 e1 = vertices[b] - vertices[a], e2 = vertices[c] - vertices[a];
            glm::vec2 d1 = uv[b] - uv[a], d2 = uv[c] - uv[a];
            float det = d1.x * d2.y - d2.x * d1.y;
            // A triangle with no area in uv space has no tangent direction and adds nothing.
            if (std::fabs(det) < 1e-20f) continue;
            float r = 1.0f / det;
            // With uv edges (1,0) and (0,1), det is 1, sdir is e1 and tdir is e2.
            glm::vec3 sdir = (e1 * d2.y - e2 * d1.y) * r;
            glm::vec3 tdir = (e2 * d1.x - e1 * d2.x) * r;
            tan[a] += sdir, tan[b] += sdir, tan[c] += sdir;
            bit[a] += tdir, bit[b] += tdir, bit[c] += tdir;
        }
    }
    tangents.assign(n, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    for (size_t i = 0; i < n; ++i) {
        glm::vec3 nn = i < normals.size() ? normals[i] : glm::vec3(0.0f, 0.0f, 1.0f);
        glm::vec3 t = tan[i] - nn * glm::dot(nn, tan[i]);  // Gram-Schmidt
        float len = glm::length(t);
        if (len > 1e-12f) {
            t /= len;
            // Mirrored uvs, such as edges (1,0) and (0,-1), turn tdir to -e2 and give w = -1.
            float w = glm::dot(glm::cross(nn, t), bit[i]) < 0.0f ? -1.0f : 1.0f;
            tangents[i] = glm::vec4(t, w);
        }
    }
    markVerticesChanged();
}

}  // namespace engine
