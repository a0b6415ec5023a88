#pragma once
#include <string>
#include <vector>

#include "engine/render/texture.h"
#include "engine/scene/component.h"
#include "sound/ambient_manager.h"

namespace engine {
class Button;
class Slider;
}  // namespace engine

namespace game {

// The mixes of the mixer's panel: a strip of keys, one tap each: the scene's built-in mixes
// ("Preset_<i>"), then the player's own ("UserPresets/User_<i>"), "SaveButton" (the mix as it
// stands, under a new name), and for the player's mix last picked "RenameButton" (steps its
// name through a few suggestions: a phone without a keyboard) and "DeleteButton". The keys of
// the player's mixes are made afresh whenever the list changes. Also binds the master volume's
// slider. Names are in the language the interface shows.
class MixerPresets : public engine::Behaviour<MixerPresets> {
  public:
    static constexpr const char* kTypeName = "MixerPresets";

    engine::Ref<sound::AmbientManager> mixer;
    engine::Ref<engine::SceneObject> userKeys;  // holds "User_<i>"
    engine::Ref<engine::Button> renameKey;
    engine::Ref<engine::Button> deleteKey;
    engine::Ref<engine::Slider> master;
    engine::SpriteRef keyLook;
    // The names a new mix gets ("My mix 2") and that Rename steps through, in English; shown
    // through the language table.
    std::string newName = "My mix";
    std::vector<std::string> suggestions{"Sleep", "Relax", "Focus", "Reading", "Nap", "Night"};

    void Start() override;
    void Save();
    void Rename();
    void Delete();
    void Apply(int userIndex);
    int selected() const { return selected_; }

    static void describeReferences(engine::ReferenceTable& r);
    std::string describe() const override;
    static void describeMethods(engine::MethodTable& t);

  private:
    void rebuild();
    int selected_ = -1;
    int generation_ = 0;
};

// A key of the strip: a pink rounded key with a caption.
engine::Button& presetKey(engine::Engine& e, engine::SceneObject* parent, const std::string& name,
                          const std::string& caption, const engine::SpriteRef& look);

// The built-in mixes, by the loops' indices (0 rain, 1 waves, 2 fire, 3 wind, 4 stream,
// 5 insects, 6 birds, 7 brown noise).
std::vector<sound::MixPreset> builtInMixes();

}  // namespace game
