/*
 * Keeps a list of watched scene paths and, at each poll, compares every object's present state
 * with the one last reported. Only differences go out, each under the id that add() gave.
 */
#include "platform/web/object_watch.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"

namespace platform {

namespace {

ObjectWatch::State stateOfObject(engine::SceneObject* o) {
    ObjectWatch::State s;
    if (!o) return s;
    s.found = true;
    s.active = o->activeInHierarchy();
    if (auto* rt = o->GetComponent<engine::RectTransform>()) s.rect = rt->screenRect();
    return s;
}

}  // namespace

bool ObjectWatch::State::same(const State& o) const {
    if (found != o.found || active != o.active) return false;
    // Written as a negated "less than" so that a NaN coordinate counts as a change.
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(rect[i] - o.rect[i]) < 0.25f)) return false;
    return true;
}

// Ids start at 1 and are not reused after remove(); adding the same path twice gives two separate
// watches.
int ObjectWatch::add(const std::string& path) {
    if (path.empty() || path.size() > kMaxPath ||
        watches_.size() >= static_cast<size_t>(kMaxWatches))
        return -1;
    Watch w;
    w.id = next_++;
    w.path = path;
    watches_.push_back(std::move(w));
    return watches_.back().id;
}

void ObjectWatch::remove(int id) {
    std::erase_if(watches_, [id](const Watch& w) { return w.id == id; });
}

ObjectWatch::State ObjectWatch::stateOf(engine::Engine& e, const std::string& path) {
    if (path.empty() || path.size() > kMaxPath) return {};
    return stateOfObject(e.FindPath(path));
}

ObjectWatch::State ObjectWatch::look(engine::Engine& e, Watch& w) const {
    // The object found before, while it lives (a lookup by id); the path walked again only
    // when it is gone or there was none.
    engine::SceneObject* o = w.object ? e.objectById(w.object) : nullptr;
    if (!o) {
        o = e.FindPath(w.path);
        w.object = o ? o->id() : 0;
    }
    return stateOfObject(o);
}

std::vector<ObjectWatch::Change> ObjectWatch::poll(engine::Engine& e) {
    std::vector<Change> out;
    for (Watch& w : watches_) {
        const State now = look(e, w);
        // `last` moves only when a change is told, so slow drift adds up: at 0.1 pixel a frame the
        // third frame is reported. `told` lets the first poll through even for an object that is
        // not there.
        if (w.told && now.same(w.last)) continue;
        w.told = true;
        w.last = now;
        out.push_back({w.id, now});
    }
    return out;
}

}  // namespace platform
