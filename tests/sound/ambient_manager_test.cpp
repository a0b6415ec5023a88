// The ambient mixer as its components work: sources and rows made at start-up, locks from the
// stored keys, rewarded videos through the ad manager, sliders and the clearing fade.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ads/ad_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "game/subsystem_links.h"
#include "platform/host/headless_host.h"
#include "sound/ambient_manager.h"
#include "sound/sound_container.h"

using sound::AmbientManager;
using sound::SoundContainer;

namespace {

// Runs a call once inside the next frame's updates, as a key pressed by a finger does (the
// interface handles pointers inside the frame).
struct InFrame : engine::Behaviour<InFrame> {
    static constexpr const char* kTypeName = "InFrame";
    // Empty except between pressInFrame() filling it and the next Update() taking it.
    std::function<void()> call;
    void Update() override {
        // The exchange empties `call` before running it, so the function runs in one frame only
        // and later frames find nothing to do.
        if (auto f = std::exchange(call, nullptr)) f();
    }
};

engine::AudioClipRef clip(const std::string& name) {
    auto c = std::make_shared<engine::AudioClip>();
    c->name = name;
    c->samples.assign(4800, 0.25f);
    return c;
}

// An opaque white texture of w by h pixels, four bytes each. The size is what counts: the row
// heights checked further down follow from w : h.
engine::SpriteRef picture(const std::string& name, int w, int h) {
    auto t = std::make_shared<engine::Texture>();
    t->width = w;
    t->height = h;
    t->rgba.assign(static_cast<size_t>(w * h * 4), 255);
    auto s = std::make_shared<engine::Sprite>();
    s->name = name;
    s->texture = t;
    return s;
}

// Three loops; the content holds one header ahead of the rows; the row template (under an
// inactive holder) shows a 2:1 picture and a slider at 0.7. Each build() is a fresh start of
// the game with the stored keys given.
struct MixerTest : ::testing::Test {
    // Literal expectations such as the mix code "0-400-0" count on three sounds. It is static so
    // that the store helpers outside the fixture can use it.
    static constexpr int kSounds = 3;
    // Replaced by each build(), so `mixer`, `content` and any pointer taken from the scene are
    // good only until the next build().
    std::unique_ptr<engine::Engine> engine_;
    platform::HeadlessHost host;
    AmbientManager* mixer = nullptr;
    engine::SceneObject* content = nullptr;
    // 200x100, the picture a row falls back on when its sound has none.
    engine::SpriteRef templatePicture = picture("template", 200, 100);

    engine::Engine& eng() { return *engine_; }
    engine::Prefs& prefs() { return engine_->prefs(); }
    // Counts the lines equal to `line` as a whole, not those that merely contain it; each
    // comparison adds 0 or 1. The history belongs to the current engine, so it starts anew with
    // build().
    int logCount(const std::string& line) {
        int n = 0;
        for (const auto& l : engine_->log().history())
            n += l == line;
        return n;
    }

