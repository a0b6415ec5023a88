#include "game/slime/slime_mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace game {

engine::MeshRef makeSlimeMesh(const SlimeMeshShape& shape) {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = "SlimeBlob";
    const int seg = shape.segments, rings = shape.rings;
    if (seg < 3 || rings < 2 || static_cast<long long>(seg + 1) * (rings + 1) > (1ll << 31))
        return mesh;
    // Rows of seg + 1 vertices (the seam column twice, for the uvs); each pole is a row of seg
    // vertices, one per fan triangle, with u at the middle of its segment.
    const auto cols = static_cast<uint32_t>(seg + 1);
    const size_t count = 2 * static_cast<size_t>(seg) + static_cast<size_t>(rings - 1) * cols;
    mesh->vertices.reserve(count);
    mesh->uv.reserve(count);
    const float pi = std::numbers::pi_v<float>;
    for (int i = 0; i <= rings; ++i) {
        const bool pole = i == 0 || i == rings;
        float theta = pi * static_cast<float>(i) / static_cast<float>(rings);  // 0 at the top
        float y = pole ? (i == 0 ? 1.0f : -1.0f) : std::cos(theta);
        float ring = pole ? 0.0f : std::sin(theta);
        float yScale = y < 0.0f ? shape.bottomFlattening : 1.0f;
        for (int j = 0; j < (pole ? seg : seg + 1); ++j) {
            float u = (static_cast<float>(j) + (pole ? 0.5f : 0.0f)) / static_cast<float>(seg);
            // phi 0 at the back (+z), so the seam column is where nobody looks.
            float phi = 2.0f * pi * u;
            float x = ring * std::sin(phi), z = ring * std::cos(phi);
            if (j == seg) x = 0.0f, z = ring;  // the seam closes exactly
            mesh->vertices.emplace_back(shape.radius * x, shape.radius * y * yScale,
                                        shape.depth * z);
            mesh->uv.emplace_back(u, 1.0f - static_cast<float>(i) / static_cast<float>(rings));
        }
    }
    // Winding so that cross(b - a, c - a) points outward.
    auto at = [seg, cols](int i, int j) {
        if (i == 0) return static_cast<uint32_t>(j);
        return static_cast<uint32_t>(seg) + static_cast<uint32_t>(i - 1) * cols +
               static_cast<uint32_t>(j);
    };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < seg; ++j) {
            uint32_t a = at(i, j), b = at(i, j + 1), c = at(i + 1, j), d = at(i + 1, j + 1);
            if (i == 0)
                mesh->triangles.insert(mesh->triangles.end(), {at(0, j), c, d});
            else if (i == rings - 1)
                mesh->triangles.insert(mesh->triangles.end(), {a, at(rings, j), b});
            else
                mesh->triangles.insert(mesh->triangles.end(), {a, c, b, b, c, d});
        }
    mesh->RecalculateBounds();
    mesh->RecalculateNormals();
    mesh->RecalculateTangents();
    return mesh;
}

SlimeMeshShape slimeShapeWithVertices(int vertices) {
    SlimeMeshShape s;
    // (r + 1)(2r + 1) ~ vertices
    int r = static_cast<int>(std::lround(std::sqrt(std::max(vertices, 12) / 2.0)));
    s.rings = std::max(r, 2);
    s.segments = 2 * s.rings;
    return s;
}

}  // namespace game
