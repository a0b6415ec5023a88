#pragma once
#include <cstdint>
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

// A mix: a volume for each loop, by index, and its name.
struct MixPreset {
    std::string name;
    std::vector<float> volumes;
};

// The ambient sound mixer: one looping source per clip, all playing from start-up at volume 0,
// and one row per clip spawned from the row template under the list's content, whose slider is
// that loop's volume. Clearing fades every slider to 0 by 10 % a frame; unlocking hides rows'
// locks. Index k ties together clips[k], clipsNames[k], soundSprites[k], "Source_k", the
// k-th row (child k + 1 of the content, after the one child ahead of the rows) and the stored
// key "SOUNDUNLOCKED" + k.
//
// The sources are children of this component's object: the loops play for as long as it is
// active, whatever the panel that shows the rows does.
//
// The mix is kept: every slider's position (per mille under "MIXVOLUME" + k) and the master
// volume ("MIXMASTER"), stored once a slider has rested for `saveDelay` seconds (and at
// teardown), so a drag costs one write, not sixty a second; the store writes off the frame.
// At start-up every loop is at 0, as always; then the stored positions come back over
// `restoreSeconds`. Clearing stores the zeros it ends on.
//
// On top of each slider's volume every loop carries one level: the master volume times the
// sleep fade (setSleepFade, which the sleep timer drives); PauseLoops() stops them all with the
// sliders left where they are, and Wake() (or any slider the player moves) starts them again.
//
// Presets: `presets` are the scene's named mixes; the player's own are kept in the store
// ("MIXUSERCOUNT", and for each i "MIXUSER<i>V<k>" per mille, "MIXUSER<i>L" the name's length
// and "MIXUSER<i>C<j>" its code points). Applying a mix fades the sliders to it; a loop that
// the mix wants but that is still locked asks for its video, and fades in once unlocked.
class AmbientManager : public engine::Behaviour<AmbientManager> {
  public:
    static constexpr const char* kTypeName = "AmbientManager";
    static constexpr const char* kVolumeKeyPrefix = "MIXVOLUME";
    static constexpr const char* kMasterKey = "MIXMASTER";
    static constexpr const char* kUserCountKey = "MIXUSERCOUNT";
    static constexpr const char* kUserKeyPrefix = "MIXUSER";
    static constexpr int kMaxUserPresets = 12;
    static constexpr size_t kMaxNameLength = 24;  // code points

    std::vector<engine::AudioClipRef> clips;
    std::vector<std::string> clipsNames;          // at least clips.size()
    std::vector<engine::SpriteRef> soundSprites;  // at least clips.size(); entries may be empty
    engine::SceneObject* soundsParentContent = nullptr;
    SoundContainer* soundContainerTemplate = nullptr;
    std::vector<MixPreset> presets;  // built in, by the scene
    // A mix to open with in place of the stored one (a shared link's code, see MixCode); a
    // code of the wrong form is logged and the stored mix comes back instead.
    std::string startMix;
    float restoreSeconds = 1.5f;
    float presetSeconds = 0.8f;
    float saveDelay = 0.5f;

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void InitSources();
    void InitSounds();
    void ChangeVolume(int sliderIndex);
    void ClearSounds();
    engine::Routine ClearSoundsRoutine();
    void UnlockSounds();
    void UnlockSound(int index);

    // The master volume of every loop, 0 to 1 (stored).
    float masterVolume() const { return master_; }
    void setMasterVolume(float v);
    // The sleep timer's fade, 0 to 1, on top of the master volume (not stored).
    void setSleepFade(float gain);
    void PauseLoops();
    void Wake();
    bool paused() const { return paused_; }
    // Counts the player's own changes to the mix (sliders, presets, master): a fade that
    // someone else drives can tell whether the player stepped in.
    uint64_t playerChanges() const { return playerChanges_; }

    // Fades the sliders to `volumes` (missing entries: 0) over `seconds`.
    void fadeTo(const std::vector<float>& volumes, float seconds);
    void ApplyPreset(int index);  // built-in preset `index`
    void ApplyUserPreset(int index);
    // The player's own mixes: the current mix under `name` (trimmed to kMaxNameLength code
    // points; an empty name is refused), renamed, deleted. Each returns false when refused.
    bool SaveUserPreset(const std::string& name);
    bool RenameUserPreset(int index, const std::string& name);
    bool DeleteUserPreset(int index);
    const std::vector<MixPreset>& userPresets() const { return user_; }
    // The mix as it stands: each loop's volume.
    std::vector<float> currentMix() const;
    // The mix as text, for a link: the volumes in per mille joined by '-' ("0-500-1000"); and
    // back, fading to it. A code of the wrong form is refused (false) and changes nothing. A
    // locked loop the code names stays locked and silent, asking for no video: it fades in to
    // the code's level once the player has unlocked it.
    std::string MixCode() const;
    bool ApplyMixCode(const std::string& code);

    const std::vector<engine::AudioSource*>& audioSources() const { return sources; }
    const std::vector<engine::Slider*>& sliders() const { return volumeSliders; }

    void remapReferences(const engine::CloneMap& map) override;
    static void describeMethods(engine::MethodTable& t);

  private:
    // The scene's and scripts' ways in, by name.
    void savePresetByName(const std::string& name);
    void renamePresetFromText(const std::string& indexAndName);
    void deletePresetAt(int index);
    void applyMixFromText(const std::string& code);
    // What a mix does with the locked loops it names: ask for the first one's video (a mix
    // the player tapped), or wait until the player taps a lock.
    enum class LockedLoops { Ask, Wait };
    void applyMix(const std::vector<float>& volumes, LockedLoops locked = LockedLoops::Ask);
    void applyLevel();
    void saveMix();
    void loadUserPresets();
    void storeUserPresets(size_t from);
    void fadeToMix(const std::vector<float>& volumes, float seconds, bool byPlayer);
    SoundContainer* row(size_t k) const;

    std::vector<engine::AudioSource*> sources;
    std::vector<engine::Slider*> volumeSliders;
    std::vector<float> mix_;  // each slider's last value, kept for teardown
    std::vector<MixPreset> user_;
    float master_ = 1.0f;
    float sleepFade_ = 1.0f;
    bool paused_ = false;
    // A fade of the sliders in progress: from, to, over `fadeSeconds_`.
    std::vector<float> fadeFrom_, fadeTo_;
    float fadeAt_ = 0.0f, fadeSeconds_ = 0.0f;
    bool fading_ = false;
    bool fadingByPlayer_ = false;
    // Loops a mix asked for while locked: their volume, once unlocked (-1: none).
    std::vector<float> waitingForUnlock_;
    bool dirty_ = false;
    float sinceChange_ = 0.0f;
    int settingSliders_ = 0;  // > 0 while this component moves the sliders itself
    uint64_t playerChanges_ = 0;
};

}  // namespace sound