    // With `ggtype` 1 a click on a lock asks the host for a video; with 0 it grants the unlock
    // directly. `stored` is the whole store the run starts with. Empty `sprites` means the default
    // set below, whose middle entry is null.
    void build(int ggtype = 1, const std::map<std::string, int>& stored = {},
               std::vector<engine::SpriteRef> sprites = {}) {
        // The static pointer still names the ad manager of the previous engine, which is destroyed
        // two lines down. It is cleared first so that nothing finds the old one while the new
        // scene is set up.
        ads::ADManager::_instance = nullptr;
        game::linkSubsystems();  // the rows' videos reach the ad manager, as in the game
        engine_ = std::make_unique<engine::Engine>();
        // The host is a member of the fixture and outlives each engine, so its record has to be
        // cleared by hand. The test that builds once per video result counts two showVideo calls
        // each time round and would otherwise see the earlier ones too.
        host.clearRecord();
        host.settings().ggtype = ggtype;
        engine::Engine& e = *engine_;
        e.setHost(&host);
        e.setPrefs(std::make_unique<engine::Prefs>());
        // The keys go in before either scene is loaded, because the locks, the volumes and the
        // saved mixes are read from them at the start.
        for (const auto& [k, v] : stored)
            prefs().SetInt(k, v);
        // The ad manager gets a scene and a frame of its own before the mixer exists, so it is
        // already running when the first lock is clicked.
        e.LoadScene([&](engine::Engine& en) {
            auto& o = en.CreateObject("ADManager");
            o.AddComponent<ads::ADManager>()->Locale_area = ads::gnhw::CN;
            auto& canvas = en.CreateObject("Canvas_AD", &o);
            canvas.AddComponent<engine::Canvas>();
            en.CreateObject("Image", &canvas).AddComponent<engine::Image>();
            auto& test = en.CreateObject("ADTest", &canvas);
            en.CreateObject("bannerTest", &test).AddComponent<engine::RectTransform>();
        });
        // A frame of zero length: start-up code runs, but no time passes.
        e.tick(0.0f);
        // The aspects are 3:1, none and 4:1. The null in the middle makes row 1 keep the
        // template's picture.
        if (sprites.empty())
            sprites = {picture("rain", 300, 100), nullptr, picture("fire", 400, 100)};
        e.LoadScene([&](engine::Engine& en) {
            auto& canvas = en.CreateObject("Canvas");
            canvas.AddComponent<engine::Canvas>();
            canvas.AddComponent<engine::RectTransform>()->sizeDelta = {1080, 1920};
            auto& list = en.CreateObject("Content", &canvas);
            auto* lrt = list.AddComponent<engine::RectTransform>();
            // The width of 600 matches the row template's, and the expected heights are worked out
            // from it.
            lrt->sizeDelta = {600, 1800};
            content = &list;
            // Because of this child, the row of sound k is child k + 1 of the content; row() and
            // UnlockSound() both reckon with that shift.
            en.CreateObject("Header", &list).AddComponent<engine::RectTransform>();

            auto& holder = en.CreateObject("Templates", &canvas);
            // Only the holder is switched off; the row template keeps its own active flag on.
            holder.SetActive(false);
            auto& row = en.CreateObject("Row", &holder);
            auto* rt = row.AddComponent<engine::RectTransform>();
            // Both anchors sit at one point, so sizeDelta is the row's real size, 600x80. With
            // stretched anchors it would be a difference from the parent's size instead.
            rt->anchorMin = rt->anchorMax = {0.5f, 1.0f};
            rt->sizeDelta = {600, 80};
            auto* im = row.AddComponent<engine::Image>();
            im->sprite = templatePicture;
            auto* c = row.AddComponent<SoundContainer>();
            c->soundImage = im;
            auto& s = en.CreateObject("Slider", &row);
            s.AddComponent<engine::RectTransform>();
            c->volumeSlider = s.AddComponent<engine::Slider>();
            // A value that is neither 0 nor 1, so a test can tell a loop that wrongly took its
            // volume from the template's slider from one that stayed at 0.
            c->volumeSlider->setValueWithoutNotify(0.7f);
            auto& name = en.CreateObject("Name", &row);
            name.AddComponent<engine::RectTransform>();
            c->soundNameText = name.AddComponent<engine::Text>();
            auto& lock = en.CreateObject("Lock", &row);
            lock.AddComponent<engine::RectTransform>();
            // This button's object is the lock: active means locked, and an unlock switches it
            // off.
            c->vipAccessButton = lock.AddComponent<engine::Button>();

            // The lists and links are filled in while the scene loads, ahead of the tick below in
            // which the mixer's start reads them.
            auto& m = en.CreateObject("Mixer");
            mixer = m.AddComponent<AmbientManager>();
            for (int k = 0; k < kSounds; ++k) {
                mixer->clips.push_back(clip("loop" + std::to_string(k)));
                mixer->clipsNames.push_back("Sound " + std::to_string(k));
            }
            mixer->soundSprites = sprites;
            mixer->soundsParentContent = &list;
            mixer->soundContainerTemplate = c;
        });
        e.tick(1.0f / 60);  // Start: sources and rows
    }
    // Members are destroyed in reverse order of declaration, so `host` goes before `engine_`.
    // Taking the host out of the engine here keeps the engine's own destruction from reaching a
    // host that is already gone.
    void TearDown() override {
        ads::ADManager::_instance = nullptr;
        if (engine_) engine_->setHost(nullptr);
    }

