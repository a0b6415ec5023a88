/*
 * Plays one endless loop per clip and mixes them through a row of sliders. Start builds the
 * sources first, then the rows, then brings back the stored mix or a start mix by a fade. Sound
 * follows the sliders: a fade in Update moves them, their listeners call ChangeVolume, and that
 * sets the source and the copy in mix_. Master volume and sleep gain act apart from this, through
 * the sources' level. Changes by the player set dirty_, and Update writes them to the preferences
 * after a rest, or OnDestroy does if that comes first.
 */
#include "sound/ambient_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "sound/sound_container.h"

namespace sound {

// The preset entries that take text or may fail are bound to wrappers such as savePresetByName,
// which log a refusal instead of returning false.
void AmbientManager::describeMethods(engine::MethodTable& t) {
    t.add("InitSources", &AmbientManager::InitSources);
    t.add("InitSounds", &AmbientManager::InitSounds);
    t.add("ChangeVolume", &AmbientManager::ChangeVolume);
    t.add("ClearSounds", &AmbientManager::ClearSounds);
    t.add("UnlockSounds", &AmbientManager::UnlockSounds);
    t.add("UnlockSound", &AmbientManager::UnlockSound);
    t.add("ApplyPreset", &AmbientManager::ApplyPreset);
    t.add("ApplyUserPreset", &AmbientManager::ApplyUserPreset);
    t.add("SavePreset", &AmbientManager::savePresetByName);
    t.add("RenamePreset", &AmbientManager::renamePresetFromText);
    t.add("DeletePreset", &AmbientManager::deletePresetAt);
    t.add("ApplyMix", &AmbientManager::applyMixFromText);
    t.add("SetMasterVolume", &AmbientManager::setMasterVolume);
    t.add("Wake", &AmbientManager::Wake);
}

void AmbientManager::remapReferences(const engine::CloneMap& map) {
    map.remap(soundsParentContent);
    map.remap(soundContainerTemplate);
    map.remap(sources);
    map.remap(volumeSliders);
}

// The order matters: the rows' ChangeVolume needs the sources, and applyLevel and loadUserPresets
// both go through the sources that InitSources makes.
void AmbientManager::Start() {
    InitSources();
    InitSounds();
    engine::Prefs& store = engine().prefs();
    // Without a stored key master_ keeps its initial value. Volumes are stored as whole
    // thousandths, so 250 is read back as 0.25.
    if (store.HasKey(kMasterKey))
        master_ = std::clamp(static_cast<float>(store.GetInt(kMasterKey)) / 1000.0f, 0.0f, 1.0f);
    applyLevel();
    loadUserPresets();
    // Every loop starts at 0; the player's last mix comes back from there.
    std::vector<float> stored(volumeSliders.size(), 0.0f);
    bool any = false;
    for (size_t k = 0; k < stored.size(); ++k) {
        stored[k] = std::clamp(
            static_cast<float>(store.GetInt(kVolumeKeyPrefix + std::to_string(k))) / 1000.0f, 0.0f,
            1.0f);
        any = any || stored[k] > 0.0f;
    }
    if (!startMix.empty()) {
        // A shared link's mix: the player asked for it, so it is kept like a preset.
        if (ApplyMixCode(startMix)) {
            // ApplyMixCode has just begun a fade of presetSeconds. Replacing the length is
            // harmless here, as no time has been counted yet; the return keeps the stored mix from
            // overriding this one.
            fadeSeconds_ = restoreSeconds;
            return;
        }
        engine().log("mixer: not a mix: \"" + startMix.substr(0, 64) + "\"");
    }
    // Passed as not the player's: the fade neither counts as a change nor gets written back. A mix
    // of zeros needs no fade, since the sources already start at volume 0.
    if (any) fadeToMix(stored, restoreSeconds, false);
}

// The loops run from the start at volume 0, so raising a slider only has to raise a volume. Index
// k means the same loop in clips, sources, volumeSliders and the mix vectors.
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
        s->setVolume(0.0f);
        s->Play();
    }
}

