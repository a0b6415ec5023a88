// Picture downloads against a real loopback server: good pictures in every format, and every
// bad answer ending as a logged, traced error while the frames keep polling.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/trace.h"
#include "engine/net/downloads.h"
#include "engine/render/picture_decode.h"
#include "engine/scene/engine.h"
#include "support/picture_server.h"
#include "support/tls_picture_server.h"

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

// libcurl is opened by the first transfer: where it cannot be (its own ctest entry sets up a
// broken one), every download ends as a logged error saying so, and the frames go on.
TEST_F(DownloadsTest, WithoutLibcurlEveryDownloadEndsAsALoggedError) {
    if (!std::getenv("DOWNLOADS_TEST_BROKEN_LIBCURL"))
        GTEST_SKIP() << "run by DownloadsTest.WithoutLibcurl, with a libcurl that cannot load";
    const std::vector<std::string> addresses = {server.url("/pic.png"), server.url("/pic.jpg")};
    std::vector<engine::DownloadRef> ds;
    for (const std::string& a : addresses)
        ds.push_back(e.downloads().get(a));
    runUntilDone(ds);
    ASSERT_EQ(trace.ended.size(), addresses.size());
    for (size_t i = 0; i < ds.size(); ++i) {
        SCOPED_TRACE(addresses[i]);
        ASSERT_TRUE(ds[i]->done());
        EXPECT_FALSE(ds[i]->ok());
        EXPECT_FALSE(ds[i]->texture());
        EXPECT_NE(ds[i]->error().find("the HTTP client could not start: cannot load libcurl"),
                  std::string::npos)
            << ds[i]->error();
        EXPECT_TRUE(logged("download failed: " + addresses[i] + ": "));
    }
    EXPECT_EQ(e.downloads().inFlight(), 0u);
    // The raw files need no HTTP client.
    namespace fs = std::filesystem;
    fs::path root = fs::path(::testing::TempDir()) / "without_libcurl_test";
    fs::create_directories(root / "raw");
    std::ofstream(root / "raw" / "btn.png", std::ios::binary) << server.png();
    e.downloads().rawFilesPath = (root / "raw").string();
    auto raw = e.downloads().get("raw/btn.png");
    runUntilDone({raw});
    EXPECT_TRUE(raw->ok()) << raw->error();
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

TEST(DownloadAddress, IsEncodedAsABrowserSendsIt) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : std::vector<Case>{
             {"http://a.b/pic.png", "http://a.b/pic.png"},
             {"http://a.b/my pic.png", "http://a.b/my%20pic.png"},
             {"  http://a.b/x.png?q=a b\n", "http://a.b/x.png?q=a%20b"},
             {"http://a.b/x\t\r\n.png", "http://a.b/x.png"},
             {"http://a.b/already%20done.png", "http://a.b/already%20done.png"},
             {"http://a.b/\"<>`{}|^.png", "http://a.b/%22%3C%3E%60%7B%7D|^.png"},
             {"http://a.b/\xe5\x9b\xbe.png", "http://a.b/%E5%9B%BE.png"},
             {"http://a.b/x.png#frag ment", "http://a.b/x.png"},
             {"http://a.b?x=1 2", "http://a.b?x=1%202"},
             // The host is the resolver's, but nothing invisible goes out.
             {"https://h\xc3\xa9te/x", "https://h\xc3\xa9te/x"},
             {"https://host only", "https://host%20only"},
             {"http://a\x01/b\x01"
              "c\x01",
              "http://a%01/b%01c"},
         })
        EXPECT_EQ(engine::encodeAddress(c.in), c.out) << c.in;
}

TEST_F(DownloadsTest, AnAddressWithASpaceIsFetchedAndTracedAsAsked) {
    const std::string asked = server.url("/with space.png");
    auto d = e.downloads().get(asked);
    runUntilDone({d});
    ASSERT_TRUE(d->ok()) << d->error();
    EXPECT_EQ(d->texture()->width, 256);
    ASSERT_EQ(trace.ended.size(), 1u);
    EXPECT_EQ(trace.ended[0].url, asked);
}

TEST_F(DownloadsTest, AtMostFourTransfersAtOnceTheRestInTurn) {
    std::vector<engine::DownloadRef> ds;
    for (int i = 0; i < 10; ++i)
        ds.push_back(e.downloads().get(server.url("/slow?ms=300&n=" + std::to_string(i))));
    EXPECT_EQ(e.downloads().inFlight(), 10u);
    runUntilDone(ds);
    for (auto& d : ds)
        EXPECT_TRUE(d->ok()) << d->url() << ": " << d->error();
    EXPECT_EQ(server.maxConcurrentSlow(), 4);
}