    SoundContainer& row(int k) { return *content->child(k + 1).GetComponent<SoundContainer>(); }
    // Reads the lock object's own flag, so the state of its parents plays no part in the answer.
    bool locked(int k) { return row(k).vipAccessButton->object().activeSelf(); }
    engine::AudioSource& source(int k) { return *mixer->audioSources()[static_cast<size_t>(k)]; }
    engine::Slider& slider(int k) { return *row(k).volumeSlider; }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i)
            engine_->tick(1.0f / 60);
    }
    // `f` runs inside the next frame, which this runs.
    void pressInFrame(std::function<void()> f) {
        // Each press makes a new object, so presses do not disturb one another. Callers may
        // capture locals by reference, since the function has run by the time this returns.
        auto* p = engine_->CreateObject("Press").AddComponent<InFrame>();
        p->call = std::move(f);
        tick(1);
    }
    // Posts the message as the host would and hands it to the engine right away. No frame is run,
    // so what a test checks next is the direct effect of the message.
    void deliver(const char* message) {
        host.post(message);
        host.deliverInbound(*engine_);
    }
};

TEST_F(MixerTest, FirstStartLocksEveryRowAndPlaysEveryLoopAtZero) {
    build();
    // One row for each sound, and the header still in front of them.
    ASSERT_EQ(content->childCount(), kSounds + 1);
    EXPECT_EQ(content->child(0).name(), "Header");
    for (int k = 0; k < kSounds; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(locked(k));
        engine::AudioSource& s = source(k);
        EXPECT_EQ(s.object().name(), "Source_" + std::to_string(k));
        EXPECT_EQ(s.object().parent(), &mixer->object());
        EXPECT_TRUE(s.isPlaying());
        EXPECT_TRUE(s.loop);
        EXPECT_TRUE(s.playOnAwake);
        EXPECT_EQ(s.clip, mixer->clips[static_cast<size_t>(k)]);
        // The template's slider says 0.7; no loop hears it.
        EXPECT_FLOAT_EQ(slider(k).value(), 0.7f);
        EXPECT_EQ(s.volume(), 0.0f);
        EXPECT_EQ(row(k).soundNameText->text, "Sound " + std::to_string(k));
        EXPECT_EQ(mixer->sliders()[static_cast<size_t>(k)], &slider(k));
    }
    // Half a second more: the loops must stay at 0, not merely begin there.
    tick(30);
    for (int k = 0; k < kSounds; ++k)
        EXPECT_EQ(source(k).volume(), 0.0f);
    // A locked sound is one without a key; the start writes none.
    EXPECT_FALSE(prefs().HasKey("SOUNDUNLOCKED0"));
}

TEST_F(MixerTest, StoredKeysDecideTheLocksAtStart) {
    struct Case {
        std::map<std::string, int> stored;
        std::vector<bool> locked;
    };
    // Only the value 1 unlocks: 2 and -1 leave the row locked. A key for sound 3, one past the
    // last row, affects no row.
    for (const Case& c : std::vector<Case>{
             {{}, {true, true, true}},
             {{{"SOUNDUNLOCKED2", 1}}, {true, true, false}},
             {{{"SOUNDUNLOCKED1", 2}, {"SOUNDUNLOCKED0", -1}}, {true, true, true}},
             {{{"SOUNDUNLOCKED0", 1}, {"SOUNDUNLOCKED1", 1}, {"SOUNDUNLOCKED2", 1}},
              {false, false, false}},
             {{{"SOUNDUNLOCKED3", 1}}, {true, true, true}},
         }) {
        SCOPED_TRACE(c.stored.size());
        build(1, c.stored);
        for (int k = 0; k < kSounds; ++k)
            EXPECT_EQ(locked(k), c.locked[static_cast<size_t>(k)]) << "row " << k;
    }
}

TEST_F(MixerTest, RewardForSoundTwoUnlocksItsRowNowAndAtTheNextStart) {
    build();
    ASSERT_TRUE(row(2).vipAccessButton->Click());
    EXPECT_EQ(host.count("showVideo"), 1);
    EXPECT_TRUE(locked(2));  // nothing until the host says the video was watched
    deliver("onVideoComplete");
    // This line is logged once when a completed video pays out, and the other video results must
    // not produce it.
    EXPECT_EQ(logCount("调用 回调"), 1);
    EXPECT_FALSE(locked(2));
    EXPECT_TRUE(locked(0));
    EXPECT_TRUE(locked(1));
    EXPECT_EQ(prefs().GetInt("SOUNDUNLOCKED2"), 1);
    EXPECT_FALSE(prefs().HasKey("SOUNDUNLOCKED0"));

    // The next start, with the same store.
    const int kept = prefs().GetInt("SOUNDUNLOCKED2");
    // build() gives the new engine an empty store, so the unlock can only come back through the
    // key handed over here.
    build(1, {{"SOUNDUNLOCKED2", kept}});
    EXPECT_TRUE(locked(0));
    EXPECT_TRUE(locked(1));
    EXPECT_FALSE(locked(2));
}