void AmbientManager::InitSounds() {
    const size_t n = clips.size();
    // Filled with nulls first, so that a missing container or a row without a SoundContainer
    // leaves a gap and the later indices still match their sources.
    volumeSliders.assign(n, nullptr);
    if (!soundsParentContent || !soundContainerTemplate) return;
    for (size_t k = 0; k < n; ++k) {
        engine::SceneObject& copy =
            engine().Instantiate(soundContainerTemplate->object(), soundsParentContent);
        auto* row = copy.GetComponent<SoundContainer>();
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
        // A row starts unlocked only if its key holds exactly 1; any other value locks it. Sprites
        // and names may be fewer than the clips, and a row beyond their end gets an empty one.
        const int stored =
            engine().prefs().GetInt(SoundContainer::kUnlockKeyPrefix + std::to_string(k));
        const engine::SpriteRef sprite = k < soundSprites.size() ? soundSprites[k] : nullptr;
        const std::string name = k < clipsNames.size() ? clipsNames[k] : std::string();
        row->Configure(sprite, name, stored != 1);
    }
}

// Carries a slider's value to its loop. It runs for the player's moves and for those a fade makes
// in Update; settingSliders_ tells them apart, being above zero only while Update sets sliders. An
// index out of range, or a missing source or slider, changes nothing.
void AmbientManager::ChangeVolume(int sliderIndex) {
    if (sliderIndex < 0 || static_cast<size_t>(sliderIndex) >= sources.size()) return;
    const auto i = static_cast<size_t>(sliderIndex);
    engine::AudioSource* s = sources[i];
    engine::Slider* slider = i < volumeSliders.size() ? volumeSliders[i] : nullptr;
    if (!s || !slider) return;
    if (mix_.size() < sources.size()) mix_.resize(sources.size(), 0.0f);
    if (settingSliders_ == 0) {
        // The player's own move: it wakes a sleeping mix, takes this slider out of any fade
        // running, and is stored once the slider rests.
        ++playerChanges_;
        dirty_ = true;
        sinceChange_ = 0.0f;
        // NaN in fadeTo_ marks a loop that has left the fade: Update no longer moves its slider
        // and saveMix takes its value from mix_.
        if (fading_ && i < fadeTo_.size()) fadeTo_[i] = std::numeric_limits<float>::quiet_NaN();
        // A negative entry means that nothing waits. Without this, unlocking the row later would
        // override the level the player has just set.
        if (i < waitingForUnlock_.size()) waitingForUnlock_[i] = -1.0f;
        if (paused_ || sleepFade_ < 1.0f) Wake();
    }
    if (!s->isPlaying()) s->Play();
    s->setVolume(slider->value());
    // Kept beside the source because OnDestroy saves from it when the sliders may no longer exist.
    mix_[i] = slider->value();
}

