#pragma once
#include <cstdint>
#include <string>

#include "engine/scene/component.h"

namespace engine {
class Text;
}

namespace sound {

class AmbientManager;

// The mixer's sleep timer: Cycle() steps it through off, 15, 30 and 60 minutes (and back to
// off). Over its last kFadeSeconds the loops fade away (the mixer's sleep fade), and when the
// time is up they pause: the sliders stay where the player left them, so the mix is there the
// next night (and the next start). A player who moves a slider or picks a mix while it fades
// wakes the sound and turns the timer off; Cycle() wakes it too. It counts the unscaled frame
// time, on while the panel is closed, and shows what is left as "mm:ss" in `valueText`. Off,
// the label shows the caption the scene gave it, in the language the interface shows ("Off"
// when it has none).
class SleepTimer : public engine::Behaviour<SleepTimer> {
  public:
    static constexpr const char* kTypeName = "SleepTimer";
    static constexpr int kChoices[] = {0, 15, 30, 60};  // minutes; 0 is off
    static constexpr float kFadeSeconds = 30.0f;

    engine::Ref<AmbientManager> mixer;
    engine::Ref<engine::Text> valueText;

    void Cycle();
    void Start() override { show(); }
    void Update() override;
    int minutes() const { return kChoices[choice_]; }
    float secondsLeft() const { return secondsLeft_; }

    static void describeReferences(engine::ReferenceTable& r);
    std::string describe() const override;
    static void describeMethods(engine::MethodTable& t);

  private:
    void show();
    void stop();
    int choice_ = 0;
    bool fading_ = false;
    uint64_t changesAtFade_ = 0;
    float secondsLeft_ = 0.0f;
    int shownSeconds_ = -1;
    // What the label said while off, taken when the timer starts: the translation of the
    // interface has had its turn by then, and the time written over it must not replace it.
    std::string offCaption_ = "Off";
};

}  // namespace sound