// Each result gets a fresh start, so neither a lock opened nor a request counted in one round can
// leak into the next.
TEST_F(MixerTest, VideoResultsThatAreNotACompletionChangeNothing) {
    for (const char* result : {"onVideoClose", "onVideoFailed", "onVideoShow"}) {
        SCOPED_TRACE(result);
        build();
        ASSERT_TRUE(row(1).vipAccessButton->Click());
        deliver(result);
        EXPECT_TRUE(locked(1));
        EXPECT_FALSE(prefs().HasKey("SOUNDUNLOCKED1"));
        EXPECT_EQ(logCount("调用 回调"), 0);
        // The lock still asks for a video.
        EXPECT_TRUE(row(1).vipAccessButton->Click());
        EXPECT_EQ(host.count("showVideo"), 2);
    }
}

TEST_F(MixerTest, TheAdManagersOneRewardSlotUnlocksOnlyTheRowThatAskedLast) {
    build();
    row(0).vipAccessButton->Click();
    // The second request takes the place of the first. The one completion therefore opens row 1,
    // while row 0 gets neither its unlock nor its key.
    row(1).vipAccessButton->Click();
    deliver("onVideoComplete");
    EXPECT_TRUE(locked(0));
    EXPECT_FALSE(locked(1));
    EXPECT_FALSE(prefs().HasKey("SOUNDUNLOCKED0"));
}

TEST_F(MixerTest, WithAdsOffTheLockOpensAtOnce) {
    build(0);
    // No message is delivered in this test: the lock opens and the key is stored within the click
    // itself.
    row(0).vipAccessButton->Click();
    EXPECT_EQ(host.count("showVideo"), 0);
    EXPECT_FALSE(locked(0));
    EXPECT_EQ(prefs().GetInt("SOUNDUNLOCKED0"), 1);
}

TEST_F(MixerTest, ASliderSetsItsLoopsVolumeAtOnceAndRestartsAStoppedLoop) {
    build();
    slider(1).setValue(0.4f);
    EXPECT_FLOAT_EQ(source(1).volume(), 0.4f);
    EXPECT_EQ(source(0).volume(), 0.0f);
    // Moving the slider must do two things here: start the loop again and give it the new volume.
    source(2).Stop();
    slider(2).setValue(1.0f);
    EXPECT_TRUE(source(2).isPlaying());
    EXPECT_FLOAT_EQ(source(2).volume(), 1.0f);
    // A locked row's slider is not disabled by the code: its lock keeps fingers off it.
    EXPECT_TRUE(locked(1));
}

// Each pass multiplies a slider by 0.9 while it is above 0.01 and sets it to 0 otherwise. From
// 1.0, 43 passes leave about 0.0108 and 44 leave about 0.0097, so it is the 45th pass that writes
// the exact 0.
TEST_F(MixerTest, ClearingFromFullTakesFortyFiveFramesToExactlyZero) {
    build();
    for (int k = 0; k < kSounds; ++k)
        slider(k).setValue(1.0f);
    slider(1).setValue(0.005f);                   // at or below 0.01: to 0 on the first pass
    pressInFrame([&] { mixer->ClearSounds(); });  // the first pass, in the frame of the press
    EXPECT_EQ(slider(1).value(), 0.0f);
    EXPECT_FLOAT_EQ(slider(0).value(), 0.9f);
    tick(43);  // 44 passes: 0.9^44 is just under 0.01
    EXPECT_GT(slider(0).value(), 0.0f);
    EXPECT_LE(slider(0).value(), 0.01f);
    tick(1);  // the 45th
    for (int k = 0; k < kSounds; ++k) {
        EXPECT_EQ(slider(k).value(), 0.0f);
        EXPECT_EQ(source(k).volume(), 0.0f);
        // Cleared loops go on playing silently, so raising a slider later is heard without a
        // restart.
        EXPECT_TRUE(source(k).isPlaying());
    }
    // One more frame and the routine is over: a slider raised now stays where it is.
    tick(1);
    slider(0).setValue(0.5f);
    tick(3);
    EXPECT_FLOAT_EQ(slider(0).value(), 0.5f);
}

