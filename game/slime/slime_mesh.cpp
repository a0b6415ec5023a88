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
    const auto cols = static_cast<uint32_t>(seg + 1);
    mesh->vertices.reserve(static_cast<size_t>(cols) * static_cast<size_t>(rings + 1));
    mesh->uv.reserve(mesh->vertices.capacity());
    const float pi = std::numbers::pi_v<float>;
    for (int i = 0; i <= rings; ++i) {
        float theta = pi * static_cast<float>(i) / static_cast<float>(rings);  // 0 at the top
        float y = std::cos(theta), ring = std::sin(theta);
        if (i == 0) y = 1.0f, ring = 0.0f;
        if (i == rings) y = -1.0f, ring = 0.0f;
        float yScale = y < 0.0f ? shape.bottomFlattening : 1.0f;
        for (int j = 0; j <= seg; ++j) {
            // phi 0 at the back (+z), so the seam column is where nobody looks.
            float phi = 2.0f * pi * static_cast<float>(j) / static_cast<float>(seg);
            float x = ring * std::sin(phi), z = ring * std::cos(phi);
            if (j == seg) x = 0.0f, z = ring;  // seam closes exactly
            mesh->vertices.emplace_back(shape.radius * x, shape.radius * y * yScale,
                                        shape.depth * z);
            mesh->uv.emplace_back(static_cast<float>(j) / static_cast<float>(seg),
                                  1.0f - static_cast<float>(i) / static_cast<float>(rings));
        }
    }
    // Winding so that cross(b - a, c - a) points outward. The pole rows are fans: the quad
    // there has two corners on the pole, so only its non-degenerate half is kept.
    auto at = [cols](int i, int j) { return static_cast<uint32_t>(i) * cols + static_cast<uint32_t>(j); };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < seg; ++j) {
            uint32_t a = at(i, j), b = at(i, j + 1), c = at(i + 1, j), d = at(i + 1, j + 1);
            if (i != 0) mesh->triangles.insert(mesh->triangles.end(), {a, c, b});
            if (i != rings - 1) mesh->triangles.insert(mesh->triangles.end(), {b, c, d});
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