// Moves a running fade on, then starts fades for loops unlocked meanwhile, then saves if a change
// has rested long enough. Unscaled time keeps all this independent of the game's time scale.
void AmbientManager::Update() {
    const float dt = std::max(engine().time().unscaledDeltaTime, 0.0f);
    if (fading_) {
        fadeAt_ += dt;
        // A length of zero gives u = 1 at once, so the fade ends in its first frame and nothing is
        // divided by zero.
        const float u = fadeSeconds_ > 0.0f ? std::min(fadeAt_ / fadeSeconds_, 1.0f) : 1.0f;
        // Smoothstep, slow at both ends: a quarter of the way in, u = 0.25 gives 0.0625 * 2.5 =
        // 0.156, so a fade from 0.2 to 0.6 stands at about 0.26.
        const float eased = u * u * (3.0f - 2.0f * u);
        // Held up during the setValue calls, so that ChangeVolume, called by the listeners, does
        // not take them for the player's moves and drop each loop from the fade.
        ++settingSliders_;
        for (size_t k = 0; k < volumeSliders.size() && k < fadeTo_.size(); ++k)
            if (volumeSliders[k] && !std::isnan(fadeTo_[k]))
                volumeSliders[k]->setValue(fadeFrom_[k] + (fadeTo_[k] - fadeFrom_[k]) * eased);
        --settingSliders_;
        if (u >= 1.0f) {
            fading_ = false;
            // The wait before saving starts only now, at the end of the fade. A restoring fade
            // sets nothing here, as its values came from the store.
            if (fadingByPlayer_) {
                dirty_ = true;
                sinceChange_ = 0.0f;
            }
        }
    }
    // A loop a mix asked for, unlocked since by its video: it fades in to the mix's level.
    for (size_t k = 0; k < waitingForUnlock_.size(); ++k) {
        if (waitingForUnlock_[k] < 0.0f) continue;
        SoundContainer* r = row(k);
        if (!r || r->isLocked()) continue;
        // Starts from where the mix is heading, not from where it is, so that joining a fade
        // halfway does not freeze the other loops. If two rows unlock in one frame, the second
        // finds the first one's level already in fadeTo_.
        std::vector<float> target = fading_ ? fadeTo_ : currentMix();
        // Loops the player took out of the fade hold NaN, which fadeToMix would turn into 0; they
        // get their present level instead.
        for (size_t j = 0; j < target.size(); ++j)
            if (std::isnan(target[j])) target[j] = j < mix_.size() ? mix_[j] : 0.0f;
        target.resize(std::max(target.size(), k + 1), 0.0f);
        target[k] = waitingForUnlock_[k];
        waitingForUnlock_[k] = -1.0f;
        fadeToMix(target, presetSeconds, true);
    }
    if (dirty_) {
        sinceChange_ += dt;
        // Each move of a slider sets sinceChange_ back to 0, so a long drag is written once, after
        // it rests, and not every frame.
        if (sinceChange_ >= saveDelay && !fading_) {
            saveMix();
            dirty_ = false;
        }
    }
}

// Saves what Update has not yet written, including a player's fade cut short. A restoring fade
// alone saves nothing, so leaving halfway through it keeps the stored mix whole.
void AmbientManager::OnDestroy() {
    // The sliders may be gone already (their canvas is torn down first): what is stored comes
    // from the mix kept here.
    if (dirty_ || (fading_ && fadingByPlayer_)) saveMix();
}

std::vector<float> AmbientManager::currentMix() const {
    // What is heard: the loops' volumes. (Until a slider first moves it may show another value,
    // the row template's, that no loop has.)
    std::vector<float> v(volumeSliders.size(), 0.0f);
    for (size_t k = 0; k < v.size() && k < sources.size(); ++k)
        v[k] = sources[k] ? sources[k]->volume() : 0.0f;
    return v;
}

// Writes the mix and the master volume in thousandths: 0.3337 becomes 334. Only values that differ
// from the store are written.
void AmbientManager::saveMix() {
    engine::Prefs& store = engine().prefs();
    for (size_t k = 0; k < sources.size(); ++k) {
        // A fade the player asked for is stored as where it ends.
        float v = k < mix_.size() ? mix_[k] : 0.0f;
        if (fading_ && fadingByPlayer_ && k < fadeTo_.size() && !std::isnan(fadeTo_[k]))
            v = fadeTo_[k];
        const int perMille = static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 1000.0f));
        const std::string key = kVolumeKeyPrefix + std::to_string(k);
        if (store.GetInt(key) != perMille || (!store.HasKey(key) && perMille != 0))
            store.SetInt(key, perMille);
    }
    const int master = static_cast<int>(std::lround(master_ * 1000.0f));
    // A missing key counts as 1000 here, so a full master volume that was never changed leaves no
    // key behind.
    if (!store.HasKey(kMasterKey) ? master != 1000 : store.GetInt(kMasterKey) != master)
        store.SetInt(kMasterKey, master);
}

