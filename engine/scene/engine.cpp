#include "engine/scene/engine.h"

#include <atomic>

#include <algorithm>
#include <cassert>

#include "engine/audio/mixer.h"
#include "engine/input/pointer_events.h"
#include "engine/net/downloads.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_events.h"

namespace engine {

Engine::Engine()
    : audio_(std::make_unique<AudioMixer>(*this)),
      physics_(std::make_unique<PhysicsWorld>(*this)),
      pointers_(std::make_unique<PointerEvents>(*this)),
      downloads_(std::make_unique<Downloads>(*this)) {
    log_.addSink([this](std::string_view line) { trace().log(line); });
}

Engine::~Engine() {
    tearDown();
}

void Engine::tearDown() {
    // The trace sink is not owned and is often gone by now (declared after the engine); the
    // teardown's stops and log lines are not part of any frame, so they are not traced.
    trace_ = nullptr;
    // Tear the scene down with the lifecycle (OnDisable, OnDestroy) while services still live.
    for (auto& r : roots_)
        r->pendingDestroy_ = true;
    while (!roots_.empty())
        destroyNow(*roots_.back());
    routines_.clear();
    newRoutines_.clear();
    // The last changes (OnDestroy may write some) reach the disk, and their faults the log.
    if (prefs_) prefs_->flush();
}

void Engine::setInterfaceEvents(std::unique_ptr<UiEvents> ui) {
    ui_ = std::move(ui);
}

Prefs& Engine::prefs() {
    if (!prefs_) prefs_ = std::make_unique<Prefs>();  // in memory only
    return *prefs_;
}

void Engine::setPrefs(std::unique_ptr<Prefs> prefs) {
    prefs_ = std::move(prefs);
    if (prefs_) prefs_->setEngine(this);
}

Camera* Engine::mainCamera() {
    Camera* found = nullptr;
    for (auto& r : roots_) {
        r->walk([&](SceneObject& o) {
            if (found || !o.activeInHierarchy() || !o.CompareTag("MainCamera")) return;
            if (auto* c = o.GetComponent<Camera>(); c && c->enabled()) found = c;
        });
        if (found) break;
    }
    return found;
}

// ---------------------------------------------------------------- objects

void Engine::structureChanged() {
    static std::atomic<uint64_t> counter{0};
    structureVersion_ = ++counter;
}

SceneObject& Engine::CreateObject(std::string name, SceneObject* parent) {
    auto obj = std::make_unique<SceneObject>(*this, std::move(name), nextId());
    SceneObject& ref = *obj;
    registerObject(ref);
    ref.constructing_ = loading_ > 0;
    if (parent) {
        ref.parent_ = parent;
        ref.constructing_ = ref.constructing_ || parent->constructing_;
        ref.activeInHierarchy_ = parent->activeInHierarchy_ && ref.activeSelf_;
        parent->children_.push_back(std::move(obj));
    } else {
        roots_.push_back(std::move(obj));
    }
    return ref;
}

void SceneObject::SetParent(SceneObject* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent == this || (newParent && newParent->isDescendantOf(*this))) return;
    glm::vec3 worldPos = transform_.position();
    glm::quat worldRot = transform_.rotation();
    glm::vec3 worldScale = transform_.lossyScale();

    auto& from = parent_ ? parent_->children_ : engine_->roots_;
    auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == this; });
    std::unique_ptr<SceneObject> self = std::move(*it);
    from.erase(it);
    parent_ = newParent;
    (newParent ? newParent->children_ : engine_->roots_).push_back(std::move(self));
    engine_->structureChanged();

    if (worldPositionStays) {
        transform_.setPosition(worldPos);
        transform_.setRotation(worldRot);
        glm::vec3 ps = newParent ? newParent->transform_.lossyScale() : glm::vec3(1.0f);
        transform_.setLocalScale(worldScale / ps);
    }
    bool was = activeInHierarchy_;
    bool now = (!parent_ || parent_->activeInHierarchy_) && activeSelf_;
    if (was != now) engine_->objectActivationChanged(*this, now);
}