TEST_F(DownloadsTest, APollPutsOnePictureInPlaceAndCopiesABoundedShare) {
    // Three pictures whose bodies all come within one poll: they are decoded on the worker
    // and reach their downloads one poll apart.
    std::vector<engine::DownloadRef> ds;
    for (int i = 0; i < 3; ++i)
        ds.push_back(e.downloads().get(server.url("/pic.png?n=" + std::to_string(i))));
    std::vector<int> doneAt(3, -1);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int poll = 0; std::chrono::steady_clock::now() < until; ++poll) {
        e.downloads().poll();
        int finishedNow = 0;
        for (size_t i = 0; i < ds.size(); ++i)
            if (ds[i]->done() && doneAt[i] < 0) {
                doneAt[i] = poll;
                ++finishedNow;
            }
        EXPECT_LE(finishedNow, 1) << "poll " << poll;
        if (std::all_of(doneAt.begin(), doneAt.end(), [](int p) { return p >= 0; })) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(poll < 5 ? 100 : 2));
    }
    for (auto& d : ds)
        EXPECT_TRUE(d->ok()) << d->error();
    // 100 KB of gzip that inflate to 100 MB: refused at the cap, counted as it inflates, and
    // at most a poll's share copied a poll, however much one poll's bytes inflate to.
    e.downloads().limits.maxBytesPerPoll = 32u << 10;
    auto bomb = e.downloads().get(server.url("/gzip"));
    size_t most = 0, total = 0;
    until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!bomb->done() && std::chrono::steady_clock::now() < until) {
        e.downloads().poll();
        most = std::max(most, e.downloads().copiedLastPoll());
        total += e.downloads().copiedLastPoll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(bomb->ok());
    EXPECT_NE(bomb->error().find("larger than 8388608 bytes"), std::string::npos) << bomb->error();
    EXPECT_GT(total, 4u << 20);
    EXPECT_LE(most, 32u << 10);
}

TEST_F(DownloadsTest, HugePicturesArriveScaledToTheirCap) {
    const engine::PictureCap card = engine::PictureCap::forView(800, 450);
    auto png = e.downloads().get(server.url("/huge.png"), card);
    auto jpeg = e.downloads().get(server.url("/huge.jpg"), card);
    auto small = e.downloads().get(server.url("/huge.jpg"), {40, 40});
    runUntilDone({png, jpeg, small});
    ASSERT_TRUE(png->ok()) << png->error();
    EXPECT_EQ(png->texture()->width, 820);  // 4096 averaged down by five
    ASSERT_TRUE(jpeg->ok()) << jpeg->error();
    EXPECT_EQ(jpeg->texture()->width, 500);  // 4000 at an eighth
    EXPECT_FALSE(small->ok());
    EXPECT_NE(small->error().find("4000x4000 pixels refused (at most 40x40 here)"),
              std::string::npos)
        << small->error();
    EXPECT_TRUE(logged("download failed: " + server.url("/huge.jpg") + ": picture of 4000x4000"));
}

TEST_F(DownloadsTest, ACancelledDownloadEndsAtOnceWhereverItIs) {
    e.downloads().limits.maxTransfers = 1;
    auto running = e.downloads().get(server.url("/slow?ms=3000"));
    auto queued = e.downloads().get(server.url("/pic.png"));
    auto next = e.downloads().get(server.url("/pic.jpg"));
    e.downloads().poll();
    e.downloads().cancel(running);
    e.downloads().cancel(queued);
    EXPECT_TRUE(running->done());
    EXPECT_TRUE(queued->done());
    EXPECT_EQ(running->error(), "cancelled");
    EXPECT_FALSE(running->texture());
    EXPECT_TRUE(logged("download failed: " + server.url("/slow?ms=3000") + ": cancelled"));
    // The one behind them takes the free place.
    runUntilDone({next});
    EXPECT_TRUE(next->ok()) << next->error();
    e.downloads().cancel(next);  // ended already: nothing changes
    EXPECT_TRUE(next->ok());
    EXPECT_EQ(trace.ended.size(), 3u);
    EXPECT_EQ(e.downloads().inFlight(), 0u);
}

TEST_F(DownloadsTest, HttpsTransfersTrustTheGivenBundle) {
    picture_server::TlsPictureServer tls(std::filesystem::path(::testing::TempDir()) /
                                         "downloads_tls");
    // Without the test's CA the server is a stranger.
    auto stranger = e.downloads().get(tls.url("/pic.png"));
    runUntilDone({stranger});
    EXPECT_FALSE(stranger->ok());
    EXPECT_NE(stranger->error().find("certificate"), std::string::npos) << stranger->error();

    engine::Engine trusting;
    trusting.downloads().limits.caBundle = tls.caBundle();
    std::vector<engine::DownloadRef> ds;
    for (int i = 0; i < 6; ++i)
        ds.push_back(trusting.downloads().get(tls.url(i % 2 ? "/pic.jpg" : "/pic.png")));
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until &&
           !std::all_of(ds.begin(), ds.end(), [](auto& d) { return d->done(); })) {
        trusting.downloads().poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (auto& d : ds) {
        ASSERT_TRUE(d->ok()) << d->error();
        EXPECT_EQ(d->texture()->width, d->url().ends_with(".jpg") ? 800 : 256);
    }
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