// Both gains are multiplied into the level, apart from the volume: master 0.8 and sleep 0.5 give
// 0.4. The mix in mix_ keeps its own values, so neither gain ends up in a stored loop volume.
void AmbientManager::applyLevel() {
    for (engine::AudioSource* s : sources)
        if (s) s->setLevel(master_ * sleepFade_);
}

void AmbientManager::setMasterVolume(float v) {
    // Clamping does not remove a NaN; it would stay in master_ and reach the rounding in saveMix.
    if (std::isnan(v)) return;
    master_ = std::clamp(v, 0.0f, 1.0f);
    applyLevel();
    ++playerChanges_;
    dirty_ = true;
    sinceChange_ = 0.0f;
}

// Unlike the master volume this is no change by the player: it leaves dirty_ and playerChanges_
// alone and is not stored.
void AmbientManager::setSleepFade(float gain) {
    if (std::isnan(gain)) return;
    sleepFade_ = std::clamp(gain, 0.0f, 1.0f);
    applyLevel();
}

// Stops the sources but leaves their volumes and mix_ as they are, so Wake only has to play them
// again. A slider move or a fade by the player also wakes the mix.
void AmbientManager::PauseLoops() {
    paused_ = true;
    for (engine::AudioSource* s : sources)
        if (s) s->Stop();
}

void AmbientManager::Wake() {
    // Remembered before the flag is cleared: the sources are restarted only after a pause, while a
    // mere sleep fade needs just its gain back at 1.
    const bool was = paused_;
    paused_ = false;
    sleepFade_ = 1.0f;
    applyLevel();
    if (was)
        for (engine::AudioSource* s : sources)
            if (s && !s->isPlaying()) s->Play();
}

void AmbientManager::fadeTo(const std::vector<float>& volumes, float seconds) {
    fadeToMix(volumes, seconds, true);
}

// Sets up a fade that Update carries out; no slider moves here. Starting from the volumes now
// heard lets a new fade replace a running one without a jump. Loops that `volumes` does not reach,
// or gives as NaN, fade to 0.
void AmbientManager::fadeToMix(const std::vector<float>& volumes, float seconds, bool byPlayer) {
    const size_t n = volumeSliders.size();
    fadeFrom_ = currentMix();
    fadeTo_.assign(n, 0.0f);
    for (size_t k = 0; k < n && k < volumes.size(); ++k)
        fadeTo_[k] = std::isnan(volumes[k]) ? 0.0f : std::clamp(volumes[k], 0.0f, 1.0f);
    fadeAt_ = 0.0f;
    fadeSeconds_ = std::max(seconds, 0.0f);
    fading_ = true;
    fadingByPlayer_ = byPlayer;
    if (byPlayer) {
        ++playerChanges_;
        if (paused_ || sleepFade_ < 1.0f) Wake();
    }
}

// Loop k's row is the container's child k + 1, the first child being passed over. Null when there
// is no such child or it has no SoundContainer.
SoundContainer* AmbientManager::row(size_t k) const {
    if (!soundsParentContent || static_cast<int>(k) + 1 >= soundsParentContent->childCount())
        return nullptr;
    return soundsParentContent->child(static_cast<int>(k) + 1).GetComponent<SoundContainer>();
}

namespace {

// UTF-8 to code points and back; a broken sequence reads as U+FFFD.
std::vector<int> codePoints(const std::string& s) {
    std::vector<int> out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the length: 110 for two bytes, 1110 for three, 11110 for
        // four. A stray continuation byte fits none and gets 0, which makes it a broken sequence.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        int cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len > 0 && i + static_cast<size_t>(len) <= s.size();
        // Each continuation byte must begin with the bits 10 and adds six bits. C3 A9: the lead
        // gives 3, then 3 << 6 | 0x29 = 0xE9.
        for (int k = 1; ok && k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            ok = (c >> 6) == 2;
            cp = cp << 6 | (c & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // After a broken sequence only one byte is skipped, so a valid character right behind it
        // is still read.
        i += ok ? static_cast<size_t>(len) : 1;
    }
    return out;
}

std::string utf8(const std::vector<int>& cps) {
    std::string s;
    for (int cp : cps) {
        // Surrogates and values outside Unicode have no UTF-8 form. They can turn up because
        // loadUserPresets feeds in whatever integers the store holds.
        if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) cp = 0xFFFD;
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | cp >> 6);
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
            s += static_cast<char>(0xE0 | cp >> 12);
            s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | cp >> 18);
            s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return s;
}

