// The ad test panel's native card against a hostile ad network, frame by frame at 60 Hz as the
// game runs: ten descriptions in a row naming a 4096x4096 PNG (a few kilobytes) as the logo and
// a 4000x4000 JPEG as the picture, then six https pictures from a loopback TLS server with a
// test CA. Counters:
//   max_frame_ms        the longest frame of the game thread (polls, host messages, tick)
//   peak_rss_MB         the process's peak resident memory at the end
//   card_w, card_h      the picture the card shows (scaled to twice the card at most)
//   logo_w, logo_h      the logo it shows
//   first_https_ms      the game thread's share of the first https picture (its polls)
//   later_https_max_ms  the largest share of the second to sixth
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/net/downloads.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "game/game.h"
#include "platform/host/headless_host.h"
#include "tests/support/picture_server.h"
#include "tests/support/tls_picture_server.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double peakRssMb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atof(line + 6);
    std::fclose(f);
    return kb / 1024.0;
}

std::string description(const std::string& img, const std::string& logo) {
    return "clickBnText,Play;logo," + logo + ";img," + img + ";icon,";
}

void BM_HostileNativeAds(benchmark::State& state) {
    picture_server::PictureServer server;
    picture_server::TlsPictureServer tls(std::filesystem::temp_directory_path() /
                                         "slimetoys_bench_tls");
    // The system's bundle with the test CA after it: the full set of certificates a phone's
    // https set-up parses (a hundred and more), read once.
    const std::string bundle =
        (std::filesystem::temp_directory_path() / "slimetoys_bench_bundle.pem").string();
    {
        std::ifstream system("/etc/ssl/certs/ca-certificates.crt", std::ios::binary);
        std::ifstream test(tls.caBundle(), std::ios::binary);
        std::ofstream out(bundle, std::ios::binary | std::ios::trunc);
        out << system.rdbuf() << "\n" << test.rdbuf();
    }
    double maxFrame = 0, firstHttps = 0, laterHttps = 0;
    int cardW = 0, cardH = 0, logoW = 0, logoH = 0;
    for (auto _ : state) {
        engine::Engine e;
        platform::HeadlessHost host({1, 1});
        e.setHost(&host);
        e.downloads().limits.caBundle = bundle;
        game::GameSettings s;
        s.scene = "adtest";
        s.locale = "CN";
        s.toy = "";
        game::buildGameScene(e, s);
        // One frame as the frame driver runs it; its game-thread time, and the polls' share.
        double pollMs = 0;
        auto frame = [&] {
            auto due = Clock::now() + std::chrono::microseconds(16'667);
            auto t0 = Clock::now();
            e.downloads().poll();
            auto t1 = Clock::now();
            host.deliverInbound(e);
            e.tick(kFrame);
            auto t2 = Clock::now();
            pollMs += ms(t1 - t0);
            maxFrame = std::max(maxFrame, ms(t2 - t0));
            std::this_thread::sleep_until(due);
        };
        for (int i = 0; i < 10; ++i)
            frame();
        e.FindPath("Canvas/Menu/Keys/showNativeImg")->GetComponent<engine::Button>()->Click();
        for (int i = 0; i < 10; ++i)
            frame();
        for (int i = 0; i < 10; ++i) {
            const std::string n = "?n=" + std::to_string(i);
            host.post("onRetrurnBtnStr",
                      description(server.url("/huge.jpg" + n), server.url("/huge.png" + n)));
            frame();
        }
        for (int i = 0; i < 60 * 20 && e.downloads().inFlight() > 0; ++i)
            frame();
        for (int i = 0; i < 30; ++i)
            frame();
        if (engine::SceneObject* ad = e.FindPath("Canvas/NativeImg/NativeAd/Ad"))
            if (auto* image = ad->GetComponent<engine::Image>(); image && image->sprite) {
                cardW = image->sprite->w;
                cardH = image->sprite->h;
            }
        if (engine::SceneObject* logo = e.FindPath("Canvas/NativeImg/NativeAd/Ad/Logo"))
            if (auto* image = logo->GetComponent<engine::Image>(); image && image->sprite) {
                logoW = image->sprite->w;
                logoH = image->sprite->h;
            }
        // Six https pictures one after the other: the polls' time from the description to the
        // picture in place.
        laterHttps = 0;
        for (int j = 0; j < 6; ++j) {
            host.post(
                "onRetrurnBtnStr",
                description(tls.url((j % 2 ? "/pic.png?n=" : "/pic.jpg?n=") + std::to_string(j)),
                            ""));
            pollMs = 0;
            frame();
            for (int i = 0; i < 60 * 10 && e.downloads().inFlight() > 0; ++i)
                frame();
            if (j == 0)
                firstHttps = pollMs;
            else
                laterHttps = std::max(laterHttps, pollMs);
        }
        e.setHost(nullptr);
    }
    state.counters["max_frame_ms"] = maxFrame;
    state.counters["peak_rss_MB"] = peakRssMb();
    state.counters["card_w"] = cardW;
    state.counters["card_h"] = cardH;
    state.counters["logo_w"] = logoW;
    state.counters["logo_h"] = logoH;
    state.counters["first_https_ms"] = firstHttps;
    state.counters["later_https_max_ms"] = laterHttps;
}

BENCHMARK(BM_HostileNativeAds)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
