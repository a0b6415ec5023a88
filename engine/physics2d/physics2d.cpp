#include "engine/physics2d/physics2d.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/physics2d/collider2d.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/widgets.h"

namespace engine {

void Physics2D::add(Collider2D& c) {
    if (std::find(colliders_.begin(), colliders_.end(), &c) == colliders_.end())
        colliders_.push_back(&c);
}

void Physics2D::remove(Collider2D& c) {
    // Order is kept: it breaks ties between overlapping colliders.
    auto it = std::find(colliders_.begin(), colliders_.end(), &c);
    // A collider not in the list is ignored, so OnDestroy may call this after OnDisable already
    // has.
    if (it != colliders_.end()) colliders_.erase(it);
}

static int sortingOrderOf(const Collider2D& c) {
    const SpriteRenderer* r = c.object().GetComponent<SpriteRenderer>();
    return r ? r->sortingOrder : 0;
}

PointerHit2D Physics2D::topmost(const Ray& ray) const {
    PointerHit2D best;
    int bestOrder = 0;
    // A ray parallel to the planes meets none of them.
    if (std::fabs(ray.direction.z) < 1e-6f) return best;
    for (Collider2D* c : colliders_) {
        glm::mat4 m = c->transform().localToWorldMatrix();
        float t = (m[3].z - ray.origin.z) / ray.direction.z;
        if (!(t >= 0.0f)) continue;  // behind the origin (or not finite)
        glm::vec3 p = ray.GetPoint(t);
        if (!c->overlapsLocal(m, p)) continue;
        // Sorting order is looked up only for hits: most colliders are misses.
        int order = sortingOrderOf(*c);
        // bestOrder means nothing until there is a hit, so a first hit of order -1 still wins.
        // Then <= gives exact ties to the later collider: two of order 0 at t = 5 yield the
        // second.
        bool better =
            !best.collider || order > bestOrder || (order == bestOrder && t <= best.distance);
        if (better) {
            best = {c, p, t};
            bestOrder = order;
        }
    }
    return best;
}

void Physics2D::snapshot() {
    snapshot_.clear();
    // The colliders share their ancestors (a sheet's bubbles): each ancestor's own matrix is
    // worked out once a snapshot, and the products are formed as localToWorldMatrix forms
    // them, so that every placement is the same to the bit.
    ancestors_.clear();
    size_t lastFound = 0;
    auto ownMatrixOf = [&](const Transform* t) -> glm::mat4 {
        if (lastFound < ancestors_.size() && ancestors_[lastFound].first == t)
            return ancestors_[lastFound].second;
        for (size_t i = 0; i < ancestors_.size(); ++i)
            if (ancestors_[i].first == t) {
                lastFound = i;
                return ancestors_[i].second;
            }
        lastFound = ancestors_.size();
        ancestors_.emplace_back(t, t->localMatrix());
        return ancestors_.back().second;
    };
    for (Collider2D* c : colliders_) {
        glm::mat4 m = c->transform().localMatrix();
        for (const Transform* p = c->transform().parent(); p; p = p->parent())
            m = ownMatrixOf(p) * m;
        glm::vec3 centre(m * glm::vec4(c->offset, 0.0f, 1.0f));
        float scale = std::max(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])));
        float bound = c->localBoundingRadius() * scale * 1.001f + 1e-5f;
        snapshot_.push_back({c, m, glm::vec2(centre), bound * bound, sortingOrderOf(*c)});
    }
}

PointerHit2D Physics2D::topmostInSnapshot(const Ray& ray) const {
    PointerHit2D best;
    int bestOrder = 0;
    if (std::fabs(ray.direction.z) < 1e-6f) return best;
    for (const Placed& e : snapshot_) {
        const glm::mat4& m = e.localToWorld;
        float t = (m[3].z - ray.origin.z) / ray.direction.z;
        if (!(t >= 0.0f)) continue;
        glm::vec3 p = ray.GetPoint(t);
        // The bounding circle first: most colliders are far from the point.
        glm::vec2 d = glm::vec2(p) - e.centre;
        if (!(glm::dot(d, d) <= e.bound2) || !e.collider->overlapsLocal(m, p)) continue;
        bool better =
            !best.collider || e.order > bestOrder || (e.order == bestOrder && t <= best.distance);
        // Tested before best changes, so a collider disabled since the snapshot cannot hide an
        // enabled one beneath it.
        if (!better || !e.collider->isActiveAndEnabled()) continue;
        best = {e.collider, p, t};
        bestOrder = e.order;
    }
    return best;
}

}  // namespace engine
