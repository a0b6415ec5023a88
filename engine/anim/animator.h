#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/scene/component.h"

namespace engine {

// Plays one clip at a time, chosen by the name of a state ("Open", "Close"). Play only starts
// a clip: nothing waits for it. A non-looping clip writes its properties until it has written
// its last pose, then leaves them alone, so code may move the objects afterwards.
class Animator : public Behaviour<Animator> {
  public:
    static constexpr const char* kTypeName = "Animator";
    enum class UpdateMode {
        Normal,        // scaled frame time: stops while the game is paused
        UnscaledTime,  // unscaled frame time: interface that moves during a pause
    };
    UpdateMode updateMode = UpdateMode::Normal;

    // Adds a state, or replaces the clip of a state of that name.
    void AddState(std::string name, AnimationClip clip);
    bool HasState(std::string_view name) const;
    // The clip of a state; nullptr for a state it does not have.
    const AnimationClip* clip(std::string_view state) const;
    // Enters the state and shows its first pose at once. Asking for the state that is already
    // playing lets it run on; an unknown state is written to the log and changes nothing.
    void Play(std::string_view state);
    // Enters the state at a fraction of its clip's length (0 restarts it), even when it is the
    // current one.
    void Play(std::string_view state, float normalizedTime);

    // Name of the current state; empty before the first Play.
    const std::string& currentState() const;
    float stateTime() const { return time_; }  // seconds since the state was entered
    // The current clip still has poses to write (always, for a looping clip).
    bool isPlaying() const;

    void Update() override;
    std::string describe() const override;

  private:
    struct State {
        std::string name;
        std::shared_ptr<const AnimationClip> clip;  // shared with spawned copies
    };
    const State* find(std::string_view name) const;
    void enter(const State& s, float seconds);
    void apply();

    std::vector<State> states_;
    int current_ = -1;
    float time_ = 0.0f;
    bool finished_ = false;  // the last pose of a non-looping clip is written
};

}  // namespace engine