TEST_F(MixerTest, ClearingAtZeroEndsAfterOnePassAndTwoClearsFadeTogether) {
    build();
    // The rows start with the template's 0.7 on their sliders, so they are brought to 0 first to
    // give the clear nothing to fade.
    for (int k = 0; k < kSounds; ++k)
        slider(k).setValue(0.0f);
    pressInFrame([&] { mixer->ClearSounds(); });
    tick(1);  // the one pass found nothing above 0.01: this frame ends the routine
    // Were the routine still running, two frames would bring 0.5 down to 0.405.
    slider(0).setValue(0.5f);
    tick(2);
    EXPECT_FLOAT_EQ(slider(0).value(), 0.5f);

    slider(0).setValue(1.0f);
    // Both clears run side by side, so each frame multiplies twice: 1.0 becomes 0.9 and then 0.81
    // in the frame of the press, and 0.81 times 0.81 is 0.6561 one frame later.
    pressInFrame([&] {
        mixer->ClearSounds();
        mixer->ClearSounds();
    });
    EXPECT_FLOAT_EQ(slider(0).value(), 0.81f);
    tick(1);
    EXPECT_NEAR(slider(0).value(), 0.6561f, 1e-5f);
}

TEST_F(MixerTest, UnlockSoundTakesAChildPositionAndUnlockSoundsTakesAll) {
    build();
    // Child position 0 would be sound -1, hence the odd key looked for on the next line.
    mixer->UnlockSound(0);  // the header: no row, no key
    EXPECT_FALSE(prefs().HasKey("SOUNDUNLOCKED-1"));
    mixer->UnlockSound(2);  // sound 1
    EXPECT_TRUE(locked(0));
    EXPECT_FALSE(locked(1));
    EXPECT_TRUE(locked(2));
    EXPECT_EQ(prefs().GetInt("SOUNDUNLOCKED1"), 1);
    mixer->UnlockSound(kSounds + 1);  // past the last row: nothing
    mixer->UnlockSound(-1);
    mixer->UnlockSounds();
    for (int k = 0; k < kSounds; ++k) {
        EXPECT_FALSE(locked(k));
        EXPECT_EQ(prefs().GetInt("SOUNDUNLOCKED" + std::to_string(k)), 1);
    }
}

TEST_F(MixerTest, RowsTakeTheirPictureAndKeepItsAspect) {
    build();
    EXPECT_EQ(row(0).soundImage->sprite->name, "rain");
    EXPECT_EQ(row(1).soundImage->sprite->name, "template");  // no picture: the template's
    EXPECT_EQ(row(2).soundImage->sprite->name, "fire");
    // Returns the whole size, not just the height; the checks pick x or y from it.
    auto height = [&](int k) {
        return content->child(k + 1).GetComponent<engine::RectTransform>()->sizeDelta;
    };
    EXPECT_FLOAT_EQ(height(0).y, 80.0f);  // sized one frame after the start
    // The height is the width divided by the picture's aspect: 600 / 3 = 200, 600 / 2 = 300 and
    // 600 / 4 = 150. The width stays as it was.
    tick(2);
    EXPECT_FLOAT_EQ(height(0).y, 200.0f);  // 600 wide, 3:1
    EXPECT_FLOAT_EQ(height(1).y, 300.0f);  // the template's 2:1
    EXPECT_FLOAT_EQ(height(2).y, 150.0f);  // 4:1
    EXPECT_FLOAT_EQ(height(2).x, 600.0f);
}

// ------------------------------------------------------------------ the mix kept

std::map<std::string, int> unlockedAll(std::map<std::string, int> more = {}) {
    // `more` comes by value and is handed back with the unlock keys added. They win over any of
    // the same name already in it.
    for (int k = 0; k < MixerTest::kSounds; ++k)
        more["SOUNDUNLOCKED" + std::to_string(k)] = 1;
    return more;
}

