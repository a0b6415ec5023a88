/*
 * Builds a live scene around one ad manager and a host that records calls, so a test can drive
 * frames and then check what was logged and what the platform was asked to do. The gtest fixture
 * and the standalone world share one order of steps: clear the manager's static pointer, attach
 * the host, set its answer, load the scene, then tick once with zero time so the manager starts.
 * The configure callback runs during the load, before that tick, so its settings are in place at
 * start-up.
 */
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ads/ad_manager.h"
#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"
#include "platform/host/headless_host.h"

namespace adtest {

// An engine with the recording host and an ad manager on "ADManager" with the children it
// looks up: Canvas_AD/Image (logo) and Canvas_AD/ADTest/bannerTest (a 1080 x 160 strip,
// centred on the screen until the manager places it).
struct AdFixture : ::testing::Test {
    engine::Engine e;
    platform::HeadlessHost host;
    // Null until make() has loaded the scene.
    ads::ADManager* ad = nullptr;

    void SetUp() override {
        // The static pointer outlives a test, so it may still name a manager whose engine is gone.
        ads::ADManager::_instance = nullptr;
        e.setHost(&host);
    }

    // configure runs after the region is set, so it can override the region as well as other
    // fields.
    ads::ADManager& make(ads::gnhw region, int hostAnswer,
                         const std::function<void(ads::ADManager&)>& configure = {}) {
        host.settings().ggtype = hostAnswer;
        e.LoadScene([&](engine::Engine& en) {
            auto& o = en.CreateObject("ADManager");
            ad = o.AddComponent<ads::ADManager>();
            ad->Locale_area = region;
            if (configure) configure(*ad);
            auto& canvas = en.CreateObject("Canvas_AD", &o);
            canvas.AddComponent<engine::Canvas>();
            en.CreateObject("Image", &canvas).AddComponent<engine::Image>();
            auto& test = en.CreateObject("ADTest", &canvas);
            auto* rt = en.CreateObject("bannerTest", &test).AddComponent<engine::RectTransform>();
            rt->sizeDelta = {1080, 160};
        });
        e.tick(0.0f);  // Start
        return *ad;
    }

    void run(int frames, float dt = 0.5f) {
        for (int i = 0; i < frames; ++i)
            e.tick(dt);
    }
    // The running total of lines written, not the size of the history, so it stays a valid
    // position after old lines are dropped.
    uint64_t mark() { return e.log().written(); }
    // With 120 lines written and 100 kept, first is 20, so a mark of 50 skips 30 kept lines and
    // returns the last 70. The max() keeps the start inside the history when the mark is too old,
    // since EXPECT_GE reports but does not stop.
    std::vector<std::string> logSince(uint64_t from) {
        const auto& h = e.log().history();
        uint64_t first = e.log().written() - h.size();  // the oldest line kept
        EXPECT_GE(from, first) << "the lines since the mark are no longer kept";
        return {h.begin() + static_cast<long>(std::max(from, first) - first), h.end()};
    }
    int logCount(const std::string& line) {
        int n = 0;
        for (const auto& l : e.log().history())
            n += l == line;
        return n;
    }
    std::vector<std::string> hostMethods() const {
        std::vector<std::string> m;
        for (const auto& c : host.calls())
            m.push_back(c.method);
        return m;
    }
    // Walks the calls backwards, so the newest toast wins. Its first argument must hold a string,
    // or std::get throws.
    std::string lastToast() const {
        for (auto it = host.calls().rbegin(); it != host.calls().rend(); ++it)
            if (it->method == "androidToast") return std::get<std::string>(it->args.at(0));
        return "(none)";
    }
};

// One engine with the recording host and an ad manager set up as AdFixture::make sets it up,
// for table tests that need a fresh ad manager per case (the manager survives scene loads).
struct AdWorld {
    engine::Engine e;
    platform::HeadlessHost host;
    ads::ADManager* ad = nullptr;

    AdWorld(ads::gnhw region, int hostAnswer,
            const std::function<void(ads::ADManager&)>& configure = {}) {
        ads::ADManager::_instance = nullptr;
        e.setHost(&host);
        host.settings().ggtype = hostAnswer;
        e.LoadScene([&](engine::Engine& en) {
            auto& o = en.CreateObject("ADManager");
            ad = o.AddComponent<ads::ADManager>();
            ad->Locale_area = region;
            if (configure) configure(*ad);
            auto& canvas = en.CreateObject("Canvas_AD", &o);
            canvas.AddComponent<engine::Canvas>();
            en.CreateObject("Image", &canvas).AddComponent<engine::Image>();
            auto& test = en.CreateObject("ADTest", &canvas);
            auto* rt = en.CreateObject("bannerTest", &test).AddComponent<engine::RectTransform>();
            rt->sizeDelta = {1080, 160};
        });
        e.tick(0.0f);
    }
    // Members are destroyed in reverse order, the host before the engine, so the engine must let
    // go of its pointer first.
    ~AdWorld() { e.setHost(nullptr); }
    int calls(const char* method) const { return host.count(method); }
    int logCount(const std::string& line) {
        int n = 0;
        for (const auto& l : e.log().history())
            n += l == line;
        return n;
    }
    // rfind with position 0 can match at the start alone, which makes it a prefix test.
    int logCountStartingWith(const std::string& prefix) {
        int n = 0;
        for (const auto& l : e.log().history())
            n += l.rfind(prefix, 0) == 0;
        return n;
    }
    std::string lastToast() const {
        for (auto it = host.calls().rbegin(); it != host.calls().rend(); ++it)
            if (it->method == "androidToast") return std::get<std::string>(it->args.at(0));
        return "(none)";
    }
};

// Records what an ADCallback receiver was told.
struct RecordingAdc : ads::ADCallback {
    std::vector<std::string> got;
    // An entry joins the event and its number, as in "close 3", so comparing the vector checks
    // order too.
    void onVideoComplete(int i) override { got.push_back("complete " + std::to_string(i)); }
    void onVideoFailed(int i) override { got.push_back("failed " + std::to_string(i)); }
    void onVideoClose(int i) override { got.push_back("close " + std::to_string(i)); }
    void onVideoShow(int i) override { got.push_back("show " + std::to_string(i)); }
};

}  // namespace adtest
