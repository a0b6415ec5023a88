// Why Bullet: a proven, Debian-packaged engine: ray casts, contacts, mesh shapes we need not write.
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/collider.h"
#include "engine/physics/collider_shape.h"
#include "engine/scene/engine.h"

namespace engine {

using physics_detail::Body;
using physics_detail::ColliderShape;

namespace {

// Separation (world units) at or below which two shapes count as touching for the first time.
// Once touching, a pair stays so until its shapes part by more than kReleaseDistance, so that
// a resting, rolling or jittering body does not flicker in and out of contact and repeat its
// enter event.
constexpr float kTouchDistance = 1e-3f;
constexpr float kReleaseDistance = 0.02f;  // Bullet's contact breaking threshold

btVector3 toBt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
glm::vec3 toGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion toBt(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
glm::quat toGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}
bool finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
glm::quat unitOrIdentity(const glm::quat& q) {
    float len = glm::length(q);
    return len > 1e-12f && std::isfinite(len) ? q / len : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

// Bullet reads a kinematic body's pose from its motion state at the start of every step and
// derives the body's velocity from the move, so that it pushes dynamic bodies correctly.
struct KinematicPose : btMotionState {
    btTransform pose = btTransform::getIdentity();
    void getWorldTransform(btTransform& out) const override { out = pose; }
    void setWorldTransform(const btTransform&) override {}
};

}  // namespace

namespace physics_detail {

// One collision object in the Bullet world: a static collider on its own, or the body of a
// Rigidbody with every enabled collider of its object as children of one compound shape.
struct Body {
    SceneObject* object = nullptr;
    uint64_t objectId = 0;
    Rigidbody* rigidbody = nullptr;         // null: a static collider, exactly one shape
    std::vector<ColliderShape*> shapes;     // members, in the order they joined; never owned
    std::vector<ColliderShape*> children;   // members with a shape, by compound child index
    std::unique_ptr<btCollisionObject> co;  // a btRigidBody when `rigidbody` is set
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<KinematicPose> kinematicPose;
    bool inWorld = false;
    bool dirty = true;  // rebuild before the next use
    bool placed = false;
    glm::vec3 placedPosition{0.0f};  // the object's world pose when we last placed or wrote it
    glm::quat placedRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 writtenVelocity{0.0f};
    float mass = 0.0f;  // the Rigidbody's settings the body was built with
    bool useGravity = true;
    bool kinematic = false;

    bool dynamic() const { return rigidbody && !kinematic; }
    btRigidBody* rigid() const { return static_cast<btRigidBody*>(co.get()); }
    // The collider of a contact or ray hit on this body; `index` is Bullet's compound child
    // index and means nothing for a static body.
    ColliderShape* shapeAt(int index) const {
        if (!rigidbody) return shapes.empty() ? nullptr : shapes[0];
        if (children.empty()) return nullptr;
        return index >= 0 && static_cast<size_t>(index) < children.size()
                   ? children[static_cast<size_t>(index)]
                   : children[0];
    }
};

}  // namespace physics_detail

namespace {

Body* bodyOf(const btCollisionObject* co) {
    return co ? static_cast<Body*>(co->getUserPointer()) : nullptr;
}

// Keeps the nearest hit that is not on the layer that ignores rays.
struct NearestHit : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    ColliderShape* shape = nullptr;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        Body* b = bodyOf(r.m_collisionObject);
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderShape* s = b ? b->shapeAt(index) : nullptr;
        if (!s || s->collider().layer == PhysicsWorld::kIgnoreRaycastLayer)
            return m_closestHitFraction;
        shape = s;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
};

// One contact point of a manifold, with the manifold's first body as side A.
struct PointRecord {
    uint64_t objectA = 0, objectB = 0, colliderA = 0, colliderB = 0;
    glm::vec3 onA{0.0f}, onB{0.0f};
    glm::vec3 normalOnB{0.0f};  // from B towards A
    float distance = 0.0f;
};

struct EnterEvent {
    uint64_t objectLow = 0, objectHigh = 0;
    std::vector<PointRecord> points;  // deepest first
};

using IdPair = std::pair<uint64_t, uint64_t>;
IdPair ordered(uint64_t a, uint64_t b) {
    return a < b ? IdPair{a, b} : IdPair{b, a};
}

}  // namespace

// Bullet's pools of contact manifolds and collision algorithms are made and linked through,
// page by page, when the world is made: 4096 of each by default, some 4 MB touched before the
// first frame. A toy's world has a few dozen bodies at most; past the pool Bullet allocates
// each one on its own, with the same results.
btDefaultCollisionConstructionInfo poolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

struct PhysicsWorld::Impl {
    explicit Impl(Engine& e) : engine(e) { world.setGravity(toBt(gravity)); }
    ~Impl() {
        // The world's destructor walks its objects: take ours out while they still live.
        for (auto& b : bodies)
            removeFromWorld(*b);
    }