std::unique_ptr<SceneObject> Engine::cloneTree(const SceneObject& src, SceneObject* parent,
                                               CloneMap& map) {
    auto obj = std::make_unique<SceneObject>(*this, src.name_, nextId());
    registerObject(*obj);
    obj->constructing_ = true;
    obj->tag_ = src.tag_;
    obj->activeSelf_ = src.activeSelf_;
    obj->parent_ = parent;
    obj->transform_.setLocalPosition(src.transform_.localPosition());
    obj->transform_.setLocalRotation(src.transform_.localRotation());
    obj->transform_.setLocalScale(src.transform_.localScale());
    map.add(src, *obj);
    for (auto& c : src.components_) {
        if (c->destroyed()) continue;
        auto copy = c->clone();
        Component& attached = *copy;
        obj->attach(std::move(copy));  // gives the copy its id
        map.add(*c, attached);
    }
    for (auto& ch : src.children_)
        if (!ch->pendingDestroy_) obj->children_.push_back(cloneTree(*ch, obj.get(), map));
    return obj;
}

SceneObject& Engine::Instantiate(const SceneObject& original, SceneObject* parent) {
    // The copy's references are this engine's ids: a template is spawned in its own engine.
    CloneMap map;
    std::unique_ptr<SceneObject> copy = cloneTree(original, parent, map);
    SceneObject& ref = *copy;
    (parent ? parent->children_ : roots_).push_back(std::move(copy));
    ref.walk([&](SceneObject& o) {
        for (auto& c : o.components_)
            c->references().remap(*c, map);
    });
    ref.refreshActive(!parent || parent->activeInHierarchy_);
    if (loading_ == 0) finishConstruction(ref);
    return ref;
}

SceneObject& Engine::Instantiate(const SceneObject& original, const glm::vec3& worldPosition,
                                 const glm::quat& worldRotation, SceneObject* parent) {
    // Placed before the copy wakes, so that Awake and Start see the spawn position.
    ++loading_;
    SceneObject& ref = Instantiate(original, parent);
    --loading_;
    ref.transform().setPosition(worldPosition);
    ref.transform().setRotation(worldRotation);
    if (loading_ == 0) finishConstruction(ref);
    return ref;
}

void Engine::finishConstruction(SceneObject& root) {
    root.walk([](SceneObject& o) { o.constructing_ = false; });
    if (root.activeInHierarchy_) activateSubtree(root);
}

void Engine::componentAttached(SceneObject& o, Component& c) {
    components_[c.id_] = &c;
    structureChanged();
    // Only components with an Update of their own are visited every frame.
    if (c.hasUpdate()) {
        c.updateSlot_ = updateList_.size();
        updateList_.push_back(&c);
    }
    if (o.constructing_ || loading_ > 0 || !o.activeInHierarchy_) return;
    DispatchScope scope(*this);
    c.awoken_ = true;
    c.Awake();
    if (c.enabled_ && !c.destroyed_ && o.activeInHierarchy_) {
        c.enableCalled_ = true;
        c.OnEnable();
    }
    if (!c.started_ && !c.startQueued_) {
        c.startQueued_ = true;
        pendingStarts_.push_back(&c);
    }
}

void Engine::awakeAndEnable(SceneObject& o) {
    // Index loops: Awake or OnEnable may add components to this object.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (c.destroyed_ || !o.activeInHierarchy_) continue;
        if (!c.awoken_) {
            c.awoken_ = true;
            c.Awake();
        }
        if (c.enabled_ && !c.enableCalled_ && !c.destroyed_ && o.activeInHierarchy_) {
            c.enableCalled_ = true;
            c.OnEnable();
        }
        if (!c.started_ && !c.startQueued_ && c.enabled_) {
            c.startQueued_ = true;
            pendingStarts_.push_back(&c);
        }
    }
}

void Engine::activateSubtree(SceneObject& root) {
    DispatchScope scope(*this);
    // Collect first: callbacks may change the tree. The ids go on a stack shared by nested
    // activations (a callback that shows or hides more), read by index as it may grow; so a
    // pooled object shown again allocates nothing once the stack has its size.
    const size_t from = subtreeIds_.size();
    root.walk([&](SceneObject& o) { subtreeIds_.push_back(o.id_); });
    const size_t to = subtreeIds_.size();
    for (size_t k = from; k < to; ++k) {
        SceneObject* o = objectById(subtreeIds_[k]);
        if (o && o->activeInHierarchy_ && !o->constructing_) awakeAndEnable(*o);
    }
    subtreeIds_.resize(from);
}

