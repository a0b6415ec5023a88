// The slime's volume slider as the player finds it: a track that shows where to press, a fill
// up to the handle, and a press on the track setting both slime sounds' volume to that point.
#include <string>

#include <glm/vec4.hpp>

#include "engine/render/png_image.h"
#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"
#include "game/slime/slime_toy.h"
#include "support/game_run.h"

namespace {

TEST(SlimeVolumeSlider, PressOnTheTrackSetsTheVolumeAndTheFillShowsIt) {
    // Where the track lies on the default screen, from the toy's own layout.
    glm::vec4 track;
    {
        engine::Engine e;
        e.LoadScene([](engine::Engine& en) { game::buildSlimeToy(en, nullptr); });
        engine::SceneObject* bg =
            e.FindPath("SlimeToy/SlimeCanvas/SlimeScrollView/VolumeSlider/Background");
        ASSERT_NE(bg, nullptr);
        track = bg->GetComponent<engine::RectTransform>()->screenRect();
    }
    const int left = int(track.x), right = int(track.x + track.z), y = int(track.y + track.w / 2);
    const int at = left + (right - left) * 4 / 10;
    std::string p = std::to_string(at) + " " + std::to_string(y);
    auto r = game_run::runGame("slime_volume_slider", "",
                               "5 screenshot {dir}/full.png\n6 mouse " + p + " down\n7 mouse " + p +
                                   " up\n9 screenshot {dir}/set.png\n9 quit\n");
    ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
    int volumes = 0;
    for (const auto& ev : r.select("volume")) {
        // The ambient mixer's loops, set to 0 at start-up, are not the slime's.
        if (ev["source"].get<std::string>().rfind("Mixer/", 0) == 0) continue;
        ++volumes;
        EXPECT_NEAR(ev["volume"].get<double>(), 0.4, 0.01) << ev.dump();
    }
    EXPECT_EQ(volumes, 2);  // the loop and the release sound

    engine::PixelImage full, set;
    std::string error;
    ASSERT_TRUE(engine::readPng(r.file("full.png"), full, &error)) << error;
    ASSERT_TRUE(engine::readPng(r.file("set.png"), set, &error)) << error;
    auto px = [](const engine::PixelImage& im, int x, int py) {
        return im.at(x, im.height - 1 - py);
    };
    auto pink = [](const uint8_t* c) { return c[0] > c[2] + 40 && c[0] > c[1] + 60; };
    // Away from the handle, the fill is pink and the bare track is not; both stand out from the
    // wall just above the slider.
    const int filled = left + 60, bare = right - 60;
    EXPECT_TRUE(pink(px(full, bare, y)));  // at full volume the fill runs to the end
    EXPECT_TRUE(pink(px(set, filled, y)));
    EXPECT_FALSE(pink(px(set, bare, y)));
    const uint8_t* wall = px(set, bare, y + int(track.w) * 2);
    const uint8_t* bareTrack = px(set, bare, y);
    int contrast = 0;
    for (int c = 0; c < 3; ++c)
        contrast += std::abs(int(wall[c]) - int(bareTrack[c]));
    EXPECT_GT(contrast, 60);
}

}  // namespace