    Engine& engine;
    btDefaultCollisionConfiguration config{poolSizes()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};

    std::vector<std::unique_ptr<ColliderShape>> shapes;  // owns; in the order colliders joined
    std::vector<std::unique_ptr<Body>> bodies;           // owns
    // Collider pairs touching after the last step (lower id first), with their object pair.
    std::map<IdPair, IdPair> touching;
    float accumulator = 0.0f;  // scaled seconds not yet stepped
    bool inStep = false;

    Body* rigidBodyOf(uint64_t objectId) const {
        for (auto& b : bodies)
            if (b->rigidbody && b->objectId == objectId) return b.get();
        return nullptr;
    }

    Body& makeStatic(ColliderShape& s) {
        auto b = std::make_unique<Body>();
        b->object = &s.object();
        b->objectId = s.objectId();
        b->shapes.push_back(&s);
        s.body = b.get();
        bodies.push_back(std::move(b));
        return *bodies.back();
    }

    void addToWorld(Body& b) {
        if (b.inWorld || !b.co) return;
        if (b.rigidbody) {
            world.addRigidBody(b.rigid());  // picks the static group for kinematic bodies
        } else {
            world.addCollisionObject(
                b.co.get(), btBroadphaseProxy::StaticFilter,
                btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        }
        b.inWorld = true;
    }

    void removeFromWorld(Body& b) {
        if (!b.inWorld) return;
        if (b.rigidbody)
            world.removeRigidBody(b.rigid());
        else
            world.removeCollisionObject(b.co.get());
        b.inWorld = false;
    }

    void destroyBody(Body& b) {
        removeFromWorld(b);
        std::erase_if(bodies, [&](const std::unique_ptr<Body>& p) { return p.get() == &b; });
    }

    // Takes a body's compound apart now, so that none of its children can be used (or point at
    // a freed shape) before the next sync rebuilds it.
    void dismantle(Body& b) {
        removeFromWorld(b);
        b.children.clear();
        b.compound = std::make_unique<btCompoundShape>(false);
        if (b.co) b.co->setCollisionShape(b.compound.get());
        b.dirty = true;
    }

    void forgetTouching(uint64_t colliderId) {
        std::erase_if(touching, [&](const auto& kv) {
            return kv.first.first == colliderId || kv.first.second == colliderId;
        });
    }

    // ---- sync: bring the Bullet world up to date with the scene

    void sync() {
        // Queued destructions leave now rather than at the end of the frame.
        std::vector<Collider*> leaving;
        for (auto& s : shapes)
            if (s->object().pendingDestroy() || engine.destroyQueued(s->collider()))
                leaving.push_back(&s->collider());
        for (Collider* c : leaving)
            removeCollider(*c);
        std::vector<Rigidbody*> stopping;
        for (auto& b : bodies)
            if (b->rigidbody &&
                (b->object->pendingDestroy() || engine.destroyQueued(*b->rigidbody)))
                stopping.push_back(b->rigidbody);
        for (Rigidbody* rb : stopping)
            removeRigidbody(*rb);

        for (auto& b : bodies)
            syncBody(*b);
    }

    void syncBody(Body& b) {
        Rigidbody* rb = b.rigidbody;
        bool hull = rb && !rb->isKinematic;
        bool rebuildNeeded = b.dirty;
        for (ColliderShape* s : b.shapes)
            if (s->refresh(hull)) rebuildNeeded = true;
        if (rb && (rb->mass != b.mass || rb->useGravity != b.useGravity ||
                   rb->isKinematic != b.kinematic))
            rebuildNeeded = true;
        if (rebuildNeeded) rebuild(b);
        place(b);
        if (b.dynamic() && b.co && rb->velocity != b.writtenVelocity) {
            b.rigid()->setLinearVelocity(toBt(rb->velocity));
            b.writtenVelocity = rb->velocity;
        }
    }

    void rebuild(Body& b) {
        removeFromWorld(b);
        b.dirty = false;
        b.placed = false;
        if (!b.rigidbody) {
            ColliderShape& s = *b.shapes[0];
            if (!s.shape()) {
                b.co.reset();  // nothing to hit until the shape has a size
                return;
            }
            if (!b.co) b.co = std::make_unique<btCollisionObject>();
            b.co->setCollisionShape(s.shape());
            b.co->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
            b.co->setUserPointer(&b);
            addToWorld(b);
            return;
        }

        Rigidbody& rb = *b.rigidbody;
        b.mass = rb.mass;
        b.useGravity = rb.useGravity;
        b.kinematic = rb.isKinematic;
        // The body's origin is the object's origin; Bullet takes it as the centre of mass.
        auto compound = std::make_unique<btCompoundShape>(false);
        b.children.clear();
        for (ColliderShape* s : b.shapes) {
            if (!s->shape()) continue;
            btTransform local(btQuaternion::getIdentity(), toBt(s->offset()));
            compound->addChildShape(local, s->shape());
            b.children.push_back(s);
        }
        float mass = b.kinematic ? 0.0f : std::max(std::isfinite(rb.mass) ? rb.mass : 1.0f, 1e-7f);
        btVector3 inertia(0, 0, 0);
        if (!b.kinematic) {
            if (compound->getNumChildShapes() > 0)
                compound->calculateLocalInertia(mass, inertia);
            else
                inertia = btVector3(mass, mass, mass) * 0.1f;  // a body with no shape still falls
        }
        btVector3 angular = b.co ? b.rigid()->getAngularVelocity() : btVector3(0, 0, 0);
        if (b.kinematic && !b.kinematicPose) b.kinematicPose = std::make_unique<KinematicPose>();
        btRigidBody::btRigidBodyConstructionInfo info(
            mass, b.kinematic ? b.kinematicPose.get() : nullptr, compound.get(), inertia);
        auto body = std::make_unique<btRigidBody>(info);
        if (b.kinematic)
            body->setCollisionFlags(body->getCollisionFlags() |
                                    btCollisionObject::CF_KINEMATIC_OBJECT);
        if (!b.useGravity) body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        // Few bodies at our sizes: keeping them awake costs little and spares us waking them
        // when a static collider moves under them.
        body->setActivationState(DISABLE_DEACTIVATION);
        body->setUserPointer(&b);
        b.co = std::move(body);
        b.compound = std::move(compound);
        addToWorld(b);
        btRigidBody* r = b.rigid();
        r->setGravity(b.useGravity ? toBt(gravity) : btVector3(0, 0, 0));
        if (!b.kinematic) {
            r->setLinearVelocity(toBt(rb.velocity));
            r->setAngularVelocity(angular);
        }
        b.writtenVelocity = rb.velocity;
    }

    // Moves the body to its object when the object moved since we last placed or wrote it.
    void place(Body& b) {
        const Transform& t = b.object->transform();
        glm::vec3 p = t.position();
        glm::quat q = t.rotation();
        bool first = !b.placed;
        if (!first && p == b.placedPosition && q == b.placedRotation) return;
        b.placedPosition = p;
        b.placedRotation = q;
        b.placed = true;
        if (!b.co) return;
        glm::quat u = unitOrIdentity(q);
        if (!finite(p)) p = glm::vec3(0.0f);
        btTransform pose;
        if (b.rigidbody)
            pose = btTransform(toBt(u), toBt(p));
        else
            pose = btTransform(toBt(u), toBt(p + u * b.shapes[0]->offset()));
        b.co->setWorldTransform(pose);
        if (b.rigidbody) {
            if (b.kinematic) b.kinematicPose->pose = pose;
            // A kinematic body keeps its previous pose for Bullet's velocity estimate, unless
            // this is its first placement; a dynamic body is teleported and keeps its velocity.
            if (!b.kinematic || first) b.rigid()->setInterpolationWorldTransform(pose);
        }
        if (b.inWorld) world.updateSingleAabb(b.co.get());
    }

    // After a step: moving bodies put their objects where the simulation left them.
    void writeBack() {
        for (auto& b : bodies) {
            if (!b->dynamic() || !b->co) continue;
            const btTransform& pose = b->co->getWorldTransform();
            Transform& t = b->object->transform();
            t.setPosition(toGlm(pose.getOrigin()));
            t.setRotation(toGlm(pose.getRotation()));
            // Read back, not the values written: under a parent they round differently.
            b->placedPosition = t.position();
            b->placedRotation = t.rotation();
            b->rigidbody->velocity = toGlm(b->rigid()->getLinearVelocity());
            b->writtenVelocity = b->rigidbody->velocity;
        }
    }

    // ---- contacts

    std::vector<EnterEvent> collectEnters() {
        std::map<IdPair, std::vector<PointRecord>> byColliders;
        int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            Body* a = bodyOf(m->getBody0());
            Body* b = bodyOf(m->getBody1());
            if (!a || !b) continue;
            for (int j = 0; j < m->getNumContacts(); ++j) {
                const btManifoldPoint& pt = m->getContactPoint(j);
                ColliderShape* sa = a->shapeAt(pt.m_index0);
                ColliderShape* sb = b->shapeAt(pt.m_index1);
                if (!sa || !sb || sa->objectId() == sb->objectId()) continue;
                PointRecord r;
                r.objectA = sa->objectId();
                r.objectB = sb->objectId();
                r.colliderA = sa->colliderId();
                r.colliderB = sb->colliderId();
                r.onA = toGlm(pt.getPositionWorldOnA());
                r.onB = toGlm(pt.getPositionWorldOnB());
                r.normalOnB = toGlm(pt.m_normalWorldOnB);
                r.distance = pt.getDistance();
                byColliders[ordered(r.colliderA, r.colliderB)].push_back(r);
            }
        }

        std::set<IdPair> objectsBefore;
        for (auto& [cols, objs] : touching)
            objectsBefore.insert(objs);
        std::map<IdPair, IdPair> now;
        for (auto& [cols, points] : byColliders) {
            float nearest = points[0].distance;
            for (auto& p : points)
                nearest = std::min(nearest, p.distance);
            if (nearest <= kTouchDistance)
                now[cols] = ordered(points[0].objectA, points[0].objectB);
        }

        // A pair that touched and is not touching now may have parted by a hair. Bullet's
        // contact points cannot tell: most of its tests drop them the moment shapes part. Ask
        // for the distance instead (rare: only pairs in that state).
        for (auto& [cols, objs] : touching)
            if (!now.contains(cols) && stillNear(cols)) now[cols] = objs;

        // Object pairs that touch now and did not before, in id order (deterministic).
        std::map<IdPair, EnterEvent> enters;
        for (auto& [cols, objs] : now) {
            if (objectsBefore.contains(objs)) continue;
            EnterEvent& e = enters[objs];
            e.objectLow = objs.first;
            e.objectHigh = objs.second;
            auto& pts = byColliders[cols];
            e.points.insert(e.points.end(), pts.begin(), pts.end());
        }
        touching = std::move(now);

        std::vector<EnterEvent> out;
        for (auto& [objs, e] : enters) {
            std::stable_sort(
                e.points.begin(), e.points.end(),
                [](const PointRecord& x, const PointRecord& y) { return x.distance < y.distance; });
            out.push_back(std::move(e));
        }
        return out;
    }