// A name as it is kept: control characters out, spaces at the ends trimmed, at most
// `limit` code points. Empty when nothing is left.
std::string cleanName(const std::string& name, size_t limit) {
    std::vector<int> cps;
    for (int cp : codePoints(name))
        if (cp >= 0x20 && cp != 0x7F) cps.push_back(cp);
    while (!cps.empty() && cps.back() == ' ')
        cps.pop_back();
    size_t from = 0;
    while (from < cps.size() && cps[from] == ' ')
        ++from;
    cps.erase(cps.begin(), cps.begin() + static_cast<long>(from));
    // The limit counts code points, not bytes, so the cut cannot fall inside a character's UTF-8
    // bytes.
    if (cps.size() > limit) cps.resize(limit);
    return utf8(cps);
}

}  // namespace

void AmbientManager::ApplyPreset(int index) {
    if (index < 0 || static_cast<size_t>(index) >= presets.size()) return;
    applyMix(presets[static_cast<size_t>(index)].volumes);
}

// Splits the wanted mix into what can sound now and what must wait for an unlock. With 0.5, 0.8,
// 0.3 wanted and loops 1 and 2 locked, the fade goes to 0.5, 0, 0, while 0.8 and 0.3 wait for
// Update to find their rows unlocked.
void AmbientManager::applyMix(const std::vector<float>& want, LockedLoops locked) {
    std::vector<float> target(volumeSliders.size(), 0.0f);
    // Started afresh, so loops still waiting for an earlier mix do not come in on top of this one.
    waitingForUnlock_.assign(volumeSliders.size(), -1.0f);
    // With Wait the request counts as already made, so the loop below never starts a video.
    bool asked = locked == LockedLoops::Wait;
    for (size_t k = 0; k < target.size(); ++k) {
        const float v =
            k < want.size() && !std::isnan(want[k]) ? std::clamp(want[k], 0.0f, 1.0f) : 0.0f;
        SoundContainer* r = row(k);
        if (r && r->isLocked() && v > 0.0f) {
            // Not heard before its video, and each fades in once unlocked. A mix the player
            // tapped asks for the first such loop's video (the ad manager keeps one reward at
            // a time); one from outside waits for the player to tap a lock.
            waitingForUnlock_[k] = v;
            if (!asked) r->WatchVideo();
            asked = true;
            continue;
        }
        target[k] = v;
    }
    fadeToMix(target, presetSeconds, true);
}

void AmbientManager::ApplyUserPreset(int index) {
    if (index < 0 || static_cast<size_t>(index) >= user_.size()) return;
    applyMix(user_[static_cast<size_t>(index)].volumes);
}

// Refuses a name with nothing left after cleaning, and a list that is full. Only the new last slot
// is written.
bool AmbientManager::SaveUserPreset(const std::string& name) {
    const std::string clean = cleanName(name, kMaxNameLength);
    if (clean.empty() || user_.size() >= static_cast<size_t>(kMaxUserPresets)) return false;
    user_.push_back({clean, currentMix()});
    storeUserPresets(user_.size() - 1);
    return true;
}

bool AmbientManager::RenameUserPreset(int index, const std::string& name) {
    const std::string clean = cleanName(name, kMaxNameLength);
    if (clean.empty() || index < 0 || static_cast<size_t>(index) >= user_.size()) return false;
    user_[static_cast<size_t>(index)].name = clean;
    storeUserPresets(static_cast<size_t>(index));
    return true;
}

