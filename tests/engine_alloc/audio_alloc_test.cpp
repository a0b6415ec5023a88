// Steady mixing allocates nothing. A binary of its own: it replaces the global operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "engine/audio/audio_source.h"
#include "engine/audio/mixer.h"
#include "engine/scene/engine.h"

// The replacements below pair malloc with free; GCC sees through the inlined operators and
// would flag every new/delete pair in the binary as a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

void* operator new(std::size_t n) {
    if (gCounting) ++gAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (gCounting) ++gAllocations;
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
    return operator new(n, t);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

engine::AudioClipRef clip(int rate, int channels, int frames) {
    auto c = std::make_shared<engine::AudioClip>();
    c->name = "c";
    c->sampleRate = rate;
    c->channels = channels;
    c->samples.assign(static_cast<size_t>(frames) * channels, 0.25f);
    return c;
}

TEST(AudioAlloc, MixingLoopsFadesAndRampsAllocatesNothing) {
    engine::Engine e;
    std::vector<engine::AudioSource*> sources;
    const int layouts[][2] = {{48000, 1}, {48000, 2}, {44100, 2}, {22050, 1}};
    for (int i = 0; i < 8; ++i) {
        auto* s = e.CreateObject("s" + std::to_string(i)).AddComponent<engine::AudioSource>();
        s->clip = clip(layouts[i % 4][0], layouts[i % 4][1], 333 + 100 * i);
        s->loop = true;
        s->Play();
        sources.push_back(s);
    }
    std::vector<float> f(2 * 800);
    std::vector<int16_t> pcm(2 * 800);
    long during = 0;
    for (int frame = 0; frame < 120; ++frame) {
        // The game's part of the frame (it may allocate: trace paths, logs).
        sources[static_cast<size_t>(frame % 8)]->setVolume(static_cast<float>(frame % 10) / 10.0f);
        if (frame % 3 == 0) sources[static_cast<size_t>(frame % 5)]->Play();  // fading tails
        if (frame % 7 == 0) sources[7]->Stop();
        if (frame % 7 == 3) sources[7]->Play();
        // The platform's part: mixing.
        gAllocations = 0;
        gCounting = true;
        if (frame % 2)
            e.audio().mix(f.data(), 800);
        else
            e.audio().mix(pcm.data(), 800);
        gCounting = false;
        during += gAllocations;
    }
    EXPECT_EQ(during, 0);
    EXPECT_GT(e.audio().framesMixed(), 0);
}

TEST(AudioAlloc, CounterSeesAllocations) {
    gAllocations = 0;
    gCounting = true;
    auto p = std::make_unique<std::vector<int>>(100);
    gCounting = false;
    EXPECT_GE(gAllocations.load(), 2);
}

}  // namespace
