/*
 * Turns a collider's settings into the Bullet shape that stands for it, and does so again only
 * when those settings change. refresh() takes a snapshot through read(), compares it with the one
 * last built from, and hands a changed one to build(), which sends meshes on to buildMesh(). A
 * mesh becomes either a convex hull with the scale baked in or a triangle tree under a scaling
 * wrapper. The tree and its source mesh are kept between builds, so that a change of scale alone
 * doesn't rebuild the tree.
 */
#include "engine/physics/collider_shape.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <btBulletCollisionCommon.h>

#include "engine/mesh/mesh.h"
#include "engine/physics/collider.h"
#include "engine/scene/engine.h"

namespace engine::physics_detail {

namespace {

// Bitwise, so that a NaN setting compares equal to itself and is reported once, not rebuilt
// (and logged) on every sync.
bool same(float a, float b) {
    // 0.0 and -0.0 count as different here, which costs at most a needless rebuild.
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}
bool same(const glm::vec3& a, const glm::vec3& b) {
    return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
}
bool finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

// The mesh is compared by address, so edits inside the same mesh go unnoticed.
bool ColliderShape::Settings::same(const Settings& o) const {
    return physics_detail::same(dims, o.dims) && physics_detail::same(center, o.center) &&
           physics_detail::same(scale, o.scale) && mesh == o.mesh && hull == o.hull;
}

// The kind is settled once here; the static_casts in read() and build() rely on it.
ColliderShape::ColliderShape(Collider& collider)
    : collider_(&collider),
      object_(&collider.object()),
      colliderId_(collider.id()),
      objectId_(collider.object().id()),
      kind_(dynamic_cast<SphereCollider*>(&collider) ? Kind::Sphere
            : dynamic_cast<BoxCollider*>(&collider)  ? Kind::Box
            : dynamic_cast<MeshCollider*>(&collider) ? Kind::Mesh
                                                     : Kind::Unknown) {}

ColliderShape::~ColliderShape() = default;

ColliderShape::Settings ColliderShape::read(bool hull) const {
    Settings s;
    s.center = collider_->center;
    s.scale = object_->transform().lossyScale();
    switch (kind_) {
        case Kind::Sphere:
            s.dims.x = static_cast<SphereCollider*>(collider_)->radius;
            break;
        case Kind::Box:
            s.dims = static_cast<BoxCollider*>(collider_)->size;
            break;
        case Kind::Mesh:
            s.mesh = static_cast<MeshCollider*>(collider_)->sharedMesh.get();
            // Set for meshes only: a body switching between hull and triangles leaves spheres and
            // boxes as built.
            s.hull = hull;
            break;
        case Kind::Unknown:
            break;
    }
    return s;
}

// True means the shape was replaced, possibly by none. A failed build is remembered like a good
// one, so the same bad settings are not tried and logged again.
bool ColliderShape::refresh(bool hull) {
    Settings s = read(hull);
    if (built_ && s.same(settings_)) return false;
    build(s);
    settings_ = s;
    built_ = true;
    return true;
}

void ColliderShape::complain(const std::string& what) const {
    collider_->engine().log(std::string(collider_->typeName()) + " on \"" + object_->path() +
                            "\": " + what + "; it takes no shape");
}

void ColliderShape::build(const Settings& s) {
    // Goes first because a mesh wrapper points into the tree, which the steps below may free.
    // Every early exit then leaves no shape.
    shape_.reset();
    // The scale keeps its sign here, unlike in the sizes: centre x 1 under scale x -2 lands at -2.
    offset_ = s.center * s.scale;
    if (!finite(s.dims) || !finite(s.center) || !finite(s.scale)) {
        complain("its size, centre or scale is not a finite number");
        return;
    }
    glm::vec3 absScale = glm::abs(s.scale);
    switch (kind_) {
        case Kind::Unknown:
            complain("its shape is not one the physics world knows");
            break;
        case Kind::Sphere: {
            // Radius -0.5 under scale (1, -3, 2) gives 0.5 * 3 = 1.5. A zero radius gives no
            // shape, without a log line.
            float r = std::abs(s.dims.x) * std::max({absScale.x, absScale.y, absScale.z});
            if (r > 0.0f) shape_ = std::make_unique<btSphereShape>(r);
            break;
        }
        case Kind::Box: {
            // Size (2, 1, 4) under scale (1, -2, 0.5) gives half extents (1, 1, 1). A box flat on
            // one or two axes is still built; only all zeros give none.
            glm::vec3 half = glm::abs(s.dims) * absScale * 0.5f;
            // Bullet keeps the box exact: it shrinks the core by the collision margin and
            // lowers the margin for thin boxes.
            if (half.x > 0.0f || half.y > 0.0f || half.z > 0.0f)
                shape_ = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
            break;
        }
        case Kind::Mesh: {
            const auto& ref = static_cast<MeshCollider*>(collider_)->sharedMesh;
            if (!ref) {
                meshSource_.reset();
                meshTree_.reset();
                break;
            }
            if (!buildMesh(*ref, s.scale, s.hull)) break;
            if (s.hull) {
                meshTree_.reset();
                meshSource_.reset();
            } else {
                // Holding the mesh keeps its address from being reused, so the address test in
                // buildMesh() can't take a new mesh for this one.
                meshSource_ = ref;
            }
            break;
        }
    }
}

// Returns false when no shape could be made; broken data is logged, while an empty mesh is passed
// over quietly.
bool ColliderShape::buildMesh(const Mesh& mesh, const glm::vec3& scale, bool hull) {
    const auto& v = mesh.vertices;
    const auto& t = mesh.triangles;
    for (const auto& p : v)
        if (!finite(p)) {
            complain("mesh \"" + mesh.name + "\" has a vertex that is not a finite number");
            return false;
        }
    if (hull) {
        if (v.empty()) return false;
        auto h = std::make_unique<btConvexHullShape>();
        for (const auto& p : v)
            h->addPoint(btVector3(p.x * scale.x, p.y * scale.y, p.z * scale.z), false);
        // The points were added with the bounds update off, so the bounds are computed once here.
        h->recalcLocalAabb();
        h->optimizeConvexHull();
        shape_ = std::move(h);
        return true;
    }
    // Same mesh as before and only the scale changed: keep the tree, rescale the wrapper.
    if (meshTree_ && meshSource_.get() == &mesh) {
        shape_ = std::make_unique<btScaledBvhTriangleMeshShape>(
            meshTree_->tree.get(), btVector3(scale.x, scale.y, scale.z));
        return true;
    }
    // With no tree the reuse test above fails, so a build that stops below can't leave the old
    // tree to be picked up later.
    meshTree_.reset();
    if (t.size() % 3 != 0) {
        complain("mesh \"" + mesh.name + "\" has " + std::to_string(t.size()) +
                 " triangle indices, not a multiple of three");
        return false;
    }
    // Bullet reads vertices by these indices unchecked, so each must lie within the array.
    for (uint32_t i : t)
        if (i >= v.size()) {
            complain("mesh \"" + mesh.name + "\" has triangle index " + std::to_string(i) +
                     " for " + std::to_string(v.size()) + " vertices");
            return false;
        }
    if (t.empty()) return false;
    // The tree the scene had built ahead for this mesh, or one made now. Either way over our
    // own copy of the arrays: the mesh may change or go away while the tree points into them.
    meshTree_ = takePreparedMeshTree(mesh);
    if (!meshTree_) {
        std::vector<float> vertices(v.size() * 3);
        for (size_t i = 0; i < v.size(); ++i) {
            vertices[3 * i] = v[i].x;
            vertices[3 * i + 1] = v[i].y;
            vertices[3 * i + 2] = v[i].z;
        }
        meshTree_ = buildMeshTree(std::move(vertices), std::vector<int>(t.begin(), t.end()));
    }
    // The tree holds unscaled vertices and the wrapper applies the scale. The wrapper doesn't own
    // the tree, so meshTree_ must outlive it.
    shape_ = std::make_unique<btScaledBvhTriangleMeshShape>(meshTree_->tree.get(),
                                                            btVector3(scale.x, scale.y, scale.z));
    return true;
}

}  // namespace engine::physics_detail
