// The desktop host's rewarded video and toast drawn over the game, as a player sees them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "ads/ad_manager.h"
#include "engine/render/offscreen_renderer.h"
#include "engine/render/png_image.h"
#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"
#include "game/game.h"
#include "platform/host/desktop_host.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Mean absolute difference per channel between two pictures over a screen rectangle (pixels,
// origin bottom left as the interface's rectangles are; the pictures' rows run from the top).
double difference(const engine::PixelImage& a, const engine::PixelImage& b, glm::vec4 r) {
    double sum = 0;
    long n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.w); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.z); ++x) {
            int row = a.height - 1 - y;
            if (x < 0 || row < 0 || x >= a.width || row >= a.height) continue;
            for (int k = 0; k < 3; ++k)
                sum += std::abs(a.at(x, row)[k] - b.at(x, row)[k]);
            n += 3;
        }
    return n ? sum / static_cast<double>(n) : 0.0;
}

TEST(HostOverlayPicture, RewardedVideoThenTheRegionsToastOverTheGame) {
    engine::Engine e;
    e.screen() = {540, 960};
    platform::DesktopHost host(e, {1, platform::languageTypeForLocale("CN")},
                               platform::DesktopHostOptions{});
    e.setHost(&host);
    game::GameSettings settings;
    settings.locale = "CN";
    game::buildGameScene(e, settings);
    // As the frame driver's host step: the host's clock, then its answers.
    auto frame = [&] {
        host.advance(kDt);
        host.deliverInbound(e);
        e.tick(kDt);
    };
    for (int i = 0; i < 10; ++i)
        frame();

    std::string error;
    auto shots = engine::OffscreenRenderer::create(540, 960, &error);
    ASSERT_TRUE(shots) << error;
    engine::PixelImage before, video, toast;
    ASSERT_TRUE(shots->capture(e, before, &error)) << error;

    ASSERT_NE(ads::ADManager::_instance, nullptr);
    bool rewarded = false;
    ads::ADManager::_instance->showVideo(ads::Callback<>::make(1, [&] { rewarded = true; }),
                                         ads::Callback<>::make(2, [] {}));
    frame();
    ASSERT_TRUE(host.showing("RewardedVideo"));
    ASSERT_TRUE(shots->capture(e, video, &error)) << error;
    // The countdown runs out, the host answers, the reward arrives with its toast (the video's
    // start already toasted its own hint).
    for (int i = 0; i < 60 * 6 && !rewarded; ++i)
        frame();
    EXPECT_TRUE(rewarded);
    ASSERT_TRUE(host.showing("Toast"));
    frame();
    ASSERT_TRUE(shots->capture(e, toast, &error)) << error;

    auto* toastRect = host.part("Toast")->GetComponent<engine::RectTransform>();
    ASSERT_NE(toastRect, nullptr);
    glm::vec4 r = toastRect->screenRect();
    EXPECT_GT(difference(before, toast, r), 10.0) << "the toast is not drawn";
    glm::vec4 whole(0, 0, 540, 960);
    EXPECT_GT(difference(before, video, whole), 20.0) << "the video overlay is not drawn";

    // Pictures for the docs, when asked for.
    if (const char* dir = std::getenv("SLIMETOYS_PICTURES_DIR")) {
        ASSERT_TRUE(engine::writePng(std::string(dir) + "/9_rewarded_video.png", video, &error))
            << error;
        ASSERT_TRUE(engine::writePng(std::string(dir) + "/10_reward_toast.png", toast, &error))
            << error;
    }
    e.setHost(nullptr);
}

}  // namespace
