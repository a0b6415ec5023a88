// The game's slimes sound as they did when every voice was made at start-up, but only the
// first slime's voice is made before the first frame: another's is made when it is picked,
// sample for sample the voice made on its own, and once. A catalogue asked for its sounds at
// once has them all.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_events.h"
#include "game/game.h"
#include "game/slime/slime_catalogue.h"
#include "game/sound/slime_sounds.h"
#include "slime/slime_manager.h"

namespace {

slime::SlimeManager& managerOf(engine::Engine& e) {
    engine::SceneObject* o = e.FindPath("SlimeToy/SlimeManager");
    EXPECT_NE(o, nullptr);
    return *o->GetComponent<slime::SlimeManager>();
}

engine::AudioSource& source(engine::Engine& e, const char* name) {
    engine::SceneObject* o = e.FindPath(std::string("SlimeToy/Slime/SlimeInput/") + name);
    EXPECT_NE(o, nullptr) << name;
    return *o->GetComponent<engine::AudioSource>();
}

TEST(SlimeVoices, OnlyTheFirstSlimesVoiceIsMadeBeforeTheFirstFrameAndAnotherWhenPicked) {
    const std::vector<slime::Slime> all = game::makeSlimeCatalogue();
    engine::Engine e;
    engine::UiEvents::install(e);
    e.worker().setInline(true);
    e.prefs().SetInt("GDPR", 1);
    game::buildGameScene(e, {});
    e.startScene();
    slime::SlimeManager& m = managerOf(e);
    ASSERT_EQ(m.slimes.size(), all.size());
    ASSERT_GE(m.slimes.size(), 3u);
    ASSERT_TRUE(m.slimes[0].loop && m.slimes[0].release);
    EXPECT_EQ(source(e, "LoopSound").clip, m.slimes[0].loop);
    EXPECT_EQ(source(e, "ReleaseSound").clip, m.slimes[0].release);
    for (size_t k = 1; k < m.slimes.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(m.slimes[k].loop || m.slimes[k].release);
        EXPECT_TRUE(m.slimes[k].makeSounds);
    }
    // Picked in turn, back to one already heard: each slime's own voice, made once.
    for (int k : {2, 1, 2, 0}) {
        SCOPED_TRACE(k);
        const engine::AudioClipRef before = m.slimes[static_cast<size_t>(k)].loop;
        m.SetSlime(k);
        const slime::Slime& s = m.slimes[static_cast<size_t>(k)];
        ASSERT_TRUE(s.loop && s.release);
        if (before) {
            EXPECT_EQ(s.loop, before);
        }
        EXPECT_FALSE(s.makeSounds);
        EXPECT_EQ(source(e, "LoopSound").clip, s.loop);
        EXPECT_EQ(source(e, "ReleaseSound").clip, s.release);
        EXPECT_EQ(s.loop->name, all[static_cast<size_t>(k)].loop->name);
        EXPECT_EQ(s.loop->samples, all[static_cast<size_t>(k)].loop->samples);
        EXPECT_EQ(s.release->samples, all[static_cast<size_t>(k)].release->samples);
    }
    EXPECT_FALSE(m.slimes[3].loop);  // never picked
}

TEST(SlimeVoices, ACatalogueAskedForItsSoundsNowHasEveryVoice) {
    for (const slime::Slime& s : game::makeSlimeCatalogue(game::CatalogueSounds::Now)) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(s.loop && s.release);
        EXPECT_FALSE(s.loop->samples.empty());
        EXPECT_FALSE(s.makeSounds);
    }
}

}  // namespace
