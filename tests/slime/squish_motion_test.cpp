// The squish that follows the fingers: only the fingers the slime's scene has move it. A finger
// the interface holds (scrolling the picker, dragging the volume slider) is no drag of the slime.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_events.h"
#include "engine/ui/widgets.h"
#include "slime/squish_motion.h"
#include "slime_rig.h"

namespace {

using slimetest::kDt;

engine::AudioClipRef tone() {
    auto c = std::make_shared<engine::AudioClip>();
    c->name = "tone";
    c->samples.assign(48000, 0.1f);
    return c;
}

// The squish loop already sounding (a finger pressed the slime), its grain, and a panel across
// the bottom 400 px of the 1080x1920 screen, as the picker band lies under the slime.
struct MotionScene {
    engine::Engine engine;
    slime::SquishMotion* motion = nullptr;
    engine::AudioSource *loop = nullptr, *grain = nullptr;

    MotionScene() {
        engine::UiEvents::install(engine);
        engine.LoadScene([&](engine::Engine& e) {
            auto& in = e.CreateObject("SlimeInput");
            loop = e.CreateObject("Loop", &in).AddComponent<engine::AudioSource>();
            loop->loop = true;
            loop->clip = tone();
            grain = e.CreateObject("Grain", &in).AddComponent<engine::AudioSource>();
            grain->loop = true;
            grain->clip = tone();
            motion = in.AddComponent<slime::SquishMotion>();
            motion->loopSound = loop;
            motion->grainSound = grain;
            auto& canvas =
                engine::uiRect(e, "Canvas", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
            canvas.AddComponent<engine::Canvas>();
            engine::uiRect(e, "Panel", &canvas, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 400})
                .AddComponent<engine::Image>();
        });
        engine.tick(kDt);
        loop->Play();
    }
    void frame(std::vector<engine::Touch> touches) {
        engine::Input& in = engine.input();
        in.touches = std::move(touches);
        in.mouseHeld = !in.touches.empty();
        if (in.mouseHeld) in.mousePosition = in.touches.front().position;
        engine.tick(kDt);
    }
};

TEST(SquishMotion, OnlyFingersOfTheSceneMoveTheSquish) {
    struct Case {
        const char* what;
        glm::vec2 sweepFrom;  // a second finger sweeps 900 px to the right from here
        bool moves;
    };
    const Case cases[] = {
        {"sweeping the open screen", {90, 1500}, true},
        {"sweeping along the panel", {90, 200}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MotionScene s;
        const engine::Touch still{1, {540, 1000}};
        s.frame({still});
        for (int i = 0; i < 10; ++i)
            s.frame({still, {2, c.sweepFrom + glm::vec2(90.0f * static_cast<float>(i), 0.0f)}});
        ASSERT_TRUE(s.loop->isPlaying());
        ASSERT_TRUE(s.grain->isPlaying());
        EXPECT_EQ(s.motion->motion() > 0.5f, c.moves) << s.motion->motion();
        EXPECT_EQ(s.grain->volume() > 0.5f, c.moves) << s.grain->volume();
        EXPECT_EQ(s.loop->pitch() > 1.0f, c.moves) << s.loop->pitch();
    }
}

}  // namespace
