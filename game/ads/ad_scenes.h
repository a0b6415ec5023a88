#pragma once
#include <string>

#include <glm/vec2.hpp>

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine

namespace ads {
class Native_Selfad;
}

namespace game {

struct ShellScene;
struct ToyGroups;

// A native ad card: the view object `name` (with its Native_Selfad) holding the ad area
// "Ad" (picture, the ad network's "Logo", an "AdTag" and the click key "Button" with its
// "Caption"), centred at `pos` in `parent`. The ad area stays hidden until a description
// comes. Inside Engine::LoadScene.
ads::Native_Selfad& buildNativeAdCard(engine::Engine& e, engine::SceneObject* parent,
                                      const std::string& name, glm::vec2 pos,
                                      const std::string& posid);

// The ad placements of the game's scene, inside Engine::LoadScene after the shell is built:
// in the menu panel the "More games" and "Privacy policy" keys, the daily game-center key
// with its dialog and a native ad card (requested each time the menu opens); the age badge of
// the domestic build on the top bar with the loading cover shown once per run.
void placeAdsInMenu(engine::Engine& e, const ShellScene& shell);
// After the scene woke (the controller has hidden the toys it does not show): the toys the
// table marks (game/toy_table.h) ask for an interstitial when they open.
void placeToyInterstitials(const ToyGroups& groups);

// The ad test panel's scene (--scene adtest): the ad manager, one labelled key per request
// ("Canvas/Menu/Keys/<operation>"), and a native ad card that "showNativeImg" shows.
void buildAdTestScene(engine::Engine& e, const std::string& locale);

}  // namespace game
