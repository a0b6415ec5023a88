/*
 * Keeps the strip of the player's mixes in step with the list held by the mixer. Save, Rename,
 * Delete and Apply first hand the work to the mixer, then call rebuild, which makes the keys
 * afresh and shows the rename and delete keys only while a mix is selected. selected_ is an index
 * into the mixer's list, or -1 for none, and must be settled before rebuild colours the keys. A
 * tap on one of those keys comes back through Apply.
 */
#include "game/sound/mixer_presets.h"

#include <algorithm>

#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "game/screen_canvas.h"
#include "language/language_manager.h"

namespace game {

namespace {
const glm::vec4 kKey{0.98f, 0.47f, 0.70f, 1.0f};
const glm::vec4 kPicked{1.0f, 0.82f, 0.42f, 1.0f};
const glm::vec4 kWhite{1.0f};

std::string shown(const std::string& english) {
    return language::LanguageManager::getLanguageText(english);
}
}  // namespace

std::vector<sound::MixPreset> builtInMixes() {
    // Levels stand in the loops' order: "Rainy night" has rain at 0.8, wind at 0.25 and brown
    // noise at 0.3, the rest at zero.
    return {
        {"Rainy night", {0.8f, 0.0f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.3f}},
        {"Campfire", {0.0f, 0.0f, 0.85f, 0.2f, 0.0f, 0.45f, 0.0f, 0.0f}},
        {"Seaside", {0.0f, 0.85f, 0.0f, 0.35f, 0.0f, 0.0f, 0.15f, 0.0f}},
        {"Forest", {0.0f, 0.0f, 0.0f, 0.2f, 0.55f, 0.0f, 0.7f, 0.0f}},
    };
}

engine::Button& presetKey(engine::Engine& e, engine::SceneObject* parent, const std::string& name,
                          const std::string& caption, const engine::SpriteRef& look) {
    // Four across the portrait panel's strip exactly, a fingertip tall.
    engine::SceneObject& o = engine::uiRect(e, name, parent, {0.5f, 0.5f}, {0.5f, 0.5f},
                                            {0.5f, 0.5f}, {0, 0}, {220, kMinKey});
    auto* im = o.AddComponent<engine::Image>();
    im->color = kKey;
    if (look) {
        im->sprite = look;
        im->type = engine::Image::Type::Sliced;
    }
    engine::SceneObject& t =
        engine::uiRect(e, "Text", &o, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-16, 0});
    auto* label = t.AddComponent<engine::Text>();
    label->text = caption;
    label->fontSize = 34;
    label->color = kWhite;
    return *o.AddComponent<engine::Button>();
}

void MixerPresets::describeMethods(engine::MethodTable& t) {
    t.add("Save", &MixerPresets::Save);
    t.add("Rename", &MixerPresets::Rename);
    t.add("Delete", &MixerPresets::Delete);
    t.add("Apply", &MixerPresets::Apply);
}

void MixerPresets::describeReferences(engine::ReferenceTable& r) {
    r.add(&MixerPresets::mixer);
    r.add(&MixerPresets::userKeys);
    r.add(&MixerPresets::renameKey);
    r.add(&MixerPresets::deleteKey);
    r.add(&MixerPresets::master);
}

std::string MixerPresets::describe() const {
    return "selected=" + std::to_string(selected_);
}

void MixerPresets::Start() {
    // The slider takes the mixer's volume without notifying and before the listener is added, so
    // starting up does not write the volume back.
    if (master && mixer) {
        master->setValueWithoutNotify(mixer->masterVolume());
        master->layoutVisuals();
        master->addListener([m = mixer](float v) {
            if (sound::AmbientManager* live = m) live->setMasterVolume(v);
        });
    }
    rebuild();
}

void MixerPresets::Save() {
    if (!mixer) return;
    const auto n = mixer->userPresets().size();
    // With one mix stored, n is 1 and the new name ends in 2. If the save fails, the selection
    // stays as it was.
    if (mixer->SaveUserPreset(shown(newName) + " " + std::to_string(n + 1)))
        selected_ = static_cast<int>(mixer->userPresets().size()) - 1;
    rebuild();
}

void MixerPresets::Rename() {
    if (!mixer || selected_ < 0 || static_cast<size_t>(selected_) >= mixer->userPresets().size() ||
        suggestions.empty())
        return;
    // The next suggestion after the one it has (the first when it has none).
    const std::string& now = mixer->userPresets()[static_cast<size_t>(selected_)].name;
    size_t next = 0;
    // Compared as shown, because the stored name is the translated one. "Relax" (1) steps to
    // "Focus" (2); "Night" (5) wraps round to "Sleep" (0).
    for (size_t i = 0; i < suggestions.size(); ++i)
        if (shown(suggestions[i]) == now) next = (i + 1) % suggestions.size();
    mixer->RenameUserPreset(selected_, shown(suggestions[next]));
    rebuild();
}

void MixerPresets::Delete() {
    if (!mixer || selected_ < 0) return;
    mixer->DeleteUserPreset(selected_);
    // Cleared before rebuild, or the old index could mark the mix that followed the deleted one.
    selected_ = -1;
    rebuild();
}

void MixerPresets::Apply(int userIndex) {
    if (!mixer || userIndex < 0 || static_cast<size_t>(userIndex) >= mixer->userPresets().size())
        return;
    mixer->ApplyUserPreset(userIndex);
    selected_ = userIndex;
    rebuild();
}

void MixerPresets::rebuild() {
    if (!userKeys || !mixer) return;
    // The old keys go at the end of the frame; renamed first, so a path finds only the new.
    ++generation_;
    // Removal is deferred, so the child count holds still during this walk, and a key whose own
    // tap led here outlives its listener. A second rebuild in the same frame skips the "Gone_"
    // keys by their prefix.
    for (int i = 0; i < userKeys->childCount(); ++i) {
        engine::SceneObject& old = userKeys->child(i);
        if (old.name().rfind("User_", 0) != 0) continue;
        old.setName("Gone_" + std::to_string(generation_));
        old.SetActive(false);
        engine().Destroy(old);
    }
    const auto& mine = mixer->userPresets();
    if (selected_ >= static_cast<int>(mine.size())) selected_ = -1;
    for (size_t i = 0; i < mine.size(); ++i) {
        engine::Button& b =
            presetKey(engine(), userKeys, "User_" + std::to_string(i), mine[i].name, keyLook);
        if (auto* im = b.object().GetComponent<engine::Image>())
            im->color = static_cast<int>(i) == selected_ ? kPicked : kKey;
        // k matches the list because the keys are remade after each change made here; the Ref
        // covers a tap that comes after this component is gone.
        b.addListener([self = engine::Ref<MixerPresets>(this), k = static_cast<int>(i)] {
            if (MixerPresets* p = self) p->Apply(k);
        });
    }
    if (renameKey) renameKey->object().SetActive(selected_ >= 0);
    if (deleteKey) deleteKey->object().SetActive(selected_ >= 0);
}

}  // namespace game
