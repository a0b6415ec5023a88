// The toys' pools of one-shot sounds: a pop never plays the same clip as the pop before it,
// yet every clip of the pool is heard about as often as the others.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/scene/engine.h"
#include "game/toys/toy_scenes.h"
#include "support/game_run.h"
#include "toys/pick_new.h"
#include "toys/soap_bubbles.h"

namespace {

TEST(PopChoice, NeverTheLastAndEveryOtherAsOften) {
    for (int count : {2, 3, 4, 7}) {
        SCOPED_TRACE(count);
        engine::Random r(42);
        int last = -1;
        std::vector<int> seen(static_cast<size_t>(count), 0);
        int prev = -1;
        constexpr int kDraws = 7000;
        for (int i = 0; i < kDraws; ++i) {
            const int k = toys::pickNew(r, count, last);
            ASSERT_GE(k, 0);
            ASSERT_LT(k, count);
            ASSERT_NE(k, prev);
            ASSERT_EQ(last, k);
            prev = k;
            ++seen[static_cast<size_t>(k)];
        }
        for (int n : seen)
            EXPECT_NEAR(n, kDraws / count, kDraws / count / 8);
    }
    // One sound: that one, every time; none: nothing to pick.
    engine::Random r(1);
    int last = -1;
    EXPECT_EQ(toys::pickNew(r, 1, last), 0);
    EXPECT_EQ(toys::pickNew(r, 1, last), 0);
    last = 5;
    EXPECT_EQ(toys::pickNew(r, 0, last), -1);
    // A last index out of range (a pool that shrank) is no last at all.
    last = 9;
    const int k = toys::pickNew(r, 3, last);
    EXPECT_TRUE(k >= 0 && k < 3);
}

// Which source of a pool each play was, in order, from the trace.
struct Plays : engine::TraceSink {
    std::vector<std::string> sources;
    void audio(std::string_view path, bool play, std::string_view) override {
        if (play) sources.emplace_back(path);
    }
};

TEST(PopChoice, TheBubblesGunAndItsParticlesNeverRepeatAClip) {
    engine::Engine e;
    Plays plays;
    e.setTrace(&plays);
    auto& gunObject = e.CreateObject("Gun");
    auto* gun = gunObject.AddComponent<toys::SoapBubblesGun>();
    auto* particles = gunObject.AddComponent<toys::ParticleSound>();
    for (int i = 0; i < 3; ++i) {
        auto* s = e.CreateObject("Pop" + std::to_string(i), &gunObject)
                      .AddComponent<engine::AudioSource>();
        auto clip = std::make_shared<engine::AudioClip>();
        clip->name = "pop";
        clip->samples.assign(480, 0.1f);
        s->clip = clip;
        gun->popSounds.push_back(s);
        particles->collisionSounds.push_back(s);
    }
    e.tick(1.0f / 60);
    for (int i = 0; i < 300; ++i) {
        gun->PlayPopSound();
        particles->OnParticleCollision(gunObject);
        gun->PlayPopSound();
    }
    ASSERT_EQ(plays.sources.size(), 900u);
    // The gun's plays (two of every three) and the particles' (the third) each never repeat.
    std::string gunLast, particleLast;
    for (size_t i = 0; i < plays.sources.size(); ++i) {
        std::string& last = i % 3 == 1 ? particleLast : gunLast;
        EXPECT_NE(plays.sources[i], last) << i;
        last = plays.sources[i];
    }
    e.setTrace(nullptr);
}

TEST(PopChoice, ASweepAcrossTheWrapNeverPlaysOneClipTwiceInARow) {
    const game::WrapPlacement at = game::placeWrapSheet(1080, 1920);
    std::ostringstream script;
    int f = 5;
    // Three rows swept back and forth: dozens of pops in quick succession.
    for (int row : {2, 4, 6}) {
        for (float x = at.cellCentre(row, 0).x - at.pitch; x < at.cellCentre(row, 7).x + at.pitch;
             x += at.pitch * 0.25f)
            script << f++ << " touch 0 " << static_cast<int>(x) << " "
                   << static_cast<int>(at.cellCentre(row, 0).y) << "\n";
        script << f++ << " lift 0\n";
    }
    script << f + 5 << " quit\n";
    const game_run::GameRun r = game_run::runGame("pop_choice_wrap", "--toy wrap", script.str());
    ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
    std::vector<std::string> pops;
    for (const auto& j : r.toyAudio("play"))
        if (j.value("clip", "").rfind("wrap_pop_", 0) == 0) pops.push_back(j["clip"]);
    ASSERT_GE(pops.size(), 20u);
    std::map<std::string, int> each;
    for (size_t i = 0; i < pops.size(); ++i) {
        if (i > 0) {
            EXPECT_NE(pops[i], pops[i - 1]) << i;
        }
        ++each[pops[i]];
    }
    EXPECT_EQ(each.size(), 4u);  // and every clip is heard
}

}  // namespace