void Engine::deactivateSubtree(SceneObject& root) {
    DispatchScope scope(*this);
    const size_t from = subtreeIds_.size();
    root.walk([&](SceneObject& o) { subtreeIds_.push_back(o.id_); });
    const size_t to = subtreeIds_.size();
    for (size_t k = from; k < to; ++k) {
        SceneObject* o = objectById(subtreeIds_[k]);
        if (!o) continue;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            // Routines end with their object's deactivation; delayed calls go on.
            stopRoutines(c);
            if (c.enableCalled_) {
                c.enableCalled_ = false;
                c.OnDisable();
            }
        }
    }
    subtreeIds_.resize(from);
}

void Engine::objectActivationChanged(SceneObject& root, bool nowActive) {
    root.refreshActive(!root.parent_ || root.parent_->activeInHierarchy_);
    if (root.constructing_) return;
    if (nowActive)
        activateSubtree(root);
    else
        deactivateSubtree(root);
}

void Engine::componentEnabledChanged(Component& c, bool enabled) {
    SceneObject& o = *c.object_;
    if (o.constructing_ || !o.activeInHierarchy_ || c.destroyed_) return;
    DispatchScope scope(*this);
    if (enabled) {
        if (!c.awoken_) {
            c.awoken_ = true;
            c.Awake();
        }
        if (!c.enableCalled_) {
            c.enableCalled_ = true;
            c.OnEnable();
        }
        if (!c.started_ && !c.startQueued_) {
            c.startQueued_ = true;
            pendingStarts_.push_back(&c);
        }
    } else if (c.enableCalled_) {
        c.enableCalled_ = false;
        c.OnDisable();
    }
}

void Engine::Destroy(SceneObject& object, float delaySeconds) {
    if (object.pendingDestroy_) return;
    if (delaySeconds > 0.0f) {
        delayedDestroys_.push_back({object.id_, delaySeconds, schedulingFrame()});
        return;
    }
    object.pendingDestroy_ = true;
    destroyQueue_.push_back(&object);
    if (!inFrame_ && dispatching_ == 0) destroyQueued();
}

void Engine::Destroy(Component& component) {
    if (component.destroyed_) return;
    componentDestroyQueue_.push_back(&component);
    if (!inFrame_ && dispatching_ == 0) destroyQueued();
}

bool Engine::destroyQueued(const Component& component) const {
    return std::find(componentDestroyQueue_.begin(), componentDestroyQueue_.end(), &component) !=
           componentDestroyQueue_.end();
}

void Engine::DontDestroyOnLoad(SceneObject& object) {
    SceneObject* root = &object;
    while (root->parent_)
        root = root->parent_;
    root->persistent_ = true;
}

void Engine::forgetComponent(Component& c) {
    components_.erase(c.id_);
    structureChanged();
    if (c.updateSlot_ < updateList_.size() && updateList_[c.updateSlot_] == &c) {
        updateList_[c.updateSlot_] = nullptr;
        updateListHoles_ = true;
    }
    std::erase(pendingStarts_, &c);
    std::erase(componentDestroyQueue_, &c);
    cancelInvokes(c);
    stopRoutines(c);
}

void Engine::destroyNow(SceneObject& o) {
    // Lifecycle first, for the whole subtree, while the tree is intact.
    std::vector<SceneObject*> all;
    o.walk([&](SceneObject& x) {
        x.pendingDestroy_ = true;
        all.push_back(&x);
    });
    for (SceneObject* x : all)
        for (size_t i = 0; i < x->components_.size(); ++i) {
            Component& c = *x->components_[i];
            if (c.enableCalled_) {
                c.enableCalled_ = false;
                c.OnDisable();
            }
        }
    for (SceneObject* x : all)
        for (size_t i = 0; i < x->components_.size(); ++i) {
            Component& c = *x->components_[i];
            if (!c.destroyed_) {
                c.destroyed_ = true;
                if (c.awoken_) c.OnDestroy();
            }
        }
    for (SceneObject* x : all) {
        for (auto& c : x->components_)
            forgetComponent(*c);
        objects_.erase(x->id_);
        std::erase(destroyQueue_, x);
    }
    auto& from = o.parent_ ? o.parent_->children_ : roots_;
    auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == &o; });
    if (it != from.end()) {
        std::unique_ptr<SceneObject> doomed = std::move(*it);
        from.erase(it);
    }
    structureChanged();
}

void Engine::LoadScene(const std::function<void(Engine&)>& build) {
    if (inFrame_ || dispatching_ > 0) {
        pendingLoad_ = build;  // loaded at the end of the frame, or when the call returns
        return;
    }
    loadNow(build);
}