// The mixer's keys of a store, to start the next run with.
std::map<std::string, int> mixKeys(engine::Prefs& p) {
    // Starts from all sounds unlocked, whatever the store says about locks, and then copies just
    // the mix keys that exist, so a missing key stays missing in the next run.
    std::map<std::string, int> out = unlockedAll();
    std::vector<std::string> keys = {AmbientManager::kMasterKey, AmbientManager::kUserCountKey};
    for (int k = 0; k < MixerTest::kSounds; ++k)
        keys.push_back(AmbientManager::kVolumeKeyPrefix + std::to_string(k));
    // Looks one slot past the largest number of presets, and below two characters past the longest
    // name. Anything written beyond the limits would be carried into the next run and show up
    // there.
    for (int i = 0; i < AmbientManager::kMaxUserPresets + 1; ++i) {
        const std::string slot = AmbientManager::kUserKeyPrefix + std::to_string(i);
        keys.push_back(slot + "L");
        for (int k = 0; k < MixerTest::kSounds; ++k)
            keys.push_back(slot + "V" + std::to_string(k));
        for (size_t j = 0; j < AmbientManager::kMaxNameLength + 2; ++j)
            keys.push_back(slot + "C" + std::to_string(j));
    }
    for (const std::string& k : keys)
        if (p.HasKey(k)) out[k] = p.GetInt(k);
    return out;
}

TEST_F(MixerTest, TheStoredMixFadesBackInAfterAStartAtZero) {
    // Volumes are stored in thousandths: 600 is 0.6, and the master's 500 is 0.5.
    build(1, unlockedAll({{"MIXVOLUME1", 600}, {"MIXVOLUME2", 1000}, {"MIXMASTER", 500}}));
    auto* s1 = mixer->audioSources()[1];
    EXPECT_LT(s1->volume(), 0.01f);  // the first frame: from 0, as every start has it
    // The master is held in level(), apart from volume(). That is why loop 2 ends at a volume of
    // 1.0 below although the master is at one half.
    EXPECT_EQ(s1->level(), 0.5f);    // the master volume
    tick(30);                        // half a second: on the way
    EXPECT_GT(s1->volume(), 0.05f);
    EXPECT_LT(s1->volume(), 0.55f);
    tick(70);
    EXPECT_FLOAT_EQ(s1->volume(), 0.6f);
    EXPECT_FLOAT_EQ(mixer->audioSources()[2]->volume(), 1.0f);
    EXPECT_EQ(mixer->audioSources()[0]->volume(), 0.0f);
    EXPECT_EQ(mixer->sliders()[1]->value(), 0.6f);
    // A player's move is stored once the slider rests, not at every step of a drag.
    for (int i = 1; i <= 10; ++i) {
        // One step per frame, ending at 0.05 * 10 = 0.5, which is stored as 500 once the slider
        // has rested.
        mixer->sliders()[0]->setValue(0.05f * static_cast<float>(i));
        tick(1);
    }
    EXPECT_FALSE(prefs().HasKey("MIXVOLUME0"));
    tick(40);
    EXPECT_EQ(prefs().GetInt("MIXVOLUME0"), 500);
    // The fade from 0 moved this volume for many frames, yet its stored value is still the 600 it
    // began with.
    EXPECT_EQ(prefs().GetInt("MIXVOLUME1"), 600);
}

