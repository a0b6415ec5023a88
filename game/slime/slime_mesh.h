#pragma once
#include "engine/mesh/mesh.h"

namespace game {

// A rounded blob facing local -z: an ellipsoid `radius` wide and high and `depth` from its
// centre to its front (local -z, toward the camera), its lower half a little flattened, like a
// slime sitting on a surface. Rings run from the top pole (+y) to the bottom one; the uv seam
// is at the back (+z), out of sight. Normals point outward; tangents follow u.
struct SlimeMeshShape {
    float radius = 2.9f;
    float depth = 1.8f;
    float bottomFlattening = 0.9f;  // scale of y below the centre
    int segments = 160;             // around the y axis
    int rings = 120;                // pole to pole
};

// 2 * segments + (rings - 1) * (segments + 1) vertices, every one on a triangle. Bad sizes
// (fewer than 3 segments or 2 rings, or a size that does not fit the 32-bit index) give an
// empty mesh.
engine::MeshRef makeSlimeMesh(const SlimeMeshShape& shape = {});

// The shape with about `vertices` vertices (segments twice the rings); at least 12.
SlimeMeshShape slimeShapeWithVertices(int vertices);

}  // namespace game
