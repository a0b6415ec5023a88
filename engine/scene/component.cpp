/*
 * Forwards a component's calls to its object and that object's engine, which holds the delayed
 * calls and routines, so forwarding needs an attached component.
 */
#include "engine/scene/component.h"

#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"

namespace engine {

Transform& Component::transform() const {
    return object_->transform();
}
Engine& Component::engine() const {
    return object_->engine();
}

const MethodTable& Component::methods() const {
    static const MethodTable empty;
    return empty;
}

const ReferenceTable& Component::references() const {
    static const ReferenceTable none;
    return none;
}

// The flag changes before the engine is told, so OnEnable and OnDisable see the new value;
// unattached, only the flag changes.
void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (object_) engine().componentEnabledChanged(*this, enabled);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && object_ && object_->activeInHierarchy();
}

void Component::Invoke(std::string_view method, float seconds) {
    engine().invoke(*this, method, seconds);
}
void Component::CancelInvoke() {
    engine().cancelInvokes(*this);
}
// Runs at once up to its first wait; on an inactive object the routine is dropped unrun.
void Component::StartCoroutine(Routine routine) {
    engine().startRoutine(*this, std::move(routine));
}
void Component::StopAllCoroutines() {
    engine().stopRoutines(*this);
}

}  // namespace engine
