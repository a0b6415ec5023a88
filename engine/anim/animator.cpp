/*
 * Runs keyframed clips on an object and its children, one named state at a time. Both Play
 * overloads look the state up and hand it to enter, which sets the clock and writes the first pose
 * at once. Update then advances that clock each frame and has apply write the next pose, until a
 * non-looping clip reaches its end. Lookup, clock and pose writing all go through the index of the
 * current state, which is -1 until the first Play.
 */
#include "engine/anim/animator.h"

#include <cmath>

#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"

namespace engine {

namespace {
// currentState returns a reference, so the empty name needs an object that outlives the call.
const std::string kNoState;
}

void Animator::AddState(std::string name, AnimationClip clip) {
    auto shared = std::make_shared<const AnimationClip>(std::move(clip));
    for (State& s : states_)
        if (s.name == name) {
            s.clip = std::move(shared);
            return;
        }
    // States are only appended or changed in place, so current_, an index, stays valid even when
    // the vector reallocates.
    states_.push_back({std::move(name), std::move(shared)});
}

bool Animator::HasState(std::string_view name) const {
    return find(name) != nullptr;
}

const AnimationClip* Animator::clip(std::string_view state) const {
    const State* s = find(state);
    return s ? s->clip.get() : nullptr;
}

const Animator::State* Animator::find(std::string_view name) const {
    for (const State& s : states_)
        if (s.name == name) return &s;
    return nullptr;
}

void Animator::Play(std::string_view state) {
    const State* s = find(state);
    if (!s) {
        engine().log("Animator on " + object().path() + ": no state named \"" + std::string(state) +
                     "\"");
        return;
    }
    // This also holds for a clip that has finished: replaying it takes the overload with a time,
    // such as 0.
    if (current_ >= 0 && &states_[static_cast<size_t>(current_)] == s) return;
    enter(*s, 0.0f);
}

void Animator::Play(std::string_view state, float normalizedTime) {
    const State* s = find(state);
    if (!s) {
        engine().log("Animator on " + object().path() + ": no state named \"" + std::string(state) +
                     "\"");
        return;
    }
    // For a 2 s clip, 0.5 starts at 1 s; 1 on a non-looping clip writes the last pose and finishes
    // at once.
    enter(*s, normalizedTime * s->clip->length());
}

void Animator::enter(const State& s, float seconds) {
    // The subtraction needs s to be an element of states_, as find returns, not a copy.
    current_ = static_cast<int>(&s - states_.data());
    time_ = seconds;
    finished_ = false;
    apply();
}

const std::string& Animator::currentState() const {
    return current_ >= 0 ? states_[static_cast<size_t>(current_)].name : kNoState;
}

bool Animator::isPlaying() const {
    return current_ >= 0 && !finished_;
}

void Animator::Update() {
    if (!isPlaying()) return;
    const Time& t = engine().time();
    time_ += updateMode == UpdateMode::UnscaledTime ? t.unscaledDeltaTime : t.deltaTime;
    apply();
}

void Animator::apply() {
    const AnimationClip& clip = *states_[static_cast<size_t>(current_)].clip;
    float length = clip.length();
    float t = time_;
    if (clip.loop && length > 0.0f) {
        // With a length of 2 s, a time of 5 samples at 1; -0.5 gives -0.5 from fmod and is lifted
        // to 1.5.
        t = std::fmod(time_, length);
        if (t < 0.0f) t += length;
    } else if (time_ >= length) {
        // The curves below are still written in this pass, so the last pose lands before Update
        // goes idle. A looping clip of zero length ends here too.
        finished_ = true;
    }
    for (const AnimationClip::Curve& c : clip.curves) {
        SceneObject* target = c.path.empty() ? &object() : object().Find(c.path);
        if (!target) continue;  // a child the scene no longer has
        glm::vec3 v = AnimationClip::sample(c.keys, t);
        switch (c.property) {
            case AnimationClip::Property::LocalPosition:
                target->transform().setLocalPosition(v);
                break;
            case AnimationClip::Property::LocalScale:
                target->transform().setLocalScale(v);
                break;
            case AnimationClip::Property::AnchoredPosition:
                if (auto* rt = target->GetComponent<RectTransform>())
                    rt->anchoredPosition = {v.x, v.y};
                break;
            case AnimationClip::Property::ImageAlpha:
                if (auto* im = target->GetComponent<Image>()) im->color.a = v.x;
                break;
            case AnimationClip::Property::AnchorsX:
                if (auto* rt = target->GetComponent<RectTransform>()) {
                    rt->anchorMin.x = v.x;
                    rt->anchorMax.x = v.y;
                }
                break;
        }
    }
}

std::string Animator::describe() const {
    if (current_ < 0) return "state=none";
    return "state=" + currentState() + (isPlaying() ? " playing" : "");
}

}  // namespace engine