bool AmbientManager::DeleteUserPreset(int index) {
    if (index < 0 || static_cast<size_t>(index) >= user_.size()) return false;
    user_.erase(user_.begin() + index);
    // Presets behind the erased one move down a slot and must be rewritten. Deleting 1 of four
    // rewrites slots 1 and 2; slot 3, now equal to user_.size(), is the one cleared below.
    storeUserPresets(static_cast<size_t>(index));
    // The last slot is free now: its keys go.
    engine::Prefs& store = engine().prefs();
    const std::string slot = kUserKeyPrefix + std::to_string(user_.size());
    // Read before its key is deleted, as it tells how many character keys the slot has.
    const int len = store.GetInt(slot + "L");
    for (int j = 0; j < len && j < static_cast<int>(kMaxNameLength); ++j)
        store.DeleteKey(slot + "C" + std::to_string(j));
    store.DeleteKey(slot + "L");
    for (size_t k = 0; k < sources.size(); ++k)
        store.DeleteKey(slot + "V" + std::to_string(k));
    return true;
}

// Writes the count and every slot from `from` on; the slots before it must already be right. The
// store is given integers only, so a slot is a name length under L, one code point per C key and
// one volume in thousandths per V key.
void AmbientManager::storeUserPresets(size_t from) {
    engine::Prefs& store = engine().prefs();
    store.SetInt(kUserCountKey, static_cast<int>(user_.size()));
    for (size_t i = from; i < user_.size(); ++i) {
        const std::string slot = kUserKeyPrefix + std::to_string(i);
        const MixPreset& p = user_[i];
        for (size_t k = 0; k < sources.size(); ++k) {
            const float v = k < p.volumes.size() ? p.volumes[k] : 0.0f;
            store.SetInt(slot + "V" + std::to_string(k),
                         static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 1000.0f)));
        }
        const std::vector<int> cps = codePoints(p.name);
        const int old = store.GetInt(slot + "L");
        // A shorter name would leave the old one's last characters in the store: going from seven
        // to four, C4 to C6 are deleted. This needs the old length, so it comes before L is
        // overwritten.
        for (int j = static_cast<int>(cps.size()); j < old && j < static_cast<int>(kMaxNameLength);
             ++j)
            store.DeleteKey(slot + "C" + std::to_string(j));
        store.SetInt(slot + "L", static_cast<int>(cps.size()));
        for (size_t j = 0; j < cps.size(); ++j)
            store.SetInt(slot + "C" + std::to_string(j), cps[j]);
    }
}

// Needs the sources to exist, as their number decides how many volumes are read for each preset.
void AmbientManager::loadUserPresets() {
    user_.clear();
    engine::Prefs& store = engine().prefs();
    // Whatever the store says, no more than the game keeps and no longer names.
    const int count = std::clamp(store.GetInt(kUserCountKey), 0, kMaxUserPresets);
    for (int i = 0; i < count; ++i) {
        const std::string slot = kUserKeyPrefix + std::to_string(i);
        MixPreset p;
        const int len = std::clamp(store.GetInt(slot + "L"), 0, static_cast<int>(kMaxNameLength));
        std::vector<int> cps;
        for (int j = 0; j < len; ++j)
            cps.push_back(store.GetInt(slot + "C" + std::to_string(j)));
        p.name = cleanName(utf8(cps), kMaxNameLength);
        if (p.name.empty()) p.name = "?";
        for (size_t k = 0; k < sources.size(); ++k)
            p.volumes.push_back(std::clamp(
                static_cast<float>(store.GetInt(slot + "V" + std::to_string(k))) / 1000.0f, 0.0f,
                1.0f));
        user_.push_back(std::move(p));
    }
}

// Writes the heard volumes in the form ApplyMixCode reads: 0, 0.5 and 1 give "0-500-1000". Without
// loops the result is empty, which ApplyMixCode refuses.
std::string AmbientManager::MixCode() const {
    std::string code;
    for (float v : currentMix()) {
        if (!code.empty()) code += '-';
        code += std::to_string(std::lround(std::clamp(v, 0.0f, 1.0f) * 1000.0f));
    }
    return code;
}

