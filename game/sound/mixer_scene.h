#pragma once
#include "engine/scene/component.h"

namespace engine {
class Animator;
class Engine;
class SceneObject;
}  // namespace engine

namespace sound {
class AmbientManager;
class SleepTimer;
}  // namespace sound

namespace game {

class AmbientContent;

// Shows and hides the mixer panel. Open() is the menu's "Sounds" key: the menu slides away,
// the panel slides up, and the toys wait (the game state stays the menu's) until Close().
class MixerPanel : public engine::Behaviour<MixerPanel> {
  public:
    static constexpr const char* kTypeName = "MixerPanel";

    engine::Ref<engine::SceneObject> panel;  // the panel's canvas, active while open
    engine::Ref<engine::Animator> menu;      // the menu, closed on opening
    engine::Ref<engine::Animator> slide;     // the panel's "Open"
    engine::Ref<AmbientContent> content;     // made on the first opening, if not yet
    engine::Ref<engine::SceneObject> list;   // the rows' content: rows named "Row_<k>"

    void Start() override;
    void Open();
    void Close();
    bool isOpen() const;

    static void describeReferences(engine::ReferenceTable& r);
    static void describeMethods(engine::MethodTable& t);
};

struct MixerScene {
    sound::AmbientManager* mixer = nullptr;
    MixerPanel* panel = nullptr;
    AmbientContent* content = nullptr;
    sound::SleepTimer* timer = nullptr;
};

// Inside Engine::LoadScene. Objects:
//   "Mixer": AmbientManager (the loops "Mixer/Source_<k>"), AmbientContent, MixerPanel,
//            SleepTimer
//   "MixerTemplates" (inactive) / "SoundRow": the row template
//   "MixerCanvas" (inactive until opened) / "Backdrop" (tap: Close), "Panel" with "Title",
//     "CloseButton", "List/Content" ("Hint", then "Row_0" ... "Row_7", each with "NamePlate",
//     "Slider" and "Lock"), "ClearButton" -> ClearSounds, "TimerButton" -> SleepTimer::Cycle
MixerScene buildMixer(engine::Engine& engine, engine::Animator* menuAnimator);

// Adds the "Sounds" key ("SoundsButton" -> MixerPanel::Open) and the "Vibration" switch
// ("VibrationSwitch") to the menu's panel, making room for them.
void addSoundsToMenu(engine::Engine& engine, engine::SceneObject& menuPanel, MixerPanel& mixer);

}  // namespace game
