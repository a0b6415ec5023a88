/*
 * Runs the ambient mix by index: clip k owns source k and slider k, and the two vectors stay
 * parallel even where an entry is null. Start builds the silent sources first, then the rows whose
 * sliders drive them through ChangeVolume. Fading works on the sliders and lets the volumes
 * follow, so the panel and the sound agree. Unlocking goes through the content's children instead,
 * and each row works out its own stored key from its position.
 */
#include "sound/ambient_manager.h"

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "sound/sound_container.h"

namespace sound {

void AmbientManager::describeMethods(engine::MethodTable& t) {
    t.add("InitSources", &AmbientManager::InitSources);
    t.add("InitSounds", &AmbientManager::InitSounds);
    t.add("ChangeVolume", &AmbientManager::ChangeVolume);
    t.add("ClearSounds", &AmbientManager::ClearSounds);
    t.add("UnlockSounds", &AmbientManager::UnlockSounds);
    t.add("UnlockSound", &AmbientManager::UnlockSound);
}

void AmbientManager::remapReferences(const engine::CloneMap& map) {
    map.remap(soundsParentContent);
    map.remap(soundContainerTemplate);
    map.remap(sources);
    map.remap(volumeSliders);
}

void AmbientManager::Start() {
    InitSources();
    InitSounds();
}

void AmbientManager::InitSources() {
    const size_t n = clips.size();
    sources.assign(n, nullptr);
    for (size_t k = 0; k < n; ++k) {
        engine::SceneObject& o = engine().CreateObject("Source_" + std::to_string(k));
        auto* s = o.AddComponent<engine::AudioSource>();
        sources[k] = s;
        o.SetParent(&object(), true);
        s->playOnAwake = true;
        s->loop = true;
        s->clip = clips[k];
        // Volume is set before Play, so the loop begins silent and makes no burst.
        s->setVolume(0.0f);
        s->Play();
    }
}

void AmbientManager::InitSounds() {
    const size_t n = clips.size();
    // Sized before the early return: without a content or template the entries are null, and
    // ChangeVolume and the fade skip them.
    volumeSliders.assign(n, nullptr);
    if (!soundsParentContent || !soundContainerTemplate) return;
    for (size_t k = 0; k < n; ++k) {
        engine::SceneObject& copy =
            engine().Instantiate(soundContainerTemplate->object(), soundsParentContent);
        auto* row = copy.GetComponent<SoundContainer>();
        // A copy without the component leaves a null slider at k, so later rows keep their own
        // index.
        if (!row) continue;
        volumeSliders[k] = row->volumeSlider;
        if (row->volumeSlider) {
            // The value it is given is ignored: ChangeVolume reads the slider. By id, so a
            // slider that outlives the mixer calls nothing.
            row->volumeSlider->addListener(
                [&e = engine(), self = id(), k = static_cast<int>(k)](float) {
                    if (auto* m = dynamic_cast<AmbientManager*>(e.componentById(self)))
                        m->ChangeVolume(k);
                });
        }
        const int stored =
            engine().prefs().GetInt(SoundContainer::kUnlockKeyPrefix + std::to_string(k));
        const engine::SpriteRef sprite = k < soundSprites.size() ? soundSprites[k] : nullptr;
        const std::string name = k < clipsNames.size() ? clipsNames[k] : std::string();
        // Comes after the copy is placed under the content: with stored == 1, Configure unlocks at
        // once, and Unlock derives the key from the row's position there.
        row->Configure(sprite, name, stored != 1);
    }
}

void AmbientManager::ChangeVolume(int sliderIndex) {
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (sliderIndex < 0 || static_cast<size_t>(sliderIndex) >= sources.size()) return;
    const auto i = static_cast<size_t>(sliderIndex);
    engine::AudioSource* s = sources[i];
    engine::Slider* slider = i < volumeSliders.size() ? volumeSliders[i] : nullptr;
    if (!s || !slider) return;
    if (!s->isPlaying()) s->Play();
    s->setVolume(slider->value());
}

void AmbientManager::ClearSounds() {
    StartCoroutine(ClearSoundsRoutine());
}

engine::Routine AmbientManager::ClearSoundsRoutine() {
    bool stillSounds = true;
    while (stillSounds) {
        stillSounds = false;
        for (size_t i = 0; i < volumeSliders.size(); ++i) {
            engine::Slider* slider = volumeSliders[i];
            if (slider) {
                const float v = slider->value();
                if (v > 0.01f) {
                    // Each frame keeps 90 % of the value: 1.0, 0.9, 0.81 and so on, falling under
                    // 0.01 after 44 steps. The next pass sets it to exactly 0, and the loop ends
                    // once a pass finds no slider above 0.01.
                    slider->setValue(v + (0.0f - v) * 0.1f);
                    stillSounds = true;
                } else {
                    slider->setValue(0.0f);
                }
            }
            // Called directly, so the source follows the slider whether or not setValue tells the
            // listeners.
            ChangeVolume(static_cast<int>(i));
        }
        co_await engine::NextFrame{};
    }
}

void AmbientManager::UnlockSounds() {
    if (!soundsParentContent) return;
    // Count read each time round: Unlock changes no children, but nothing here relies on it.
    for (int i = 0; i < soundsParentContent->childCount(); ++i)
        if (auto* row = soundsParentContent->child(i).GetComponent<SoundContainer>()) row->Unlock();
}

void AmbientManager::UnlockSound(int index) {
    // The index is a child position, not a clip index: with one child ahead of the rows, 3 reaches
    // the row of clip 2.
    if (!soundsParentContent || index < 0 || index >= soundsParentContent->childCount()) return;
    if (auto* row = soundsParentContent->child(index).GetComponent<SoundContainer>()) row->Unlock();
}

}  // namespace sound