bool AmbientManager::ApplyMixCode(const std::string& code) {
    // "0-500-1000": one to as many numbers as there are loops, each 0 to 1000.
    const size_t n = volumeSliders.size();
    // Four digits and a dash are the most a loop can take, so a longer text is refused before any
    // parsing.
    if (code.empty() || code.size() > n * 5) return false;
    std::vector<float> v;
    size_t i = 0;
    // Runs once more when i equals the size, so that a dash at the end, as in "500-", meets an
    // empty number and is refused.
    while (i <= code.size()) {
        size_t j = i;
        while (j < code.size() && code[j] >= '0' && code[j] <= '9')
            ++j;
        // At most four digits also keeps stoi within range.
        if (j == i || j - i > 4 || (j < code.size() && code[j] != '-')) return false;
        const int perMille = std::stoi(code.substr(i, j - i));
        if (perMille > 1000 || v.size() >= n) return false;
        v.push_back(static_cast<float>(perMille) / 1000.0f);
        i = j + 1;
    }
    // Reached only when the whole text has parsed, so a bad code leaves the mix untouched. Loops
    // beyond the last number go to 0.
    applyMix(v, LockedLoops::Wait);
    return true;
}

void AmbientManager::savePresetByName(const std::string& name) {
    if (!SaveUserPreset(name)) engine().log("mixer: a mix was not saved: \"" + name + "\"");
}

void AmbientManager::renamePresetFromText(const std::string& text) {
    // "INDEX NAME"
    const size_t space = text.find(' ');
    int index = -1;
    // One or two digits must stand before the first space: "3 Night rain" renames preset 3 to
    // "Night rain". Anything else leaves the index at -1 and is only logged.
    if (space != std::string::npos && space > 0 && space <= 2 &&
        std::all_of(text.begin(), text.begin() + static_cast<long>(space),
                    [](char c) { return c >= '0' && c <= '9'; }))
        index = std::stoi(text.substr(0, space));
    if (index < 0 || !RenameUserPreset(index, text.substr(space + 1)))
        engine().log("mixer: no mix renamed: \"" + text + "\"");
}

void AmbientManager::deletePresetAt(int index) {
    if (!DeleteUserPreset(index)) engine().log("mixer: no mix " + std::to_string(index));
}

void AmbientManager::applyMixFromText(const std::string& code) {
    // The text can be of any length, so only its first 64 bytes reach the log.
    if (!ApplyMixCode(code)) engine().log("mixer: not a mix: \"" + code.substr(0, 64) + "\"");
}

void AmbientManager::ClearSounds() {
    StartCoroutine(ClearSoundsRoutine());
}

// Takes a tenth off each slider per frame, whatever the frame rate: 1, 0.9, 0.81 and so on. From 1
// it falls below 0.01 after 44 steps; the next pass sets it to exactly 0, and the loop ends once
// no slider was above the threshold.
engine::Routine AmbientManager::ClearSoundsRoutine() {
    bool stillSounds = true;
    while (stillSounds) {
        stillSounds = false;
        for (size_t i = 0; i < volumeSliders.size(); ++i) {
            engine::Slider* slider = volumeSliders[i];
            if (slider) {
                const float v = slider->value();
                if (v > 0.01f) {
                    slider->setValue(v + (0.0f - v) * 0.1f);
                    stillSounds = true;
                } else {
                    slider->setValue(0.0f);
                }
            }
            // Called directly as well, so the loop takes the slider's value even if setting it
            // told no listener. It counts as the player's move: the loop leaves any running fade,
            // stops waiting for an unlock, and the silence gets stored.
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

// `index` is the child's position in the container, not the loop's number: 3 reaches the row that
// row(2) returns. A child without a SoundContainer is passed over.
void AmbientManager::UnlockSound(int index) {
    if (!soundsParentContent || index < 0 || index >= soundsParentContent->childCount()) return;
    if (auto* row = soundsParentContent->child(index).GetComponent<SoundContainer>()) row->Unlock();
}

}  // namespace sound
