// What a source traces and how it follows its object's lifecycle.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <utility>

#include "audio_fixture.h"

namespace {

using audiotest::Speaker;
using Events = std::vector<std::string>;

// One scenario: run drives a fresh speaker, then the test compares the complete event list with
// want, so an extra, missing or misordered event fails just as a wrong one does.
struct TraceCase {
    const char* name;
    std::function<void(Speaker&)> run;
    Events want;
    bool playingAfter;
};

class SourceTrace : public ::testing::TestWithParam<TraceCase> {};

// The clip is set before the scenario runs, so a case may replace it or drop it. isPlaying() is
// read last, which means s.source must still point to a live component when run returns.
TEST_P(SourceTrace, TracesEachRealStartAndStop) {
    const TraceCase& p = GetParam();
    Speaker s;
    s.source->clip = audiotest::constantClip("pop", 1000, 0.1f);  // shorter than two frames
    p.run(s);
    EXPECT_EQ(s.trace.events, p.want);
    EXPECT_EQ(s.source->isPlaying(), p.playingAfter);
}

// An event is a verb, the object's path from its root, and the clip's name, joined by spaces.
const char* kPlay = "play Panel/Speaker pop";
const char* kStop = "stop Panel/Speaker pop";

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SourceTrace,
    ::testing::Values(
        TraceCase{"end_of_clip_stops_once",
                  [](Speaker& s) {
                      s.source->Play();
                      // The clip is over within two frames; the further ones would show a second
                      // stop if the end were reported again.
                      for (int i = 0; i < 4; ++i)
                          s.frame();
                  },
                  {kPlay, kStop},
                  false},
        TraceCase{"looping_never_ends",
                  [](Speaker& s) {
                      s.source->loop = true;
                      s.source->Play();
                      // Long enough for a one-shot to have ended. Going round the loop adds
                      // neither a stop nor another play.
                      for (int i = 0; i < 4; ++i)
                          s.frame();
                  },
                  {kPlay},
                  true},
        TraceCase{"restart_plays_again",
                  [](Speaker& s) {
                      s.source->Play();
                      // Leaves the clip 300 frames into its 1000, so the next Play() is a restart
                      // and not a first start. A restart traces a play with no stop before it.
                      s.mix(300);
                      s.source->Play();
                      s.source->Play();  // a second caller in the same frame
                  },
                  {kPlay, kPlay, kPlay},
                  true},
        TraceCase{"stop_of_silent_source_is_quiet",
                  [](Speaker& s) {
                      // Of the four Stop() calls in this case only the second is traced, because
                      // only that one finds a sound to stop. The other stop in the list comes from
                      // the clip running out.
                      s.source->Stop();
                      s.source->Play();
                      s.source->Stop();
                      s.source->Stop();
                      s.source->Play();
                      for (int i = 0; i < 3; ++i)
                          s.frame();
                      s.source->Stop();  // already ended by itself
                  },
                  {kPlay, kStop, kPlay, kStop},
                  false},
        TraceCase{"no_clip_no_sound",
                  [](Speaker& s) {
                      // A null clip and a clip of zero frames are treated alike: Play() starts
                      // nothing and traces nothing.
                      s.source->clip = nullptr;
                      s.source->Play();
                      s.source->clip = audiotest::constantClip("pop", 0, 0.0f);  // empty
                      s.source->Play();
                  },
                  {},
                  false},
        TraceCase{"clip_let_go_while_playing_stops_on_next_play",
                  [](Speaker& s) {
                      s.source->Play();
                      s.source->clip = nullptr;
                      s.mix(100);  // still sounds: the clip it started with
                      EXPECT_TRUE(s.source->isPlaying());
                      // With no clip to start, Play() still ends the old sound. The stop event
                      // carries the name pop although the clip field is already null.
                      s.source->Play();
                  },
                  {kPlay, kStop},
                  false},
        TraceCase{"clip_swapped_while_playing_stops_under_its_old_name",
                  [](Speaker& s) {
                      s.source->Play();
                      // If the stop event took its name from the clip field at that moment, it
                      // would say squish.
                      s.source->clip = audiotest::constantClip("squish", 10, 0.1f);
                      s.source->Stop();
                  },
                  {kPlay, kStop},
                  false},
        TraceCase{"deactivation_stops_and_inactive_source_refuses_play",
                  [](Speaker& s) {
                      s.source->Play();
                      // Deactivating the parent is enough to stop a source on its child. The
                      // Play() that follows adds a log line but no event.
                      s.object->parent()->SetActive(false);
                      s.source->Play();
                      EXPECT_EQ(s.e.log().history().back(),
                                "AudioSource Panel/Speaker: Play() on an inactive source is "
                                "ignored");
                      s.object->parent()->SetActive(true);  // not playOnAwake: stays silent
                  },
                  {kPlay, kStop},
                  false},
        TraceCase{"play_on_awake_starts_each_time_enabled",
                  [](Speaker& s) {
                      // Set on a source that is already live, so it starts nothing by itself.
                      // Disabling is then silent, enabling plays, deactivating the object stops,
                      // and activating it plays again: play, stop, play.
                      s.source->playOnAwake = true;
                      s.source->setEnabled(false);
                      s.source->setEnabled(true);
                      s.object->SetActive(false);
                      s.object->SetActive(true);
                  },
                  {kPlay, kStop, kPlay},
                  true},
        TraceCase{"destroying_a_playing_source_stops_it",
                  [](Speaker& s) {
                      s.source->Play();
                      s.mix(10);
                      s.e.Destroy(*s.object);
                      // The source leaves the mixer during Destroy() itself, before another frame
                      // runs.
                      EXPECT_EQ(s.e.audio().sourceCount(), 0u);
                      s.frame();  // the mixer must not reach the dead source
                      // The test body reads s.source after this returns, so it needs a live
                      // component in place of the destroyed one. The spare has never played, which
                      // gives the expected false.
                      s.source = s.e.CreateObject("Spare").AddComponent<engine::AudioSource>();
                  },
                  {kPlay, kStop},
                  false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(AudioSource, VolumeIsClampedTracedOnChangeAndNaNRefused) {
    Speaker s;
    struct Step {
        float set;
        float want;
        const char* event;  // nullptr: no event
    };
    // The steps run in order on one source and each relies on the volume left by the one before:
    // the second 0.5 is silent only because the first set it. Events carry the clamped value, so
    // 2.0 is traced as 1.
    const Step steps[] = {
        {0.5f, 0.5f, "volume Panel/Speaker 0.5"},
        {0.5f, 0.5f, nullptr},  // no change
        {2.0f, 1.0f, "volume Panel/Speaker 1"},
        {-1.0f, 0.0f, "volume Panel/Speaker 0"},
        {NAN, 0.0f, nullptr},
    };
    for (const Step& st : steps) {
        // Cleared for each step, so the comparison sees only what this call traced.
        s.trace.events.clear();
        s.source->setVolume(st.set);
        EXPECT_EQ(s.source->volume(), st.want) << st.set;
        EXPECT_EQ(s.trace.events, st.event ? Events{st.event} : Events{}) << st.set;
    }
    EXPECT_EQ(s.e.log().history().back(), "AudioSource Panel/Speaker: volume NaN refused, keeps 0");
}

TEST(AudioSource, SceneSettingsAreNotTracedAndPlayOnAwakeStartsWithTheScene) {
    engine::Engine e;
    audiotest::TraceLog trace;
    e.setTrace(&trace);
    auto clip = audiotest::constantClip("amb", 100, 0.1f);
    // The trace is attached before the scene is built, so a volume event from setVolume(0.3f)
    // would be caught. playOnAwake is set after AddComponent and still takes effect, so the start
    // must wait until the settings are in.
    e.LoadScene([&](engine::Engine& en) {
        auto* src = en.CreateObject("Ambient").AddComponent<engine::AudioSource>();
        src->clip = clip;
        src->loop = true;
        src->playOnAwake = true;
        src->setVolume(0.3f);
    });
    EXPECT_EQ(trace.events, Events{"play Ambient amb"});
    EXPECT_FLOAT_EQ(e.Find("Ambient")->GetComponent<engine::AudioSource>()->volume(), 0.3f);
}

// The original is playing when it is copied, so the copy has a running sound it could wrongly
// inherit. The clip comparison is between references: both sources share one clip object.
TEST(AudioSource, SpawnedCopyKeepsSettingsButNotThePlayingSound) {
    Speaker s;
    s.source->clip = audiotest::constantClip("pop", 1000, 0.1f);
    s.source->loop = true;
    s.source->setVolume(0.25f);
    s.source->Play();
    auto& copy = s.e.Instantiate(*s.object, nullptr);
    auto* c = copy.GetComponent<engine::AudioSource>();
    ASSERT_NE(c, s.source);
    EXPECT_FALSE(c->isPlaying());
    EXPECT_EQ(c->clip, s.source->clip);
    EXPECT_TRUE(c->loop);
    EXPECT_EQ(c->volume(), 0.25f);
    c->Play();
    EXPECT_EQ(s.trace.events.back(), "play Speaker pop");  // the copy is a root
    EXPECT_EQ(s.e.audio().sourceCount(), 2u);
}

}  // namespace

namespace {

// Frames a one-shot sounds for before it ends, mixed in blocks of 100.
int soundingFrames(Speaker& s) {
    // The source must already be playing, or the result is 0. The length is rounded up to whole
    // blocks, so 4850 frames would count as 4900. The limit of 1000 blocks keeps a sound that
    // never ends from hanging the test.
    int frames = 0;
    for (int block = 0; block < 1000 && s.source->isPlaying(); ++block) {
        s.mix(100);
        frames += 100;
    }
    return frames;
}

}  // namespace

TEST(SourceShaping, PitchSpeedsTheClipUpAndLevelScalesItOnTopOfTheVolume) {
    struct Case {
        float pitch;
        int frames;  // a 4800-frame clip lasts this long, to the block
    };
    // The length is 4800 divided by the pitch in force: 4800 / 2 = 2400, 4800 / 0.5 = 9600, and
    // for the pitch held to 4, 1200.
    for (Case c : {Case{1.0f, 4800}, Case{2.0f, 2400}, Case{0.5f, 9600}, Case{8.0f, 1200}}) {
        Speaker s;
        s.source->clip = audiotest::constantClip("tone", 4800, 0.5f);
        s.source->setPitch(c.pitch);  // 8 is held to 4
        s.source->Play();
        EXPECT_EQ(soundingFrames(s), c.frames) << c.pitch;
    }
    Speaker s;
    s.source->clip = audiotest::constantClip("tone", 48000, 0.5f);
    s.source->loop = true;
    s.source->setVolume(0.5f);
    s.source->setLevel(0.5f);
    s.source->setPitch(std::nanf(""));  // refused: stays 1
    s.source->Play();
    s.mix(100);
    auto out = s.mix(100);  // past the ramp
    // Clip sample, volume and level multiply: 0.5 * 0.5 * 0.5 = 0.125.
    EXPECT_FLOAT_EQ(out[0], 0.5f * 0.5f * 0.5f);
    EXPECT_EQ(s.source->pitch(), 1.0f);
}

TEST(SourceShaping, RandomPitchAndVolumeMakeEveryPlayALittleDifferentAndRunsRepeat) {
    // Each call builds a new Speaker, so two calls agree only if the random sequence starts over
    // with it. A sequence shared between engines would make the second run differ.
    auto plays = [] {
        Speaker s;
        s.source->clip = audiotest::constantClip("pop", 4800, 0.5f);
        s.source->randomPitch = 0.1f;
        s.source->randomVolume = 0.3f;
        std::vector<std::pair<int, float>> heard;  // length and level of each play
        for (int i = 0; i < 8; ++i) {
            s.source->Play();
            // This is the first sample of the play, so the lower bound further down also requires
            // that a play doesn't fade in from zero. The 100 frames mixed here are added back to
            // the length below.
            float level = s.mix(100)[0];
            heard.emplace_back(100 + soundingFrames(s), level);
        }
        return heard;
    };
    auto a = plays();
    EXPECT_EQ(a, plays()) << "the same run gives the same sounds";
    std::set<std::pair<int, float>> distinct(a.begin(), a.end());
    // Lengths come in steps of 100 frames and often coincide, so it is mostly the level that tells
    // plays apart. One repeated pair among the eight is tolerated.
    EXPECT_GE(distinct.size(), 7u) << "eight pops, not eight copies";
    for (auto [frames, level] : a) {
        // Pitch varies both ways, from 0.9 to 1.1: 4800 / 1.1 is about 4364 and 4800 / 0.9 about
        // 5333, which rounds up to 5400. Volume only goes down, by at most 0.3, so the level stays
        // between 0.35 and 0.5.
        EXPECT_GE(frames, 4300);  // 4800 / 1.1, to the block
        EXPECT_LE(frames, 5400);  // 4800 / 0.9
        EXPECT_GE(level, 0.5f * 0.7f - 1e-6f);
        EXPECT_LE(level, 0.5f + 1e-6f);
    }
}
