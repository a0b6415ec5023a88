#pragma once
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/render/texture.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"

namespace engine {
class AudioSource;
class Slider;
}  // namespace engine

namespace sound {

class SoundContainer;

// The ambient sound mixer: one looping source per clip, all playing from start-up at volume 0,
// and one row per clip spawned from the row template under the list's content, whose slider is
// that loop's volume. Clearing fades every slider to 0 by 10 % a frame; unlocking hides rows'
// locks. Index k ties together clips[k], clipsNames[k], soundSprites[k], "Source_k", the
// k-th row (child k + 1 of the content, after the one child ahead of the rows) and the stored
// key "SOUNDUNLOCKED" + k.
//
// The sources are children of this component's object: the loops play for as long as it is
// active, whatever the panel that shows the rows does.
class AmbientManager : public engine::Behaviour<AmbientManager> {
  public:
    static constexpr const char* kTypeName = "AmbientManager";

    std::vector<engine::AudioClipRef> clips;
    std::vector<std::string> clipsNames;          // at least clips.size()
    std::vector<engine::SpriteRef> soundSprites;  // at least clips.size(); entries may be empty
    engine::SceneObject* soundsParentContent = nullptr;
    SoundContainer* soundContainerTemplate = nullptr;

    void Start() override;
    void InitSources();
    void InitSounds();
    void ChangeVolume(int sliderIndex);
    void ClearSounds();
    engine::Routine ClearSoundsRoutine();
    void UnlockSounds();
    void UnlockSound(int index);

    const std::vector<engine::AudioSource*>& audioSources() const { return sources; }
    const std::vector<engine::Slider*>& sliders() const { return volumeSliders; }

    void remapReferences(const engine::CloneMap& map) override;
    static void describeMethods(engine::MethodTable& t);

  private:
    std::vector<engine::AudioSource*> sources;
    std::vector<engine::Slider*> volumeSliders;
};

}  // namespace sound