void Engine::loadPendingScene() {
    // A scene whose start-up asks for another one: the next load follows this loop, not a
    // nested call.
    if (loadingPending_) return;
    loadingPending_ = true;
    while (pendingLoad_ && !inFrame_ && dispatching_ == 0) {
        std::function<void(Engine&)> build = std::move(*pendingLoad_);
        pendingLoad_.reset();
        loadNow(build);
    }
    loadingPending_ = false;
}

void Engine::loadNow(const std::function<void(Engine&)>& build) {
    std::vector<SceneObject*> old;
    for (auto& r : roots_)
        if (!r->persistent_) old.push_back(r.get());
    {
        DispatchScope scope(*this);
        for (SceneObject* r : old) {
            r->pendingDestroy_ = true;
            destroyNow(*r);
        }
        ++loading_;
        build(*this);
        --loading_;
        // Every root, not only the new ones: the build may have added children to persistent
        // objects. Waking is idempotent for what is already awake. Ids first: waking may create
        // or destroy roots.
        std::vector<uint64_t> ids;
        for (auto& r : roots_) {
            r->walk([](SceneObject& o) { o.constructing_ = false; });
            ids.push_back(r->id_);
        }
        for (uint64_t id : ids)
            if (SceneObject* r = objectById(id); r && r->activeInHierarchy_) activateSubtree(*r);
    }
}

SceneObject* Engine::findActive(SceneObject& o, std::string_view name) {
    if (!o.activeInHierarchy_ || o.pendingDestroy_) return nullptr;
    if (o.name_ == name) return &o;
    for (auto& ch : o.children_)
        if (SceneObject* f = findActive(*ch, name)) return f;
    return nullptr;
}

SceneObject* Engine::Find(std::string_view name) {
    for (auto& r : roots_)
        if (SceneObject* f = findActive(*r, name)) return f;
    return nullptr;
}

SceneObject* Engine::FindPath(std::string_view path) {
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (auto& r : roots_) {
        if (r->name_ != head || r->pendingDestroy_) continue;
        if (slash == std::string_view::npos) return r.get();
        if (SceneObject* f = r->Find(path.substr(slash + 1))) return f;
    }
    return nullptr;
}

SceneObject* Engine::objectById(uint64_t id) const {
    auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : it->second;
}

Component* Engine::componentById(uint64_t id) const {
    auto it = components_.find(id);
    return it == components_.end() ? nullptr : it->second;
}

bool Engine::SendMessage(std::string_view objectName, std::string_view method,
                         std::string_view arg) {
    SceneObject* o = Find(objectName);
    if (!o) {
        log("SendMessage: no active object named \"" + cutText(objectName, kEchoedBytes) +
            "\" for " + cutText(method, kEchoedBytes));
        return false;
    }
    return SendMessage(*o, method, arg);
}

bool Engine::SendMessage(SceneObject& object, std::string_view method, std::string_view arg) {
    DispatchScope scope(*this);
    bool ran = false;
    bool found = false;
    std::vector<uint64_t> ids;
    for (auto& c : object.components_)
        ids.push_back(c->id_);
    for (uint64_t id : ids) {
        Component* c = componentById(id);
        if (!c || c->destroyed_) continue;
        const MethodTable::Method* m = c->methods().find(method);
        if (!m) continue;
        found = true;
        if (m->call(*c, arg))
            ran = true;
        else
            // The argument comes from outside (the host): echoed cut, whatever its size.
            log("SendMessage " + cutText(method, kEchoedBytes) + ": argument \"" +
                cutText(arg, kEchoedBytes) + "\" does not fit " + std::string(c->typeName()) + "." +
                std::string(method));
    }
    if (!found) log("SendMessage " + cutText(method, kEchoedBytes) + " has no receiver!");
    return ran;
}

// ---------------------------------------------------------------- delayed calls, routines

void Engine::invoke(Component& c, std::string_view method, float seconds) {
    const MethodTable::Method* m = c.methods().find(method);
    if (!m || m->arg != MethodTable::Arg::None) {
        log("Trying to Invoke method: " + std::string(c.typeName()) + "." + std::string(method) +
            " couldn't be called.");
        return;
    }
    delayedCalls_.push_back({c.id_, m, seconds, schedulingFrame()});
}

void Engine::cancelInvokes(const Component& c) {
    std::erase_if(delayedCalls_, [&](const DelayedCall& d) { return d.component == c.id_; });
}