    ColliderShape* shapeById(uint64_t colliderId) const {
        for (auto& s : shapes)
            if (s->colliderId() == colliderId) return s.get();
        return nullptr;
    }

    bool stillNear(const IdPair& cols) {
        ColliderShape* a = shapeById(cols.first);
        ColliderShape* b = shapeById(cols.second);
        if (!a || !b || !a->body->inWorld || !b->body->inWorld) return false;
        struct Near : btCollisionWorld::ContactResultCallback {
            const ColliderShape* a;
            const ColliderShape* b;
            bool found = false;
            btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int,
                                     int i0, const btCollisionObjectWrapper* w1, int,
                                     int i1) override {
                const Body* b0 = bodyOf(w0->getCollisionObject());
                const Body* b1 = bodyOf(w1->getCollisionObject());
                if (!b0 || !b1) return 0;
                const ColliderShape* s0 = b0->shapeAt(i0);
                const ColliderShape* s1 = b1->shapeAt(i1);
                // Only points within the query's threshold (kReleaseDistance) are reported.
                if ((s0 == a && s1 == b) || (s0 == b && s1 == a)) found = true;
                return 0;
            }
        } query;
        query.a = a;
        query.b = b;
        query.m_closestDistanceThreshold = kReleaseDistance;
        world.contactPairTest(a->body->co.get(), b->body->co.get(), query);
        return query.found;
    }

