#include "engine/physics/collider.h"

#include "engine/physics/physics_world.h"
#include "engine/scene/engine.h"

namespace engine {

// Both hooks are safe to repeat: the world ignores a collider or body it already has or lacks.
void Collider::OnEnable() {
    engine().physics().addCollider(*this);
}
void Collider::OnDisable() {
    engine().physics().removeCollider(*this);
}
void Collider::OnDestroy() {
    engine().physics().removeCollider(*this);
}

void Rigidbody::OnEnable() {
    engine().physics().addRigidbody(*this);
}
void Rigidbody::OnDisable() {
    engine().physics().removeRigidbody(*this);
}
void Rigidbody::OnDestroy() {
    engine().physics().removeRigidbody(*this);
}

}  // namespace engine