void Engine::startRoutine(Component& c, Routine r) {
    if (!r.valid() || c.destroyed_ || !c.object_->activeInHierarchy_) return;
    // A destroy asked for by the first run waits until it has returned, as one inside a frame.
    DispatchScope scope(*this);
    RoutineEntry e{c.id_, c.object_->id_, std::move(r)};
    // Runs at once up to its first wait, as a started routine does.
    if (!resumeRoutine(e)) return;
    (resumingRoutines_ ? newRoutines_ : routines_).push_back(std::move(e));
}

void Engine::stopRoutines(const Component& c) {
    // A routine that is running (the one that asked, or one that started it) cannot be
    // destroyed under its own feet: it is marked, and destroyed when its resume returns.
    for (RunningRoutine& r : runningRoutines_)
        if (r.component == c.id_) r.handle.promise().cancelled = true;
    // Safe while resuming: the entries are marked by destroying their routine.
    for (auto& e : routines_)
        if (e.component == c.id_ && !e.routine.running()) e.routine = Routine();
    std::erase_if(newRoutines_, [&](const RoutineEntry& e) { return e.component == c.id_; });
    if (!resumingRoutines_)
        std::erase_if(routines_, [](const RoutineEntry& e) { return !e.routine.valid(); });
}

bool Engine::resumeRoutine(RoutineEntry& e) {
    // Hazard: `e` must stay where it is while the routine runs (routines_ does not grow or
    // shrink during resumeRoutines; a routine started then waits in newRoutines_).
    Routine::Handle h = e.routine.handle();
    h.promise().running = true;
    runningRoutines_.push_back({e.component, h});
    h.resume();
    e.waitingSince = schedulingFrame();
    runningRoutines_.pop_back();
    h.promise().running = false;
    if (h.promise().cancelled) {
        e.routine = Routine();  // the frame is freed only now, after its resume has returned
        return false;
    }
    return !h.done();
}

void Engine::advanceDelayedCalls() {
    float dt = time_.deltaTime;
    // Calls added while firing wait for the next frame.
    size_t n = delayedCalls_.size();
    std::vector<DelayedCall> due;
    for (size_t i = 0; i < n; ++i)
        if (delayedCalls_[i].scheduledInFrame != frame_) delayedCalls_[i].secondsLeft -= dt;
    for (size_t i = 0; i < n;) {
        if (delayedCalls_[i].secondsLeft <= 0.0f) {
            due.push_back(delayedCalls_[i]);
            delayedCalls_.erase(delayedCalls_.begin() + static_cast<long>(i));
            --n;
        } else {
            ++i;
        }
    }
    for (auto& d : due) {
        Component* c = componentById(d.component);
        if (c && !c->destroyed_) d.method->call(*c, {});
    }
}

void Engine::resumeRoutines() {
    float dt = time_.deltaTime;
    resumingRoutines_ = true;
    for (size_t i = 0; i < routines_.size(); ++i) {
        RoutineEntry& e = routines_[i];
        if (!e.routine.valid() || e.routine.done()) continue;
        if (e.waitingSince == frame_) continue;  // began waiting in this frame
        Component* c = componentById(e.component);
        if (!c || c->destroyed_ || !c->object_->activeInHierarchy_) {
            e.routine = Routine();
            continue;
        }
        Routine::Wait& w = e.routine.wait();
        bool ready = false;
        switch (w.kind) {
            case Routine::Wait::Kind::NextFrame:
                ready = true;
                break;
            case Routine::Wait::Kind::Seconds:
                w.seconds -= dt;
                ready = w.seconds <= 0.0f;
                break;
            case Routine::Wait::Kind::Until:
                ready = !w.condition || w.condition();
                break;
        }
        if (ready && !resumeRoutine(e)) e.routine = Routine();
    }
    resumingRoutines_ = false;
    std::erase_if(routines_, [](const RoutineEntry& e) { return !e.routine.valid(); });
    for (auto& e : newRoutines_)
        routines_.push_back(std::move(e));
    newRoutines_.clear();
}

// ---------------------------------------------------------------- frame

void Engine::runPendingStarts() {
    // Starts may activate or spawn more objects: those are started in the same pass.
    for (size_t i = 0; i < pendingStarts_.size(); ++i) {
        Component* c = pendingStarts_[i];
        c->startQueued_ = false;
        if (c->started_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        c->Start();
    }
    pendingStarts_.clear();
}

void Engine::updateBehaviours() {
    // Components added during the loop are not yet started, so the bound is fixed here.
    size_t n = updateList_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = updateList_[i];
        if (c && c->started_ && c->isActiveAndEnabled()) c->Update();
    }
}

