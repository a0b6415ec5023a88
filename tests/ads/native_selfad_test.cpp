// The self-rendered native ad view: its geometry strings, the description, one ad at a time,
// and its pictures downloaded from a real loopback server.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "ads/native_selfad.h"
#include "engine/net/downloads.h"
#include "support/ad_fixture.h"
#include "support/picture_server.h"

namespace {

using adtest::AdWorld;

TEST(NativeDescription, ParsesAsTheHostWritesIt) {
    using Map = std::map<std::string, std::string>;
    struct Case {
        const char* text;
        Map expected;
    };
    const std::vector<Case> cases = {
        {"clickBnText,Open;logo,;img,http://a/p.jpg;icon,http://a/i.png",
         {{"clickBnText", "Open"},
          {"logo", ""},
          {"img", "http://a/p.jpg"},
          {"icon", "http://a/i.png"}}},
        // A trailing or doubled ";" gives empty pieces, which are skipped.
        {"clickBnText,Open;;img,x;", {{"clickBnText", "Open"}, {"img", "x"}}},
        {"", {}},
        {";;", {}},
        // The thumbnail suffix goes where the value ends with it, every copy of it.
        {"img,http://a/pic.jpg.short.webp", {{"img", "http://a/pic.jpg"}}},
        {"img,http://a/x.short.webp/pic.jpg.short.webp", {{"img", "http://a/x/pic.jpg"}}},
        {"img,http://a/pic.short.webp.png", {{"img", "http://a/pic.short.webp.png"}}},
        // Further parts are ignored; a key without "," has an empty value; an empty key is
        // skipped; a repeated key keeps its last value.
        {"img,a,b,c;logo;,orphan;img2,1;img2,2", {{"img", "a"}, {"logo", ""}, {"img2", "2"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ads::parseNativeDescription(c.text), c.expected) << c.text;
}

// A canvas with two native views as a scene would hold them. Each view: the ad area "Ad"
// (880 x 400, its top-left corner at (100, 1700) on a 1080 x 1920 screen), a logo, a caption
// and a click button (400 x 120, top-left at (340, 420)).
struct NativeView : ::testing::Test {
    std::unique_ptr<AdWorld> w;
    engine::SceneObject* canvas = nullptr;

    void SetUp() override { ads::Native_Selfad::allAd.clear(); }
    void TearDown() override { ads::Native_Selfad::allAd.clear(); }

    void world(int adType = 1) {
        w = std::make_unique<AdWorld>(ads::gnhw::CN, adType);
        canvas = &w->e.CreateObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::RectTransform>();
    }
    static engine::SceneObject& topLeftRect(engine::Engine& e, const char* name,
                                            engine::SceneObject* parent, glm::vec2 topLeft,
                                            glm::vec2 size) {
        return engine::uiRect(e, name, parent, {0, 0}, {0, 0}, {0, 1}, topLeft, size);
    }
    ads::Native_Selfad& view(const std::string& name, bool active = false) {
        engine::Engine& e = w->e;
        auto& v = e.CreateObject(name, canvas);
        auto* rt = v.AddComponent<engine::RectTransform>();
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        rt->sizeDelta = {0, 0};
        v.SetActive(false);
        auto* ad = v.AddComponent<ads::Native_Selfad>();
        auto& area = topLeftRect(e, "Ad", &v, {100, 1700}, {880, 400});
        ad->bg = area.AddComponent<engine::Image>();
        ad->logo = topLeftRect(e, "Logo", &area, {0, 0}, {100, 50}).AddComponent<engine::Image>();
        ad->adtext = e.CreateObject("Caption", &area).AddComponent<engine::Text>();
        ad->clickBtn = &topLeftRect(e, "Button", &v, {340, 420}, {400, 120});
        ad->clickBtn->AddComponent<engine::Image>();
        ad->btnbgname = "btn_bg";
        ad->posid = name;
        if (active) activate(*ad);
        return *ad;
    }
    void activate(ads::Native_Selfad& ad) {
        ad.object().SetActive(true);
        w->e.tick(1.0f / 60.0f);  // the request goes out 0.01 s later
    }
    const platform::HeadlessHost::Call* lastNativeRequest() {
        const platform::HeadlessHost::Call* last = nullptr;
        for (const auto& c : w->host.calls())
            if (c.method == "showNativeImage_selfId") last = &c;
        return last;
    }
    void answer(const std::string& description) {
        w->e.SendMessage("ADManager", "onRetrurnBtnStr", description);
    }
    bool shown(ads::Native_Selfad& ad) { return ad.bg->object().activeSelf(); }
    void runFramesUntil(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until) {
            w->e.downloads().poll();  // as the frame driver does between frames
            w->e.tick(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

TEST_F(NativeView, SendsItsRectanglesInScreenPixelsMeasuredAtEachActivation) {
    world();
    auto& ad = view("A", true);
    const auto* call = lastNativeRequest();
    ASSERT_NE(call, nullptr);
    ASSERT_EQ(call->args.size(), 4u);
    EXPECT_EQ(std::get<std::string>(call->args[0]), "A");
    EXPECT_EQ(std::get<std::string>(call->args[1]), "100;220;880;400");
    EXPECT_EQ(std::get<std::string>(call->args[2]), "340;1500;400;120;btn_bg");
    EXPECT_EQ(std::get<int32_t>(call->args[3]), 0);
    EXPECT_EQ(w->logCount("1080:1920"), 1);
    EXPECT_EQ(w->logCount("1080,1920"), 1);
    EXPECT_FALSE(shown(ad));

    // The screen turns to half the size: the canvas scales by 0.5, its size in canvas units
    // stays, and the numbers follow the pixels.
    ad.object().SetActive(false);
    w->e.screen() = {540, 960};
    activate(ad);
    call = lastNativeRequest();
    EXPECT_EQ(std::get<std::string>(call->args[1]), "50;110;440;200");
    EXPECT_EQ(std::get<std::string>(call->args[2]), "170;750;200;60;btn_bg");
    // A canvas that does not scale: 540 x 960 canvas units for 540 x 960 pixels.
    ad.object().SetActive(false);
    canvas->GetComponent<engine::Canvas>()->scaleWithScreenSize = false;
    activate(ad);
    EXPECT_EQ(w->logCount("540:960"), 1);
    EXPECT_EQ(std::get<std::string>(lastNativeRequest()->args[1]), "100;-740;880;400");
}

TEST_F(NativeView, TheAnswerReachesTheLaterViewAndHidesTheOther) {
    world();
    auto& a = view("A", true);
    answer("clickBnText,First;logo,;img,;icon,");
    ASSERT_TRUE(shown(a));
    EXPECT_EQ(a.adtext->text, "First");
    auto& b = view("B", true);
    auto& c = view("C");  // never activated: not in the registry
    c.bg->object().SetActive(true);
    EXPECT_FALSE(shown(b));
    answer("clickBnText,Second;logo,;img,;icon,");
    EXPECT_TRUE(shown(b));
    EXPECT_FALSE(shown(a));
    EXPECT_TRUE(shown(c));
    EXPECT_EQ(a.adtext->text, "First");
    EXPECT_EQ(b.adtext->text, "Second");
    EXPECT_EQ(ads::Native_Selfad::allAd.size(), 2u);
    // A destroyed view stays in the registry and is skipped.
    w->e.Destroy(a.object());
    w->e.tick(0.0f);
    answer("clickBnText,Third;logo,;img,;icon,");
    EXPECT_EQ(b.adtext->text, "Third");
}

TEST_F(NativeView, EmptyOrAbsentDescriptionsLeaveTheViewHidden) {
    for (int adType : {1, 0}) {
        world(adType);
        auto& a = view("A", true);
        a.adtext->text = "before";
        size_t lines = w->e.log().history().size();
        if (adType == 1) answer("");  // with ads off the manager answered with none already
        EXPECT_FALSE(shown(a));
        EXPECT_EQ(a.adtext->text, "before");
        EXPECT_EQ(w->e.log().history().size(), lines);
    }
}

TEST_F(NativeView, TheMainPictureIsTheImgAddressOrTheIcon) {
    struct Case {
        const char* description;
        const char* line;  // the trace line of the choice, or none
    };
    const Case cases[] = {
        {"clickBnText,Go;logo,;img,ftp://h/p.jpg;icon,ftp://h/i.png", "img：ftp://h/p.jpg"},
        {"clickBnText,Go;logo,;img,;icon,ftp://h/i.png", "icon:ftp://h/i.png"},
        {"clickBnText,Go;logo,;img,;icon,", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        world();
        auto& a = view("A", true);
        auto before = a.bg->sprite;
        answer(c.description);
        w->e.tick(1.0f / 60.0f);
        w->e.tick(1.0f / 60.0f);
        EXPECT_TRUE(shown(a));
        EXPECT_EQ(a.adtext->text, "Go");
        if (c.line) {
            EXPECT_EQ(w->logCount(c.line), 1);
            // The ftp address is refused; the picture stays as it was.
            std::string url = std::string(c.line).substr(std::string(c.line).find("ftp"));
            EXPECT_EQ(w->logCountStartingWith("download failed: " + url + ":"), 1);
        } else {
            EXPECT_EQ(w->logCountStartingWith("img："), 0);
            EXPECT_EQ(w->logCountStartingWith("icon:"), 0);
        }
        EXPECT_EQ(a.bg->sprite, before);
    }
}

TEST_F(NativeView, PicturesArriveFromTheNetworkWithoutTheThumbnailSuffix) {
    picture_server::PictureServer server;
    world();
    auto& a = view("A", true);
    answer("clickBnText,Play;logo," + server.url("/pic.webp") + ";img," +
           server.url("/pic.jpg.short.webp") + ";icon,");
    EXPECT_EQ(w->logCount("img：" + server.url("/pic.jpg")), 1);
    EXPECT_EQ(w->logCount(server.url("/pic.webp")), 1);
    runFramesUntil([&] { return a.bg->sprite && a.logo->sprite; });
    ASSERT_TRUE(a.bg->sprite);
    EXPECT_EQ(a.bg->sprite->name, "pic.jpg");
    EXPECT_EQ(a.bg->sprite->w, 800);
    EXPECT_EQ(a.bg->sprite->pivot, glm::vec2(0.5f));
    ASSERT_TRUE(a.logo->sprite);
    EXPECT_EQ(a.logo->sprite->h, 56);
    EXPECT_EQ(w->logCount("pic.jpg (Sprite 800x450)"), 1);
}

TEST_F(NativeView, TheButtonBackgroundComesFromThePackagedRawFiles) {
    picture_server::PictureServer server;  // for its picture bytes
    namespace fs = std::filesystem;
    fs::path raw = fs::path(::testing::TempDir()) / "native_raw";
    fs::create_directories(raw);
    std::ofstream(raw / "btn_bg.png", std::ios::binary) << server.png();
    world();
    w->e.downloads().rawFilesPath = raw.string();
    auto& a = view("A", true);
    runFramesUntil(
        [&] { return static_cast<bool>(a.clickBtn->GetComponent<engine::Image>()->sprite); });
    auto sprite = a.clickBtn->GetComponent<engine::Image>()->sprite;
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->name, "btn_bg.png");
    // No trace line for the background.
    EXPECT_EQ(w->logCountStartingWith("btn_bg.png"), 0);
}

TEST_F(NativeView, AClickReportsToTheHostAndHidesTheAd) {
    world();
    auto& a = view("A", true);
    answer("clickBnText,Go;logo,;img,;icon,");
    ASSERT_TRUE(shown(a));
    a.onAdClick();
    EXPECT_FALSE(shown(a));
    EXPECT_EQ(w->calls("nativeImageBtnClicked_self"), 1);
    // flushAd asks again with the same rectangles.
    size_t before = static_cast<size_t>(w->calls("showNativeImage_selfId"));
    a.flushAd();
    EXPECT_EQ(static_cast<size_t>(w->calls("showNativeImage_selfId")), before + 1);
}

}  // namespace

namespace {

TEST_F(NativeView, AnImageShowsOnlyItsLatestPictureWithinTwiceItsSize) {
    picture_server::PictureServer server;
    world();
    auto& a = view("A", true);
    // The first ad's picture is slow; the second ad comes before it and brings its own. The
    // first download is given up, and the second ad's logo, a picture far larger than the
    // logo's place, is scaled down as it decodes.
    answer("clickBnText,One;logo,;img," + server.url("/slow?ms=700") + ";icon,");
    w->e.tick(1.0f / 60.0f);
    answer("clickBnText,Two;logo," + server.url("/pic.jpg") + ";img," + server.url("/pic.webp") +
           ";icon,");
    EXPECT_EQ(w->logCount("download failed: " + server.url("/slow?ms=700") + ": cancelled"), 1);
    runFramesUntil([&] { return a.bg->sprite && a.logo->sprite; });
    // Long enough for the slow answer to have come.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(900);
    while (std::chrono::steady_clock::now() < until) {
        w->e.downloads().poll();
        w->e.tick(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(a.bg->sprite);
    EXPECT_EQ(a.bg->sprite->name, "pic.webp");
    EXPECT_EQ(a.adtext->text, "Two");
    ASSERT_TRUE(a.logo->sprite);
    const glm::vec4 r = a.logo->object().GetComponent<engine::RectTransform>()->screenRect();
    EXPECT_LT(a.logo->sprite->w, 800);
    EXPECT_LE(a.logo->sprite->w, 2.0f * r.z + 1.0f);
    EXPECT_LE(a.logo->sprite->h, 2.0f * r.w + 1.0f);
    // Scaled, not cropped: the shape stays.
    EXPECT_NEAR(static_cast<float>(a.logo->sprite->w) / static_cast<float>(a.logo->sprite->h),
                800.0f / 450.0f, 0.1f);
    EXPECT_EQ(w->e.downloads().inFlight(), 0u);
}

}  // namespace
