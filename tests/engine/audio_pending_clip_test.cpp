// A clip still being made plays as silence and keeps time, so that once it is filled it sounds
// exactly as if it had been there from the start; a voice held at volume 0 keeps time too.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/mixer.h"
#include "engine/scene/engine.h"

namespace {

std::vector<float> ramp(int frames) {
    std::vector<float> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[static_cast<size_t>(i)] = static_cast<float>(i % 97) / 200.0f;
    return s;
}

// One engine with one looping source at volume 0.
struct Player {
    engine::Engine e;
    engine::AudioSource* source = nullptr;
    explicit Player(engine::AudioClipRef clip) {
        source = e.CreateObject("s").AddComponent<engine::AudioSource>();
        source->clip = std::move(clip);
        source->loop = true;
        source->setVolume(0.0f);
        source->Play();
    }
    std::vector<float> block() {
        std::vector<float> out(2 * 800);
        e.audio().mix(out.data(), 800);
        return out;
    }
};

TEST(PendingClip, PlaysSilentlyKeepingTimeAndSoundsInPlaceOnceFilled) {
    for (int rate : {48000, 44100}) {
        SCOPED_TRACE(rate);
        auto full = std::make_shared<engine::AudioClip>();
        full->sampleRate = rate;
        full->samples = ramp(1000);
        auto pending = std::make_shared<engine::AudioClip>();
        pending->sampleRate = rate;
        pending->pendingFrames = 1000;
        ASSERT_TRUE(pending->pending());
        Player ready(full), late(pending);
        EXPECT_TRUE(late.source->isPlaying());
        // Seven blocks of 800 frames (5.6 laps): filled after two, the volume up after three.
        for (int b = 0; b < 7; ++b) {
            if (b == 2) {
                EXPECT_FALSE(engine::fillPendingClip(*pending, ramp(999)));  // the wrong length
                EXPECT_TRUE(engine::fillPendingClip(*pending, ramp(1000)));
                EXPECT_FALSE(engine::fillPendingClip(*pending, ramp(1000)));  // once only
            }
            if (b == 3) {
                ready.source->setVolume(1.0f);
                late.source->setVolume(1.0f);
            }
            std::vector<float> x = ready.block(), y = late.block();
            EXPECT_EQ(x, y) << "block " << b;
            if (b < 3) {
                EXPECT_EQ(x, std::vector<float>(1600, 0.0f));
            }
        }
    }
}

TEST(PendingClip, AOneShotStillPendingEndsOnTime) {
    auto pending = std::make_shared<engine::AudioClip>();
    pending->pendingFrames = 1000;
    Player p(pending);
    p.source->loop = false;
    p.source->setVolume(1.0f);
    (void)p.block();  // 800 of its 1000 frames
    EXPECT_TRUE(p.source->isPlaying());
    (void)p.block();
    EXPECT_FALSE(p.source->isPlaying());
}

}  // namespace
