#pragma once
#include <vector>

#include "slime/slime.h"

namespace engine {
class AudioSource;
class Engine;
class SceneObject;
class Slider;
}  // namespace engine

namespace slime {
class Jellyfier;
class Raycaster;
class SlimeManager;
}  // namespace slime

namespace game {

class MarbleDropper;

// The slime toy as its authors set it up. Objects, by path from `root` ("SlimeToy"):
//   Slime                      the blob (MeshFilter, MeshRenderer, MeshCollider, Jellyfier),
//                              centred on the world origin, radius 2.5, facing the camera;
//       Backdrop, Shadow       sprites behind it: the light studio wall and its soft shadow
//       SlimeInput             Raycaster, with LoopSound (repeats) and ReleaseSound
//       Marbles                where dropped marbles live (hidden with the slime)
//   SlimeManager               the catalogue and the picker
//   Templates                  (inactive) holds the marble
//   SlimeCanvas/SlimeScrollView    the slime's interface, shown and hidden with the slime:
//       Viewport/Content       the picker's buttons "SlimeButton0" .. in catalogue order
//       Templates/SlimeButton  the button template (inactive holder): Button, SlimeButton,
//                              Image, with Icon and Lock (the lock badge)
//       VolumeSlider           sets both slime sounds' volume (and the squish grain's and
//                              the marbles' landings'), 0 to 1: Speaker (icon on its
//                              left), Background (the track), Fill Area/Fill, Handle Slide
//                              Area/Handle; a press anywhere on it sets the value there
//       MarbleButton           drops a marble on the slime
// The main camera belongs to the game scene. Call inside Engine::LoadScene.
struct SlimeToy {
    engine::SceneObject* slime = nullptr;
    engine::SceneObject* scrollView = nullptr;
    engine::SceneObject* root = nullptr;
    slime::Jellyfier* jellyfier = nullptr;
    slime::Raycaster* raycaster = nullptr;
    slime::SlimeManager* manager = nullptr;
    engine::AudioSource* loopSound = nullptr;
    engine::AudioSource* releaseSound = nullptr;
    engine::Slider* volumeSlider = nullptr;
    engine::SceneObject* content = nullptr;
    engine::SceneObject* buttonTemplate = nullptr;
    engine::SceneObject* marbleButton = nullptr;
    MarbleDropper* marbleDropper = nullptr;
};

// `catalogue` defaults to makeSlimeCatalogue(CatalogueSounds::WhenChosen).
SlimeToy buildSlimeToy(engine::Engine& engine, engine::SceneObject* parent);
SlimeToy buildSlimeToy(engine::Engine& engine, engine::SceneObject* parent,
                       std::vector<slime::Slime> catalogue);

}  // namespace game
