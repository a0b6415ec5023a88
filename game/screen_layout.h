#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/anim/animation_clip.h"
#include "engine/scene/component.h"

namespace engine {
class Animator;
class Engine;
class RectTransform;
class SceneObject;
}  // namespace engine

namespace game {

// Where an interface object stands in its parent: a RectTransform's layout fields.
struct Placement {
    glm::vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, position{0.0f}, size{100.0f};

    // Anchored at one point of the parent, and its own pivot at the same fraction of itself.
    static Placement at(glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
        return {anchor, anchor, anchor, position, size};
    }
    // Anchored at one point, centred on it.
    static Placement centred(glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
        return {anchor, anchor, {0.5f, 0.5f}, position, size};
    }
    static Placement of(const engine::RectTransform& rt);
    void applyTo(engine::RectTransform& rt) const;
};

// The game's two arrangements of its interface, portrait and landscape, and the switch between
// them: whenever the screen's safe rectangle turns from taller than wide to wider than tall
// (a phone turned, a window resized) or back, every registered object takes its place for the
// new shape, the animations that slide panels get the clips of that shape (a panel at rest or
// in mid-slide goes on from the same point of its clip), and the registered hooks run. Nothing
// else changes: the toy on screen, an open panel, the state of the game.
class ScreenLayout : public engine::Behaviour<ScreenLayout> {
  public:
    static constexpr const char* kTypeName = "ScreenLayout";

    // The object's place on a landscape screen; on a portrait one, where it stands now.
    void place(engine::SceneObject& object, const Placement& landscape);
    void place(engine::SceneObject& object, const Placement& portrait, const Placement& landscape);
    // The clip of `state` on a landscape screen; on a portrait one, the clip it has now.
    void placeClip(engine::Animator& animator, const std::string& state,
                   engine::AnimationClip landscape);
    void placeClip(engine::Animator& animator, const std::string& state,
                   engine::AnimationClip portrait, engine::AnimationClip landscape);
    // Runs with the new shape (true: landscape) at every switch, and once when added.
    void onTurn(std::function<void(bool landscape)> hook);
    // Other places for some objects on a screen of one shape, taken while `when` holds and
    // given up when it no longer does (checked every frame): a panel that closes up its
    // columns while one of them has nothing to show. Each object should be placed by place()
    // too: that place comes back when the condition ends. Objects without a RectTransform are
    // left out; a later alternative wins over an earlier one for the same object.
    void placeWhile(bool landscape, std::function<bool()> when,
                    const std::vector<std::pair<engine::SceneObject*, Placement>>& places);

    // Takes the arrangement of the screen's present shape now, whichever was taken before.
    void arrange();
    // The shape arranged last; empty before the first arrangement.
    std::optional<bool> arrangedLandscape() const { return landscape_; }

    void Update() override;
    std::string describe() const override;

  private:
    struct Placed {
        uint64_t object = 0;
        Placement portrait, landscape;
    };
    struct Alternative {
        bool landscape = true;
        std::function<bool()> when;
        std::vector<std::pair<uint64_t, Placement>> places;
        bool taken = false;
    };
    struct Clip {
        uint64_t animator = 0;
        std::string state;
        engine::AnimationClip portrait, landscape;
    };
    void apply(bool landscape);
    // Whether any alternative's condition has changed for this shape (and notes the new ones).
    bool takeAlternatives(bool landscape);
    void placeObjects(bool landscape);

    std::vector<Placed> placed_;
    std::vector<Alternative> alternatives_;
    std::vector<Clip> clips_;
    std::vector<std::function<void(bool)>> hooks_;
    std::optional<bool> landscape_;
};

}  // namespace game
