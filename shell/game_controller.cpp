/*
 * Switches the shell between its toys and between game and menu, by turning scene objects on and
 * off and playing animator clips. The toy switches all go through one helper that sets every group
 * at once, so the result doesn't depend on which toy was showing before. Menu and window state are
 * kept in fields beside the animators, and a waiting ad request reads the menu state again later.
 * Unset references are skipped, so a scene may leave parts out.
 */
#include "shell/game_controller.h"

#include <string>

#include "engine/anim/animator.h"
#include "engine/scene/engine.h"
#include "shell/ad_requests.h"
#include "shell/silent_ad_manager.h"

namespace shell {

void GameController::describeMethods(engine::MethodTable& t) {
    t.add("FullscreenButton", &GameController::FullscreenButton);
    t.add("ShowMenu", &GameController::ShowMenu);
    t.add("ShowGameFromMenu", &GameController::ShowGameFromMenu);
    t.add("BackToSlime", &GameController::BackToSlime);
    t.add("SetSoapBubbles", &GameController::SetSoapBubbles);
    t.add("SetBubblePop", &GameController::SetBubblePop);
    t.add("SetShapesGame", &GameController::SetShapesGame);
    t.add("SetSoapCutting", &GameController::SetSoapCutting);
    t.add("NextGame", &GameController::NextGame);
    t.add("ShowInterstitial", &GameController::ShowInterstitial);
}

// The slime is what the player sees first.
void GameController::Awake() {
    BackToSlime();
}

void GameController::Start() {
    windowed = false;
}

// A reference added to this class needs a line here too, or a copy would keep pointing at the
// original's object.
void GameController::remapReferences(const engine::CloneMap& map) {
    map.remap(GAME);
    map.remap(MENU);
    map.remap(slimeObject);
    map.remap(slimeScrollView);
    map.remap(soapBubblesParent);
    map.remap(wrapBubblesParent);
    map.remap(resetWrapButton);
    map.remap(adManager);
}

std::string GameController::describe() const {
    return std::string("gameState=") + (gameState == GameState::MENU ? "MENU" : "GAME") +
           " state=" + std::to_string(state) + " windowed=" + (windowed ? "true" : "false");
}

// Flags left false hide their group: the bubble wrap passes true only for the last two, its
// bubbles and its reset button.
void GameController::show(bool slime, bool slimeScroll, bool soapBubbles, bool wrap,
                          bool resetWrap) {
    if (slimeObject) slimeObject->SetActive(slime);
    if (slimeScrollView) slimeScrollView->SetActive(slimeScroll);
    if (soapBubblesParent) soapBubblesParent->SetActive(soapBubbles);
    if (wrapBubblesParent) wrapBubblesParent->SetActive(wrap);
    if (resetWrapButton) resetWrapButton->SetActive(resetWrap);
}

void GameController::BackToSlime() {
    show(true, true, false, false, false);
}
void GameController::SetSoapBubbles() {
    show(false, false, true, false, false);
}
void GameController::SetBubblePop() {
    show(false, false, false, true, true);
}
// The shapes and soap-cutting toys have no group here: their switches only hide the others.
void GameController::SetShapesGame() {
    show(false, false, false, false, false);
}
void GameController::SetSoapCutting() {
    show(false, false, false, false, false);
}

// The clip is chosen before the flag flips: from false, the first press plays "Windowed", the
// second "Fullscreen".
void GameController::FullscreenButton() {
    if (GAME) GAME->Play(windowed ? "Fullscreen" : "Windowed");
    windowed = !windowed;
}

void GameController::ShowMenu() {
    if (MENU) MENU->Play("Open");
    gameState = GameState::MENU;
    // Held while the player's finger is down, it goes only if the menu is still open then.
    if (showInsertFor) showInsertFor(*this, [this] { return gameState == GameState::MENU; });
}

// Leaving the MENU state also makes a still waiting request from ShowMenu answer false.
void GameController::ShowGameFromMenu() {
    if (MENU) MENU->Play("Close");
    gameState = GameState::GAME;
}

// Steps 0, 1, 2, then 0 again, with the slime on only at 0. The other toys' groups stay as they
// are.
void GameController::NextGame() {
    state = state >= 2 ? 0 : state + 1;
    bool slime = state == 0;
    if (slimeObject) slimeObject->SetActive(slime);
    if (slimeScrollView) slimeScrollView->SetActive(slime);
}

// Goes straight to the ad manager, with no condition to check later, unlike the request in
// ShowMenu.
void GameController::ShowInterstitial() {
    if (adManager) adManager->ShowInterstitial();
}

}  // namespace shell
