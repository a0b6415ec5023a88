#pragma once
#include <cstdint>

namespace engine {

// The game's uniform generator (PCG32), seedable so that scripted runs repeat exactly.
class Random {
  public:
    explicit Random(uint64_t seed = 0x5eed) { setSeed(seed); }
    void setSeed(uint64_t seed);

    uint32_t nextU32();
    // a <= n < b; when b <= a the result is a.
    int range(int a, int b);
    // a <= x <= b, both ends included.
    float range(float a, float b);

  private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

}  // namespace engine
