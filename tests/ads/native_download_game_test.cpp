// The native ad through the game binary against a real HTTP server on the loopback address:
// the pictures it shows, and every broken address ending as a logged error while the frames
// go on.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/png_image.h"
#include "support/game_run.h"
#include "support/picture_server.h"

namespace {

using game_run::GameRun;
using game_run::runGame;

std::string description(const std::string& img, const std::string& logo = {}) {
    return "clickBnText,Play;logo," + logo + ";img," + img + ";icon,";
}

TEST(NativeAdGame, TheThumbnailAddressDownloadsTheFullPictureAndTheCardShowsIt) {
    picture_server::PictureServer server;
    GameRun r =
        runGame("native_shows", "--scene adtest --locale CN --realtime",
                "10 click Canvas/Menu/Keys/showNativeImg\n"
                "20 host onRetrurnBtnStr " +
                    description(server.url("/pic.jpg.short.webp"), server.url("/pic.webp")) +
                    "\n"
                    "100 screenshot {dir}/card.png\n"
                    "100 dump {dir}/scene.txt\n");
    ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
    auto downloads = r.select("download", "url", server.url("/pic.jpg"));
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0]["status"], 200);
    EXPECT_GT(downloads[0]["bytes"].get<int>(), 1000);
    EXPECT_EQ(r.select("download", "url", server.url("/pic.webp")).size(), 1u);
    EXPECT_EQ(r.select("download", "url", server.url("/pic.jpg.short.webp")).size(), 0u);
    EXPECT_EQ(r.select("log", "text", "img：" + server.url("/pic.jpg")).size(), 1u);
    EXPECT_NE(r.read("scene.txt").find("Ad active RectTransform Image(sprite=pic.jpg)"),
              std::string::npos)
        << r.read("scene.txt");

    // The card's middle shows the picture's cup (pale cream), its left edge the warm sky.
    engine::PixelImage shot;
    std::string error;
    ASSERT_TRUE(engine::readPng(r.file("card.png"), shot, &error)) << error;
    // The ad area: 800 x 450, centred 425 px above the bottom of the 1080 x 1920 screen.
    const uint8_t* cup = shot.at(540, 1920 - 425 - 15);
    EXPECT_GT(cup[0], 220);
    EXPECT_GT(cup[1], 200);
    EXPECT_GT(cup[2], 180);
    const uint8_t* sky = shot.at(160, 1920 - 425 + 150);
    EXPECT_GT(sky[0], 200);
    EXPECT_LT(sky[2], 180);
}

TEST(NativeAdGame, BrokenPictureAddressesEndAsLoggedErrorsWhileTheFramesGoOn) {
    picture_server::PictureServer server;
    struct Case {
        std::string url;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {server.url("/missing.jpg"), "HTTP status 404"},
        {"ftp://127.0.0.1:" + std::to_string(server.port()) + "/pic.jpg", "only http and https"},
        {server.url("/loop"), "redirects"},
        {server.url("/big"), "larger than"},
        {server.url("/drip"), "Timeout"},
    };
    // A second apart: a description that comes while the last one's picture is still on its
    // way gives that download up (each of these ends within the second on a loopback server,
    // but the dripping one, which comes last).
    std::string script = "10 click Canvas/Menu/Keys/showNativeImg\n";
    int frame = 20;
    for (const Case& c : cases) {
        script += std::to_string(frame) + " host onRetrurnBtnStr " + description(c.url) + "\n";
        frame += 60;
    }
    const int last = frame - 60;
    script += std::to_string(last + 6 * 60) + " dump {dir}/end.txt\n";
    GameRun r = runGame("native_broken", "--scene adtest --locale CN --realtime", script);
    ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto ended = r.select("download", "url", c.url);
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_FALSE(ended[0].contains("status"));
        EXPECT_NE(ended[0]["error"].get<std::string>().find(c.reason), std::string::npos)
            << ended[0].dump();
        EXPECT_EQ(r.logFramesStartingWith("download failed: " + c.url + ": ").size(), 1u);
    }
    // The dripping server is given up after five seconds below the speed limit: the frames
    // ran on meanwhile at 60 a second, so the error is stamped five seconds' worth of frames
    // after the request.
    int64_t dripEnd = r.select("download", "url", server.url("/drip"))[0]["frame"];
    EXPECT_GE(dripEnd, last + 5 * 60);
    // The run reached its last frame, with the card still shown and its picture unchanged.
    std::string end = r.read("end.txt");
    EXPECT_NE(end.find("Ad active RectTransform Image(sprite=none)"), std::string::npos) << end;
}

}  // namespace
