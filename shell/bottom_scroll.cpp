#include "shell/bottom_scroll.h"

#include "engine/anim/animator.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "shell/ad_requests.h"
#include "shell/game_controller.h"

namespace shell {

void BottomScroll::describeMethods(engine::MethodTable& t) {
    t.add("OpenBottomScroll", &BottomScroll::OpenBottomScroll);
    t.add("CloseBottomScroll", &BottomScroll::CloseBottomScroll);
    t.add("SetGame", &BottomScroll::SetGame);
}

void BottomScroll::Start() {
    if (!buttonsParent) return;
    // The parent first, then its descendants depth-first; buttons on inactive objects are
    // skipped and take no position.
    auto buttons = buttonsParent->object().GetComponentsInChildren<engine::Button>(false);
    engine::Engine& e = engine();
    uint64_t self = id();
    for (size_t k = 0; k < buttons.size(); ++k) {
        int index = static_cast<int>(k);
        // By id: a click after this picker is gone finds nothing and does nothing.
        buttons[k]->addListener([&e, self, index] {
            if (auto* picker = dynamic_cast<BottomScroll*>(e.componentById(self)))
                picker->SetGame(index);
        });
    }
}

void BottomScroll::remapReferences(const engine::CloneMap& map) {
    map.remap(gameController);
    map.remap(bottomScrollPanelAnimator);
    if (buttonsParent) buttonsParent = &map.map(&buttonsParent->object())->transform();
}

void BottomScroll::OpenBottomScroll() {
    if (bottomScrollPanelAnimator) bottomScrollPanelAnimator->Play("Open");
    open_ = true;
    // Held while the player's finger is down, it goes only if the picker is still open then.
    if (showInsertFor) showInsertFor(*this, [this] { return open_; });
}

void BottomScroll::CloseBottomScroll() {
    if (bottomScrollPanelAnimator) bottomScrollPanelAnimator->Play("Close");
    open_ = false;
}

void BottomScroll::SetGame(int gameIndex) {
    if (!gameController) return;
    switch (gameIndex) {
        case 0:
            gameController->BackToSlime();
            break;
        case 1:
            gameController->SetSoapBubbles();
            break;
        case 2:
            gameController->SetBubblePop();
            break;
        default:
            break;  // buttons past the third choose nothing
    }
}

}  // namespace shell
