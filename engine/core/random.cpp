#include "engine/core/random.h"

namespace engine {

void Random::setSeed(uint64_t seed) {
    state_ = 0;
    inc_ = (seed << 1u) | 1u;
    nextU32();
    state_ += seed;
    nextU32();
}

uint32_t Random::nextU32() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::range(int a, int b) {
    if (b <= a) return a;
    auto span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
    // Lemire's multiply-shift; the bias is below 2^-32 for the small spans the game draws.
    uint64_t m = static_cast<uint64_t>(nextU32()) * span;
    return static_cast<int>(a + static_cast<int64_t>(m >> 32));
}

float Random::range(float a, float b) {
    // 24 random bits over 2^24 - 1 steps, so both 0 and 1 can come out.
    float t = static_cast<float>(nextU32() >> 8) / 16777215.0f;
    return a + (b - a) * t;
}

}  // namespace engine
