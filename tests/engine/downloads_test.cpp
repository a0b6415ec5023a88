// Picture downloads against a real loopback server: good pictures in every format, and every
// bad answer ending as a logged, traced error while the frames keep polling.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/trace.h"
#include "engine/net/downloads.h"
#include "engine/render/picture_decode.h"
#include "engine/scene/engine.h"
#include "support/picture_server.h"

namespace {

struct Ended {
    std::string url;
    int status;
    size_t bytes;
    std::string error;
};

struct RecordingTrace : engine::TraceSink {
    std::vector<Ended> ended;
    void download(std::string_view url, int status, size_t bytes, std::string_view error) override {
        ended.push_back({std::string(url), status, bytes, std::string(error)});
    }
};

struct DownloadsTest : ::testing::Test {
    engine::Engine e;
    RecordingTrace trace;
    picture_server::PictureServer server;

    void SetUp() override {
        e.setTrace(&trace);
        // Quick to give up, so the slow cases end within the test's time.
        e.downloads().limits.lowSpeedSeconds = 1;
        e.downloads().limits.totalTimeoutMs = 8000;
    }
    void TearDown() override { e.setTrace(nullptr); }

    // Frames until every download has ended (or 20 s of wall time have passed); the number of
    // frames run.
    int runUntilDone(const std::vector<engine::DownloadRef>& ds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int frames = 0;
        auto allDone = [&] {
            for (auto& d : ds)
                if (!d->done()) return false;
            return true;
        };
        while (!allDone() && std::chrono::steady_clock::now() < until) {
            e.downloads().poll();  // as the frame driver does between frames
            e.tick(1.0f / 60.0f);
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return frames;
    }
    bool logged(const std::string& prefix) {
        for (const auto& l : e.log().history())
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

TEST_F(DownloadsTest, EveryAnswerEndsAsAPictureOrALoggedError) {
    struct Case {
        std::string address;
        int width;           // 0: the download fails
        const char* reason;  // part of the error
    };
    const std::vector<Case> cases = {
        {server.url("/pic.png"), 256, ""},
        {server.url("/pic.jpg"), 800, ""},
        {server.url("/pic.webp"), 120, ""},
        {server.url("/hop/5"), 256, ""},  // five redirects are allowed
        {server.url("/hop/6"), 0, "redirects"},
        {server.url("/loop"), 0, "redirects"},
        {server.url("/missing.png"), 0, "HTTP status 404"},
        {server.url("/gone"), 0, "HTTP status 404"},  // the status, not "not a picture"
        {server.url("/text"), 0, "not a picture"},
        {server.url("/big"), 0, "larger than 8388608 bytes"},
        {server.url("/bigstream"), 0, "larger than 8388608 bytes"},
        {server.url("/drip"), 0, "Timeout"},
        {server.url("/toftp"), 0, "rotocol"},
        {"ftp://127.0.0.1:" + std::to_string(server.port()) + "/pic.png", 0, "only http and https"},
        {"file:///etc/passwd", 0, "only http and https"},
        {"http://127.0.0.1:1/pic.png", 0, "onnect"},
    };
    std::vector<engine::DownloadRef> ds;
    for (const Case& c : cases)
        ds.push_back(e.downloads().get(c.address));
    runUntilDone(ds);
    ASSERT_EQ(trace.ended.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].address);
        const auto& d = *ds[i];
        ASSERT_TRUE(d.done());
        if (cases[i].width) {
            ASSERT_TRUE(d.ok()) << d.error();
            EXPECT_EQ(d.status(), 200);
            EXPECT_EQ(d.texture()->width, cases[i].width);
        } else {
            EXPECT_FALSE(d.ok());
            EXPECT_FALSE(d.texture());
            EXPECT_NE(d.error().find(cases[i].reason), std::string::npos) << d.error();
            EXPECT_TRUE(logged("download failed: " + cases[i].address + ": "));
        }
    }
    EXPECT_EQ(e.downloads().inFlight(), 0u);
}

TEST_F(DownloadsTest, AFrameNeverWaitsForTheNetwork) {
    // A server that answers after 0.6 s: many frames run in between, each polling once.
    auto d = e.downloads().get(server.url("/slow?ms=600"));
    int frames = runUntilDone({d});
    ASSERT_TRUE(d->ok()) << d->error();
    EXPECT_GT(frames, 50);
    // The dripping server too: the frames go on until the low-speed limit gives it up.
    auto drip = e.downloads().get(server.url("/drip"));
    frames = runUntilDone({drip});
    EXPECT_FALSE(drip->ok());
    EXPECT_GT(frames, 100);
}

TEST_F(DownloadsTest, RawFilesAreReadOnlyFromInsideTheirFolder) {
    namespace fs = std::filesystem;
    fs::path root = fs::path(::testing::TempDir()) / "raw_files_test";
    fs::remove_all(root);
    fs::create_directories(root / "raw");
    std::ofstream(root / "raw" / "btn.png", std::ios::binary) << server.png();
    std::ofstream(root / "secret.png", std::ios::binary) << server.png();
    e.downloads().rawFilesPath = (root / "raw").string();
    auto inside = e.downloads().get((root / "raw" / "btn.png").string());
    auto escaping = e.downloads().get((root / "raw" / ".." / "secret.png").string());
    auto outside = e.downloads().get((root / "secret.png").string());
    auto missing = e.downloads().get((root / "raw" / "none.png").string());
    // By its name in the package, as the game asks for them.
    auto named = e.downloads().get("raw/btn.png");
    auto namedEscaping = e.downloads().get("raw/../secret.png");
    runUntilDone({inside, escaping, outside, missing, named, namedEscaping});
    EXPECT_TRUE(inside->ok()) << inside->error();
    EXPECT_EQ(inside->texture()->width, 256);
    EXPECT_TRUE(named->ok()) << named->error();
    EXPECT_FALSE(namedEscaping->ok());
    // Traced by the name in the package, whatever folder holds the package on this machine.
    size_t tracedByName = 0;
    for (const Ended& x : trace.ended) {
        if (!x.error.empty()) continue;
        EXPECT_EQ(x.url, "raw/btn.png");
        ++tracedByName;
    }
    EXPECT_EQ(tracedByName, 2u);
    EXPECT_FALSE(escaping->ok());
    EXPECT_FALSE(outside->ok());
    EXPECT_NE(missing->error().find("cannot read"), std::string::npos) << missing->error();
}

TEST(PictureDecode, FormatsDecodeBottomRowFirstAndOthersAreRefused) {
    std::string png = platform::adIconPng();
    engine::Texture t;
    std::string error;
    ASSERT_TRUE(decodePicture(reinterpret_cast<const uint8_t*>(png.data()), png.size(), t, error))
        << error;
    EXPECT_EQ(t.width, 256);
    EXPECT_EQ(t.rgba.size(), 256u * 256u * 4u);
    // The icon's rounded corners are clear, its centre opaque.
    EXPECT_EQ(t.rgba[3], 0);
    EXPECT_EQ(t.rgba[(128u * 256u + 128u) * 4u + 3u], 255);

    std::string webp = platform::adLogoWebp(), jpeg = platform::adMainPictureJpeg();
    ASSERT_TRUE(
        decodePicture(reinterpret_cast<const uint8_t*>(webp.data()), webp.size(), t, error));
    EXPECT_EQ(t.height, 56);
    ASSERT_TRUE(
        decodePicture(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), t, error));
    EXPECT_EQ(t.height, 450);
    // The JPEG's gradient runs from orange at the top-left to pink at the bottom-right: the
    // last texture row is the picture's top, so its first pixel is the greener one.
    EXPECT_GT(t.rgba[(449u * 800u) * 4u + 1u], t.rgba[(799u) * 4u + 1u]);

    struct Bad {
        std::string body;
        const char* reason;
    };
    std::string truncated = png.substr(0, 40);
    for (const Bad& b : {Bad{"GIF89a......", "not a picture"}, Bad{"", "not a picture"},
                         Bad{truncated, "broken PNG"}}) {
        error.clear();
        EXPECT_FALSE(decodePicture(reinterpret_cast<const uint8_t*>(b.body.data()), b.body.size(),
                                   t, error));
        EXPECT_NE(error.find(b.reason), std::string::npos) << error;
    }
    // A picture that no scale brings within the cap is refused, the texture left as it was.
    const uint64_t version = t.version;
    EXPECT_FALSE(decodePicture(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), t, error,
                               {50, 50}));
    EXPECT_NE(error.find("800x450"), std::string::npos) << error;
    EXPECT_EQ(t.version, version);
    EXPECT_EQ(t.width, 800);
}

}  // namespace
