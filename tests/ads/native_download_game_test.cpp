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

namespace {

TEST(NativeAdGame, TenHostileDescriptionsInARowLeaveTheCardThePictureScaledToIt) {
    // Each description names a 4096x4096 PNG (a few kilobytes) as the logo and a 4000x4000
    // JPEG as the picture; a new one gives the last one's pictures up. What is shown is the
    // last description's, scaled as it decoded to at most twice the card (and the logo) each
    // way: nothing larger is ever made. All ten come between two frames, so that none of the
    // first nine's pictures can have arrived.
    picture_server::PictureServer server;
    std::string script = "10 click Canvas/Menu/Keys/showNativeImg\n";
    for (int i = 0; i < 10; ++i) {
        const std::string n = "?n=" + std::to_string(i);
        script += "20 host onRetrurnBtnStr " +
                  description(server.url("/huge.jpg" + n), server.url("/huge.png" + n)) + "\n";
    }
    script += "400 dump {dir}/end.txt\n";
    GameRun r = runGame("native_hostile", "--scene adtest --locale CN --realtime", script);
    ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
    int shown = 0, cancelled = 0;
    for (int i = 0; i < 10; ++i) {
        const std::string n = "?n=" + std::to_string(i);
        for (const std::string& url : {server.url("/huge.jpg" + n), server.url("/huge.png" + n)}) {
            SCOPED_TRACE(url);
            auto ended = r.select("download", "url", url);
            ASSERT_EQ(ended.size(), 1u);  // each ends once, traced
            if (ended[0].contains("error")) {
                ++cancelled;
                EXPECT_EQ(ended[0]["error"], "cancelled");
                EXPECT_EQ(r.logFramesStartingWith("download failed: " + url + ": ").size(), 1u);
            } else {
                ++shown;
                EXPECT_EQ(ended[0]["status"], 200);
                EXPECT_EQ(i, 9);  // only the last description's pictures come through
            }
        }
    }
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(cancelled, 18);
    // The card is 800 x 450 on the 1080 x 1920 screen: an eighth of the JPEG fits twice that;
    // the logo (120 x 56) gets the PNG averaged down 37 times.
    EXPECT_EQ(r.select("log", "text", "huge.jpg (Sprite 500x500)").size(), 1u);
    EXPECT_EQ(r.select("log", "text", "huge.png (Sprite 111x111)").size(), 1u);
    const std::string end = r.read("end.txt");
    EXPECT_NE(end.find("Ad active RectTransform Image(sprite=huge.jpg)"), std::string::npos) << end;
}

}  // namespace
