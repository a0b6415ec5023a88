// Placeholder until the Bullet-backed world lands.
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/engine.h"

namespace engine {
// Empty, but it must be a complete type before the constructor and destructor below can create and
// delete it.
struct PhysicsWorld::Impl {};
PhysicsWorld::PhysicsWorld(Engine& e) : engine_(e), impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;
// Each ray misses, whatever its direction or length.
std::optional<RaycastHit> PhysicsWorld::Raycast(const Ray&, float) {
    return std::nullopt;
}
void PhysicsWorld::step(float) {}
void PhysicsWorld::addCollider(Collider&) {}
void PhysicsWorld::removeCollider(Collider&) {}
void Collider::OnEnable() {
    engine().physics().addCollider(*this);
}
void Collider::OnDisable() {
    engine().physics().removeCollider(*this);
}
// Repeats the call in OnDisable, so a collider that gets both is removed twice.
void Collider::OnDestroy() {
    engine().physics().removeCollider(*this);
}
}  // namespace engine
