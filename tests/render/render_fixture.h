#pragma once
// Shared by the renderer's picture tests: one offscreen context for the whole binary, a small
// screen (a fifth of the phone's), and helpers to compare pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/render/camera.h"
#include "engine/render/offscreen_renderer.h"
#include "engine/scene/engine.h"

namespace rendertest {

constexpr int kWidth = 216;
constexpr int kHeight = 384;

inline engine::OffscreenRenderer& offscreen() {
    static std::unique_ptr<engine::OffscreenRenderer> r = [] {
        std::string error;
        auto made = engine::OffscreenRenderer::create(kWidth, kHeight, &error);
        if (!made) ADD_FAILURE() << "no offscreen renderer: " << error;
        return made;
    }();
    if (!r) throw std::runtime_error("offscreen renderer unavailable");
    return *r;
}

inline engine::PixelImage capture(engine::Engine& e) {
    engine::PixelImage img;
    std::string error;
    EXPECT_TRUE(offscreen().capture(e, img, &error)) << error;
    return img;
}

// The game's camera: (0, 0, -15) looking along +z, 60 degrees, tagged "MainCamera".
inline engine::Camera& addMainCamera(engine::Engine& e,
                                     glm::vec4 background = {0.2f, 0.2f, 0.25f, 1.0f}) {
    auto& o = e.CreateObject("Main Camera");
    o.setTag("MainCamera");
    o.transform().setLocalPosition({0.0f, 0.0f, -15.0f});
    auto* c = o.AddComponent<engine::Camera>();
    c->backgroundColor = background;
    return *c;
}

inline void smallScreen(engine::Engine& e) {
    e.screen().width = kWidth;
    e.screen().height = kHeight;
}

// Largest difference of any channel between two pictures inside a rectangle of pixels (rows
// from the top), and the mean difference there.
struct Diff {
    int maxDiff = 0;
    double meanDiff = 0.0;
};
inline Diff compare(const engine::PixelImage& a, const engine::PixelImage& b, int x0, int y0,
                    int x1, int y1) {
    Diff d;
    long sum = 0, n = 0;
    for (int y = std::max(0, y0); y < std::min(a.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(a.width, x1); ++x)
            for (int c = 0; c < 3; ++c) {
                int v = std::abs(int(a.at(x, y)[c]) - int(b.at(x, y)[c]));
                d.maxDiff = std::max(d.maxDiff, v);
                sum += v;
                ++n;
            }
    d.meanDiff = n ? double(sum) / double(n) : 0.0;
    return d;
}

}  // namespace rendertest