    void deliver(const EnterEvent& e) {
        deliverTo(e.objectLow, e.objectHigh, e.points);
        deliverTo(e.objectHigh, e.objectLow, e.points);
    }

    void deliverTo(uint64_t self, uint64_t other, const std::vector<PointRecord>& points) {
        SceneObject* me = engine.objectById(self);
        if (!me || !me->activeInHierarchy() || points.empty()) return;
        Collision c;
        c.contacts.reserve(points.size());
        for (const PointRecord& p : points) {
            ContactPoint cp;
            // Bullet gives a point on each surface, a penetration depth apart: each side is told
            // the one on its own surface (where it was touched).
            bool mineIsA = p.objectA == self;
            cp.point = mineIsA ? p.onA : p.onB;
            cp.normal = mineIsA ? p.normalOnB : -p.normalOnB;
            cp.separation = p.distance;
            c.contacts.push_back(cp);
        }
        uint64_t otherCollider =
            points[0].objectA == self ? points[0].colliderB : points[0].colliderA;
        std::vector<uint64_t> ids;
        for (auto& comp : me->components())
            ids.push_back(comp->id());
        for (uint64_t id : ids) {
            // Looked up by id each time: an earlier handler may have destroyed this component,
            // this object or the other one (at once, when stepped outside a frame).
            Component* comp = engine.componentById(id);
            if (!comp || comp->destroyed()) continue;
            c.gameObject = engine.objectById(other);
            c.collider = dynamic_cast<Collider*>(engine.componentById(otherCollider));
            comp->OnCollisionEnter(c);
        }
    }