TEST_F(MixerTest, MyMixesAreSavedRenamedDeletedAndComeBackOnTheNextStart) {
    build(1, unlockedAll());
    // The presets take slots in the order they are saved: 0 is the rain, 1 the long name, 2 the
    // third. Deleting slot 0 moves the others down, so the long name ends in slot 0 and "Study" in
    // slot 1.
    mixer->sliders()[0]->setValue(0.25f);
    EXPECT_TRUE(mixer->SaveUserPreset("  Rain\tonly  "));  // controls out, ends trimmed
    mixer->sliders()[2]->setValue(0.75f);
    EXPECT_TRUE(mixer->SaveUserPreset("夜里的雨和火，一个很长很长很长很长很长很长的名字啊"));
    EXPECT_TRUE(mixer->SaveUserPreset("third"));
    // Nothing is left of this name after trimming, so no preset is made.
    EXPECT_FALSE(mixer->SaveUserPreset("   "));
    EXPECT_TRUE(mixer->RenameUserPreset(2, "Study"));
    EXPECT_FALSE(mixer->RenameUserPreset(3, "nobody"));
    EXPECT_TRUE(mixer->DeleteUserPreset(0));
    EXPECT_FALSE(mixer->DeleteUserPreset(5));
    // Gives the delayed store of the moved sliders time to happen before the keys are copied. The
    // copy has to be taken now, as the next build() destroys this engine and its store.
    tick(60);
    const std::map<std::string, int> kept = mixKeys(prefs());

    build(1, kept);
    const auto& mine = mixer->userPresets();
    ASSERT_EQ(mine.size(), 2u);
    // 24 code points of the long one; its volumes as they stood.
    EXPECT_EQ(mine[0].name, "夜里的雨和火，一个很长很长很长很长很长很长的名字");
    // Sound 1 was never moved and is saved as 0, not as the 0.7 of the template's slider.
    EXPECT_EQ(mine[0].volumes, (std::vector<float>{0.25f, 0.0f, 0.75f}));
    EXPECT_EQ(mine[1].name, "Study");
    // The deleted last slot left nothing behind.
    EXPECT_FALSE(prefs().HasKey("MIXUSER2L"));
    EXPECT_FALSE(prefs().HasKey("MIXUSER2V0"));
    // Applying one fades the sliders to it.
    mixer->sliders()[0]->setValue(1.0f);
    mixer->ApplyUserPreset(0);
    tick(60);
    EXPECT_FLOAT_EQ(mixer->sliders()[0]->value(), 0.25f);
    EXPECT_FLOAT_EQ(mixer->sliders()[2]->value(), 0.75f);
    // Twelve at most.
    while (mixer->SaveUserPreset("more")) {
    }
    EXPECT_EQ(mixer->userPresets().size(), static_cast<size_t>(AmbientManager::kMaxUserPresets));
}

TEST_F(MixerTest, AStoreThatWasTamperedWithLoadsBoundedMixes) {
    // Each key holds a value outside its range except the 0x41. The preset count is cut to the
    // maximum, the volumes are clamped to 0 and 1, and the negative character becomes the
    // replacement character. Nothing follows the "A", although the length key claims 99999.
    build(1, unlockedAll({{"MIXUSERCOUNT", 1000000},
                          {"MIXUSER0L", 99999},
                          {"MIXUSER0C0", -5},
                          {"MIXUSER0C1", 0x41},
                          {"MIXUSER0V0", 7000},
                          {"MIXUSER0V1", -300},
                          {"MIXVOLUME0", 123456},
                          {"MIXMASTER", -1}}));
    EXPECT_EQ(mixer->userPresets().size(), static_cast<size_t>(AmbientManager::kMaxUserPresets));
    EXPECT_EQ(mixer->userPresets()[0].name,
              "\xEF\xBF\xBD"
              "A");  // U+FFFD, then "A"
    // 7000 is held at 1, -300 at 0, and the third volume has no key and reads as 0.
    EXPECT_EQ(mixer->userPresets()[0].volumes, (std::vector<float>{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(mixer->userPresets()[1].name, "?");  // nothing stored: a name all the same
    EXPECT_EQ(mixer->masterVolume(), 0.0f);
    // Long enough for the fade to arrive: 123456 ends at full volume, not above it.
    tick(120);
    EXPECT_EQ(mixer->sliders()[0]->value(), 1.0f);
}

TEST_F(MixerTest, AMixCodeOfTheRightFormFadesToItAndAnyOtherChangesNothing) {
    build(1, unlockedAll());
    mixer->sliders()[1]->setValue(0.4f);
    // The code lists the volumes in thousandths, in the order of the sounds, joined by dashes.
    EXPECT_EQ(mixer->MixCode(), "0-400-0");
    // In turn: empty, above 1000, an empty number between dashes, a letter, more numbers than
    // sounds, too many digits even for a zero, a leading dash, a trailing dash, a space, and a
    // number too large for an int.
    for (const char* bad : {"", "1001-0-0", "5--5", "a", "1-2-3-4", "00000", "-1", "5-", "1 2",
                            "99999999999999999999"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(mixer->ApplyMixCode(bad));
        // A code taken by mistake would fade in gradually, so the mix is compared only after a
        // second of frames.
        tick(60);
        EXPECT_EQ(mixer->MixCode(), "0-400-0");
    }
    EXPECT_TRUE(mixer->ApplyMixCode("1000-0-250"));
    tick(60);
    EXPECT_EQ(mixer->MixCode(), "1000-0-250");
    EXPECT_TRUE(mixer->ApplyMixCode("300"));  // fewer numbers: the rest at 0
    tick(60);
    EXPECT_EQ(mixer->MixCode(), "300-0-0");
}

}  // namespace
