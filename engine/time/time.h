#pragma once
#include <cstdint>

namespace engine {

// Frame clock. Scaled values follow timeScale; unscaled ones are wall frame time.
struct Time {
    float deltaTime = 0.0f;          // scaled seconds of this frame
    float unscaledDeltaTime = 0.0f;  // seconds of this frame, independent of timeScale
    double time = 0.0;               // scaled seconds since start (game time)
    double unscaledTime = 0.0;
    float timeScale = 1.0f;
    int targetFrameRate = -1;  // -1: platform default (the frame number is Engine::frame())

    void advance(float unscaledSeconds) {
        unscaledDeltaTime = unscaledSeconds;
        deltaTime = unscaledSeconds * timeScale;
        time += deltaTime;
        unscaledTime += unscaledSeconds;
    }
};

}  // namespace engine
