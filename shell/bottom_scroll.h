#pragma once
#include "engine/scene/component.h"

namespace engine {
class Animator;
class Transform;
}  // namespace engine

namespace shell {

class GameController;

// The sliding toy picker at the bottom. Before its first frame it binds the buttons under
// `buttonsParent` by position: 0 slime, 1 soap bubbles, 2 bubble wrap; later ones do nothing.
class BottomScroll : public engine::Behaviour<BottomScroll> {
  public:
    static constexpr const char* kTypeName = "BottomScroll";

    engine::Ref<GameController> gameController;
    engine::Ref<engine::Animator> bottomScrollPanelAnimator;  // "Open", "Close"
    engine::Ref<engine::Transform> buttonsParent;

    void Start() override;
    static void describeReferences(engine::ReferenceTable& r);
    static void describeMethods(engine::MethodTable& t);

    void OpenBottomScroll();
    void CloseBottomScroll();
    void SetGame(int gameIndex);
    bool isOpen() const { return open_; }

  private:
    bool open_ = false;  // between OpenBottomScroll and CloseBottomScroll
};

}  // namespace shell
