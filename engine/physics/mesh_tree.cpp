/*
 * Turns a mesh into a Bullet triangle tree, ahead of time if asked. prepareMeshTree checks and
 * copies the mesh on the calling thread, hands the copies to buildMeshTree through std::async and
 * files the future under the mesh's address, in a map guarded by one mutex. takePreparedMeshTree
 * removes that entry and waits for its result.
 */
#include "engine/physics/mesh_tree.h"

#include <cmath>
#include <future>
#include <mutex>
#include <unordered_map>

#include <btBulletCollisionCommon.h>

#include "engine/mesh/mesh.h"

namespace engine {
namespace physics_detail {

MeshTree::MeshTree() = default;
// Defined here because the unique_ptr members need the complete Bullet types to delete them.
MeshTree::~MeshTree() = default;

std::shared_ptr<MeshTree> buildMeshTree(std::vector<float> vertices, std::vector<int> indices) {
    auto t = std::make_shared<MeshTree>();
    t->vertices = std::move(vertices);
    t->indices = std::move(indices);
    // Bullet keeps raw pointers into both vectors, so they must be in their final place by now and
    // must not be resized afterwards.
    t->arrays = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(t->indices.size() / 3), t->indices.data(),
        static_cast<int>(3 * sizeof(int)), static_cast<int>(t->vertices.size() / 3),
        t->vertices.data(), static_cast<int>(3 * sizeof(float)));
    t->tree = std::make_unique<btBvhTriangleMeshShape>(t->arrays.get(), true, true);
    return t;
}

namespace {

struct Pending {
    // Weak, so that a tree nobody takes does not keep its mesh alive.
    std::weak_ptr<const Mesh> mesh;
    uint64_t version;
    std::shared_future<std::shared_ptr<MeshTree>> tree;
};

std::mutex& pendingMutex() {
    static std::mutex m;
    return m;
}
std::unordered_map<const Mesh*, Pending>& pending() {
    static std::unordered_map<const Mesh*, Pending> p;
    return p;
}

}  // namespace

std::shared_ptr<MeshTree> takePreparedMeshTree(const Mesh& mesh) {
    Pending p;
    {
        std::lock_guard<std::mutex> lock(pendingMutex());
        auto it = pending().find(&mesh);
        if (it == pending().end()) return nullptr;
        p = std::move(it->second);
        pending().erase(it);
    }
    // The same mesh (not a new one at a freed one's address), unchanged since.
    if (p.mesh.lock().get() != &mesh || p.version != mesh.version) return nullptr;
    // Waits with the mutex released, so other meshes can be prepared or taken meanwhile.
    return p.tree.get();
}

}  // namespace physics_detail

void prepareMeshTree(const std::shared_ptr<const Mesh>& mesh) {
    if (!mesh) return;
    const auto& v = mesh->vertices;
    const auto& t = mesh->triangles;
    if (t.empty() || t.size() % 3 != 0) return;
    for (uint32_t i : t)
        if (i >= v.size()) return;
    std::vector<float> vertices(v.size() * 3);
    for (size_t i = 0; i < v.size(); ++i) {
        if (!std::isfinite(v[i].x) || !std::isfinite(v[i].y) || !std::isfinite(v[i].z)) return;
        vertices[3 * i] = v[i].x;
        vertices[3 * i + 1] = v[i].y;
        vertices[3 * i + 2] = v[i].z;
    }
    std::vector<int> indices(t.begin(), t.end());
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // The browser build has no threads: the tree is built at its first use instead.
    constexpr auto kLaunch = std::launch::deferred;
#else
    constexpr auto kLaunch = std::launch::async;
#endif
    auto tree =
        std::async(kLaunch, physics_detail::buildMeshTree, std::move(vertices), std::move(indices))
            .share();
    std::lock_guard<std::mutex> lock(physics_detail::pendingMutex());
    // Preparing a mesh again replaces its earlier entry; dropping the last future of an async task
    // waits for that task.
    physics_detail::pending()[mesh.get()] = {mesh, mesh->version, std::move(tree)};
}

}  // namespace engine