    // ---- membership

    void addCollider(Collider& c) {
        if (c.body) return;
        auto s = std::make_unique<ColliderShape>(c);
        c.body = s.get();
        if (Body* rb = rigidBodyOf(s->objectId())) {
            rb->shapes.push_back(s.get());
            s->body = rb;
            dismantle(*rb);
        } else {
            makeStatic(*s);
        }
        shapes.push_back(std::move(s));
    }

    void removeCollider(Collider& c) {
        auto* s = static_cast<ColliderShape*>(c.body);
        if (!s) return;
        c.body = nullptr;
        Body& b = *s->body;
        if (b.rigidbody) {
            std::erase(b.shapes, s);
            dismantle(b);
        } else {
            destroyBody(b);
        }
        forgetTouching(s->colliderId());
        std::erase_if(shapes,
                      [&](const std::unique_ptr<ColliderShape>& p) { return p.get() == s; });
    }

    void addRigidbody(Rigidbody& rb) {
        uint64_t id = rb.object().id();
        if (rigidBodyOf(id)) return;  // the first enabled Rigidbody of an object drives it
        auto body = std::make_unique<Body>();
        body->object = &rb.object();
        body->objectId = id;
        body->rigidbody = &rb;
        body->compound = std::make_unique<btCompoundShape>(false);
        Body& b = *body;
        bodies.push_back(std::move(body));
        for (auto& s : shapes) {
            if (s->objectId() != id || s->body == &b) continue;
            destroyBody(*s->body);
            b.shapes.push_back(s.get());
            s->body = &b;
        }
    }