void Engine::applyQueuedChanges() {
    float dt = time_.deltaTime;
    for (size_t i = 0; i < delayedDestroys_.size();) {
        auto& d = delayedDestroys_[i];
        if (d.scheduledInFrame != frame_) d.secondsLeft -= dt;
        if (d.secondsLeft <= 0.0f) {
            uint64_t id = d.object;
            delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<long>(i));
            if (SceneObject* o = objectById(id); o && !o->pendingDestroy_) {
                o->pendingDestroy_ = true;
                destroyQueue_.push_back(o);
            }
        } else {
            ++i;
        }
    }
    destroyQueued();
}

Engine::DispatchScope::~DispatchScope() {
    if (--e_.dispatching_ != 0 || e_.inFrame_) return;
    if (!e_.destroyQueue_.empty() || !e_.componentDestroyQueue_.empty()) e_.destroyQueued();
    if (e_.pendingLoad_) e_.loadPendingScene();
}

void Engine::destroyQueued() {
    // OnDisable and OnDestroy may destroy more: those join the queue instead of nesting.
    DispatchScope scope(*this);
    while (!componentDestroyQueue_.empty() || !destroyQueue_.empty()) {
        while (!componentDestroyQueue_.empty()) {
            Component* c = componentDestroyQueue_.back();
            componentDestroyQueue_.pop_back();
            if (c->destroyed_) continue;
            if (c->enableCalled_) {
                c->enableCalled_ = false;
                c->OnDisable();
            }
            c->destroyed_ = true;
            if (c->awoken_) c->OnDestroy();
            forgetComponent(*c);
            auto& list = c->object_->components_;
            std::erase_if(list, [&](auto& p) { return p.get() == c; });
        }
        if (!destroyQueue_.empty()) {
            SceneObject* o = destroyQueue_.front();
            destroyNow(*o);  // removes it (and its subtree) from the queue
        }
    }
    if (updateListHoles_) {
        std::erase(updateList_, nullptr);
        for (size_t i = 0; i < updateList_.size(); ++i)
            updateList_[i]->updateSlot_ = i;
        updateListHoles_ = false;
    }
}

void Engine::startScene() {
    DispatchScope scope(*this);  // a Destroy inside Start waits until every Start has run
    runPendingStarts();
}

void Engine::beginFrame() {
    frameOpen_ = true;
    if (!frameTicked_) return;
    ++frame_;
    frameTicked_ = false;
}

// The whole order of one frame. The frame driver (platform/driver) begins the frame and applies
// its input and the host's answers before it, and mixes the frame's sound and draws the picture
// after.
void Engine::tick(float seconds) {
    beginFrame();  // the frame is already open when the driver has begun it
    inFrame_ = true;
    time_.advance(seconds);
    runPendingStarts();               // Start, once, for everything woken since the last frame
    physics_->step(time_.deltaTime);  // 3D contacts: OnCollisionEnter
    // The scene's pointers start as delivered (copied into kept storage: no allocation); the
    // interface runs first and takes the pointers over its panels out of them before any toy
    // (or 2D collider) sees them.
    sceneInput_.touches.assign(input_.touches.begin(), input_.touches.end());
    sceneInput_.mousePosition = input_.mousePosition;
    sceneInput_.mouseHeld = input_.mouseHeld;
    sceneInput_.mouseDownThisFrame = input_.mouseDownThisFrame;
    sceneInput_.mouseLanded = input_.mouseLanded;
    sceneInput_.mouseLandedAt = input_.mouseLandedAt;
    sceneInput_.mouseUpThisFrame = input_.mouseUpThisFrame;
    sceneInput_.mouseInScene = true;
    if (ui_) ui_->process();     // interface: button clicks, slider drags, scrolling, claims
    pointers_->process();        // 2D colliders: OnPointerEnter, OnPointerDown, scene pointers
    updateBehaviours();          // Update; spawns wake at once, destroys wait for the frame's end
    advanceDelayedCalls();       // by name, keyed by component id: a dead target is dropped
    resumeRoutines();            // routines whose wait is over; a deactivated owner ends them
    applyQueuedChanges();        // end-of-frame and delayed destruction
    if (prefs_) prefs_->poll();  // faults of preference writes, made off the game thread
    worker_.step();              // without a worker thread: one background task a frame
    inFrame_ = false;
    frameOpen_ = false;
    frameTicked_ = true;
    loadPendingScene();  // a LoadScene asked for during the frame
}

}  // namespace engine
