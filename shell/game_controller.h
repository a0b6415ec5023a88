#pragma once
#include <cstdint>

#include "engine/scene/component.h"
#include "shell/game_state.h"

namespace engine {
class Animator;
class SceneObject;
}  // namespace engine

namespace shell {

class AdManager;

// The shell around the toys: shows one toy's group of objects and hides the others, keeps the
// shared game state, plays the menu and full-screen animations, and asks the ad manager for
// an interstitial when the menu opens. No work per frame: everything answers a button.
class GameController : public engine::Behaviour<GameController> {
  public:
    static constexpr const char* kTypeName = "GameController";

    // Shared by the whole game (see game_state.h).
    static inline GameState& gameState = shell::gameState;

    // ---- settings
    engine::Animator* GAME = nullptr;  // the game view: "Windowed", "Fullscreen"
    engine::Animator* MENU = nullptr;  // the menu panel: "Open", "Close"
    engine::SceneObject* slimeObject = nullptr;
    engine::SceneObject* slimeScrollView = nullptr;
    engine::SceneObject* soapBubblesParent = nullptr;
    engine::SceneObject* wrapBubblesParent = nullptr;
    engine::SceneObject* resetWrapButton = nullptr;
    AdManager* adManager = nullptr;  // the older, empty ad component

    void Awake() override;
    void Start() override;
    void remapReferences(const engine::CloneMap& map) override;
    std::string describe() const override;
    static void describeMethods(engine::MethodTable& t);

    void FullscreenButton();
    void ShowMenu();
    void ShowGameFromMenu();
    void BackToSlime();
    void SetSoapBubbles();
    void SetBubblePop();
    void SetShapesGame();
    void SetSoapCutting();
    void NextGame();
    void ShowInterstitial();

    bool isWindowed() const { return windowed; }
    int cycleState() const { return state; }

  private:
    // Sets the five groups in the order of the fields above; missing ones are skipped.
    void show(bool slime, bool slimeScroll, bool soapBubbles, bool wrap, bool resetWrap);

    bool windowed = false;  // which view animation plays next
    int32_t state = 0;      // position in the NextGame cycle, 0 to 2
};

}  // namespace shell