    void removeRigidbody(Rigidbody& rb) {
        auto it = std::find_if(bodies.begin(), bodies.end(),
                               [&](const std::unique_ptr<Body>& b) { return b->rigidbody == &rb; });
        if (it == bodies.end()) return;
        std::vector<ColliderShape*> members = (*it)->shapes;
        destroyBody(**it);
        // Its colliders stay where the simulation left them, as static colliders.
        for (ColliderShape* s : members)
            makeStatic(*s);
    }
};

PhysicsWorld::PhysicsWorld(Engine& e) : engine_(e), impl_(std::make_unique<Impl>(e)) {}
PhysicsWorld::~PhysicsWorld() = default;

glm::vec3 PhysicsWorld::gravity() const {
    return impl_->gravity;
}

void PhysicsWorld::setGravity(const glm::vec3& g) {
    impl_->gravity = g;
    impl_->world.setGravity(toBt(g));
    for (auto& b : impl_->bodies)
        if (b->rigidbody && b->co)
            b->rigid()->setGravity(b->useGravity ? toBt(g) : btVector3(0, 0, 0));
}

void PhysicsWorld::addCollider(Collider& c) {
    impl_->addCollider(c);
}
void PhysicsWorld::removeCollider(Collider& c) {
    impl_->removeCollider(c);
}
void PhysicsWorld::addRigidbody(Rigidbody& rb) {
    impl_->addRigidbody(rb);
}
void PhysicsWorld::removeRigidbody(Rigidbody& rb) {
    impl_->removeRigidbody(rb);
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Ray& ray, float maxDistance) {
    Impl& m = *impl_;
    float len = glm::length(ray.direction);
    if (!finite(ray.origin) || !finite(ray.direction) || !(len > 0.0f) || !(maxDistance > 0.0f))
        return std::nullopt;
    glm::vec3 dir = ray.direction / len;
    m.sync();
    if (m.world.getNumCollisionObjects() == 0) return std::nullopt;
    // Bullet casts segments: an unlimited ray is cut where it leaves the bounds of everything
    // in the world, which keeps the hit fraction precise.
    btVector3 lo, hi;
    m.broadphase.getBroadphaseAabb(lo, hi);
    glm::vec3 centre = toGlm(lo + hi) * 0.5f;
    float reach = glm::length(ray.origin - centre) + glm::length(toGlm(hi - lo)) * 0.5f + 1.0f;
    float length = std::min(maxDistance, reach);
    btVector3 from = toBt(ray.origin);
    btVector3 to = toBt(ray.origin + dir * length);
    NearestHit cb(from, to);
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    m.world.rayTest(from, to, cb);
    if (!cb.hasHit() || !cb.shape) return std::nullopt;
    RaycastHit hit;
    hit.collider = &cb.shape->collider();
    hit.gameObject = &cb.shape->object();
    hit.distance = cb.m_closestHitFraction * length;
    hit.point = ray.origin + dir * hit.distance;
    hit.normal = glm::normalize(toGlm(cb.m_hitNormalWorld));
    return hit;
}

void PhysicsWorld::step(float seconds) {
    Impl& m = *impl_;
    if (m.inStep || !std::isfinite(seconds) || seconds <= 0.0f) return;
    struct InStep {
        bool& flag;
        explicit InStep(bool& f) : flag(f) { flag = true; }
        ~InStep() { flag = false; }
    } guard(m.inStep);
    m.accumulator += seconds;
    int steps = 0;
    // A hair of slack, so that a frame of exactly one step is not lost to rounding.
    while (m.accumulator >= kFixedStep - 1e-6f) {
        if (steps == kMaxStepsPerCall) {
            m.accumulator = 0.0f;
            break;
        }
        ++steps;
        m.accumulator = std::max(0.0f, m.accumulator - kFixedStep);
        m.sync();
        m.world.stepSimulation(kFixedStep, 0, kFixedStep);  // exactly one step
        m.writeBack();
        for (const EnterEvent& e : m.collectEnters())
            m.deliver(e);
    }
}

}  // namespace engine
