// Steady mixing allocates nothing. A binary of its own: it replaces the global operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "engine/audio/audio_source.h"
#include "engine/audio/mixer.h"
#include "engine/scene/engine.h"

#include "tests/support/alloc_counter.h"

namespace {

engine::AudioClipRef clip(int rate, int channels, int frames) {
    auto c = std::make_shared<engine::AudioClip>();
    c->name = "c";
    c->sampleRate = rate;
    c->channels = channels;
    // The sample count is frames times channels: 433 stereo frames fill 866 floats.
    c->samples.assign(static_cast<size_t>(frames) * channels, 0.25f);
    return c;
}

TEST(AudioAlloc, MixingLoopsFadesAndRampsAllocatesNothing) {
    engine::Engine e;
    std::vector<engine::AudioSource*> sources;
    const int layouts[][2] = {{48000, 1}, {48000, 2}, {44100, 2}, {22050, 1}};
    for (int i = 0; i < 8; ++i) {
        auto* s = e.CreateObject("s" + std::to_string(i)).AddComponent<engine::AudioSource>();
        // Eight sources use each layout twice, with lengths from 333 to 1033 frames, on both sides
        // of the 800-frame mix.
        s->clip = clip(layouts[i % 4][0], layouts[i % 4][1], 333 + 100 * i);
        s->loop = true;
        s->Play();
        sources.push_back(s);
    }
    // Both buffers hold 800 frames of two channels and are made before counting starts, so they
    // add nothing to the total.
    std::vector<float> f(2 * 800);
    std::vector<int16_t> pcm(2 * 800);
    long during = 0;
    for (int frame = 0; frame < 120; ++frame) {
        // The game's part of the frame (it may allocate: trace paths, logs).
        sources[static_cast<size_t>(frame % 8)]->setVolume(static_cast<float>(frame % 10) / 10.0f);
        if (frame % 3 == 0) sources[static_cast<size_t>(frame % 5)]->Play();  // fading tails
        // Source 7 stops at frames 0, 7, 14 and plays again three frames later, so stopped and
        // restarted sources are both mixed.
        if (frame % 7 == 0) sources[7]->Stop();
        if (frame % 7 == 3) sources[7]->Play();
        // The platform's part: mixing.
        alloc_counter::allocations = 0;
        alloc_counter::counting = true;
        // Odd frames use the float overload and even frames the 16-bit one, so neither can
        // allocate unnoticed.
        if (frame % 2)
            e.audio().mix(f.data(), 800);
        else
            e.audio().mix(pcm.data(), 800);
        alloc_counter::counting = false;
        during += alloc_counter::allocations;
    }
    EXPECT_EQ(during, 0);
    // Zero allocations would mean little if nothing had been mixed.
    EXPECT_GT(e.audio().framesMixed(), 0);
}

// Proves the counter works, since a dead one would let the test above pass. The vector object and
// its 100 ints take one allocation each.
TEST(AudioAlloc, CounterSeesAllocations) {
    alloc_counter::allocations = 0;
    alloc_counter::counting = true;
    auto p = std::make_unique<std::vector<int>>(100);
    alloc_counter::counting = false;
    EXPECT_GE(alloc_counter::allocations.load(), 2);
}

}  // namespace
