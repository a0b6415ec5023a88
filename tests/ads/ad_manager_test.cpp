/*
 * Runs an ADManager against a recording host and compares what comes out: log lines since a mark,
 * host calls with their arguments, and the words callbacks write into `got`. A test builds the
 * manager with make(), giving a region, the host's answer and sometimes a function that sets
 * fields before the creation steps run. Requests are then made directly, and answers come back
 * through host.post() and deliverInbound(), or at once through SendMessage(). Time moves with
 * run(n) in frames of half a second, so frame counts are twice the seconds. The manager is a
 * singleton, so loops that build several reset `_instance` and destroy the old object.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/ad_fixture.h"

using ads::ADManager;
using ads::Callback;
using ads::gnhw;
using adtest::AdFixture;
using engine::HostArg;
using testing::ElementsAre;
using Lines = std::vector<std::string>;
using Args = std::vector<HostArg>;

namespace {

// A component whose member functions serve as callbacks with a real target.
struct Receiver : engine::Behaviour<Receiver> {
    static constexpr const char* kTypeName = "Receiver";
    // Must be set before a callback runs, since the members write through it unchecked. receiver()
    // points it at the fixture's `got`; a test that needs separate records redirects it.
    std::vector<std::string>* out = nullptr;
    void reward() { out->push_back("reward"); }
    void fail() { out->push_back("fail"); }
    void banner() { out->push_back("banner"); }
    // An absent description gives "got none" and an empty one "got ", so the two cannot be
    // mistaken for each other.
    void description(std::optional<std::string> d) { out->push_back(d ? "got " + *d : "got none"); }
};

// gtest builds a new fixture for each test, so `got` starts empty there; a loop inside a test has
// to clear it itself.
struct AdManagerTest : AdFixture {
    std::vector<std::string> got;
    // Creates a new object on every call, so two receivers are two different callback targets even
    // when the same member function is used.
    Receiver* receiver(const std::string& name = "Receiver") {
        auto* r = e.CreateObject(name).AddComponent<Receiver>();
        r->out = &got;
        return r;
    }
};

// ------------------------------------------------------------ ad type and region

TEST_F(AdManagerTest, RegionAndHostAnswerGiveAdTypeAndCooldown) {
    struct Case {
        gnhw region;
        int answer;
        int ggtype, limit;
        bool guoNei;
    };
    // CN and APP take the host's answer as the ad type, while EN turns both 1 and 0 into 3. The
    // cooldown follows the resulting type: 0 gives 0 s, 1 gives 60, 2 gives 20, 3 gives 1, and the
    // values outside that range, 7 and -1, give 0.
    for (Case c : {Case{gnhw::EN, 1, 3, 1, false}, Case{gnhw::EN, 0, 3, 1, false},
                   Case{gnhw::CN, 0, 0, 0, true}, Case{gnhw::CN, 1, 1, 60, true},
                   Case{gnhw::APP, 2, 2, 20, true}, Case{gnhw::CN, 3, 3, 1, true},
                   Case{gnhw::CN, 7, 7, 0, true}, Case{gnhw::APP, -1, -1, 0, true}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.region)) + " answers " +
                     std::to_string(c.answer));
        // A manager that finds another one registered destroys itself, so each round has to start
        // with none.
        ADManager::_instance = nullptr;
        uint64_t m = mark();
        ADManager& a = make(c.region, c.answer);
        EXPECT_EQ(a.ggtype, c.ggtype);
        EXPECT_EQ(a.insertTimeLimit, c.limit);
        EXPECT_EQ(a.isGuoNei, c.guoNei);
        Lines lines = logSince(m);
        // Stops the test on a shorter log, which the indexing below would read past.
        ASSERT_GE(lines.size(), 3u);
        // The order matters: the ad type is settled during creation, before Start, which already
        // requests a banner and depends on that type.
        EXPECT_EQ(lines[0], "===awake==");
        EXPECT_EQ(lines[1], "==ggtype==" + std::to_string(c.ggtype));
        EXPECT_EQ(lines[2], "===Start==");
        e.Destroy(a.object());
    }
}

TEST_F(AdManagerTest, QueryFailureStopsCreationAndKeepsTheScenesAdType) {
    // With no host there is nobody to answer the query, so the value 1 given to make() never
    // arrives.
    e.setHost(nullptr);
    // These values stand for what the scene stored: they are in place before the creation steps
    // run.
    make(gnhw::EN, 1, [](ADManager& a) {
        a.ggtype = 2;
        a.actionType_open = true;
    });
    EXPECT_EQ(ad->ggtype, 2);  // not forced to 3: the creation steps stopped at the query
    // 20 s is the cooldown that belongs to ad type 2; the forced type 3 would give 1.
    EXPECT_EQ(ad->insertTimeLimit, 20);
    EXPECT_EQ(logCount("host query getGGtype failed: no answer"), 1);
    // This line is logged after a successful query, so its absence shows how far creation got.
    EXPECT_EQ(logCount("==ggtype==2"), 0);
}

TEST_F(AdManagerTest, SdkStartsOnCreationOnlyWhenAsked) {
    // `expected` holds the arguments of all initSDK calls in the round, so an empty list checks
    // that none was sent.
    struct Case {
        bool open;
        std::string appid;  // empty: the default setting
        std::vector<Args> expected;
    };
    for (const Case& c : {Case{false, "", {}}, Case{true, "", {Args{"C246813579", 1, false}}},
                          Case{true, "A1", {Args{"A1", 1, false}}}}) {
        ADManager::_instance = nullptr;
        // The host is shared by the rounds; without this the second round's initSDK call would be
        // counted again in the third.
        host.clearRecord();
        make(gnhw::CN, 1, [&](ADManager& a) {
            a.actionType_open = c.open;
            // Left alone, the field keeps its initial value, which is the first argument expected
            // in the second case.
            if (!c.appid.empty()) a.sdkAppid = c.appid;
        });
        std::vector<Args> init;
        // Start sends its banner request to the same host, so the initSDK calls have to be picked
        // out.
        for (const auto& call : host.calls())
            if (call.method == "initSDK") init.push_back(call.args);
        EXPECT_EQ(init, c.expected);
        e.Destroy(ad->object());
    }
}

// ------------------------------------------------------------ creation and singleton

TEST_F(AdManagerTest, DuplicateDestroysItselfAndTheFirstSurvivesSceneLoads) {
    ADManager* second = nullptr;
    // Both managers are added within one scene load. The second finds the first registered, and
    // its whole object goes, which is why a single root is left below.
    e.LoadScene([&](engine::Engine& en) {
        ad = en.CreateObject("ADManager").AddComponent<ADManager>();
        second = en.CreateObject("ADManager").AddComponent<ADManager>();
    });
    EXPECT_EQ(ADManager::_instance, ad);
    EXPECT_EQ(logCount("===awake=="), 2);  // the duplicate ran its creation steps too
    EXPECT_EQ(host.queries().size(), 2u);
    ASSERT_EQ(e.roots().size(), 1u);
    // This scene has no manager of its own, so the one found next can only be the one carried
    // over.
    e.LoadScene([](engine::Engine& en) { en.CreateObject("Other"); });
    EXPECT_EQ(e.Find("ADManager"), &ad->object());
    e.tick(0.5f);
    // One Start for two managers: the duplicate is gone before its Start would run, and the scene
    // change does not start the survivor again.
    EXPECT_EQ(logCount("===Start=="), 1);
    e.Destroy(ad->object());
    // Destroying the registered manager clears the static pointer, so a later one is not taken for
    // a duplicate.
    EXPECT_EQ(ADManager::_instance, nullptr);
}

TEST_F(AdManagerTest, StartPlacesTheBannerAndHidesTheLogoOverseasUnlessAnApplication) {
    struct Case {
        gnhw region;
        bool application;
        bool logoShown;
    };
    // The logo disappears in just one row, EN without isApplication. The second row changes the
    // flag alone, the last two change the region alone, and either change keeps the logo.
    for (Case c : {Case{gnhw::EN, false, false}, Case{gnhw::EN, true, true},
                   Case{gnhw::CN, false, true}, Case{gnhw::APP, false, true}}) {
        ADManager::_instance = nullptr;
        make(c.region, 1, [&](ADManager& a) { a.isApplication = c.application; });
        // Start looks these children up; the asserts stop the test before a null one is
        // dereferenced.
        ASSERT_NE(ad->logoimg, nullptr);
        EXPECT_EQ(ad->logoimg->activeSelf(), c.logoShown);
        ASSERT_NE(ad->banerobj, nullptr);
        glm::vec4 r = ad->banerobj->GetComponent<engine::RectTransform>()->screenRect();
        EXPECT_FLOAT_EQ(r.y, 0.0f);  // flush with the bottom edge
        EXPECT_FLOAT_EQ(r.x, 0.0f);  // x unchanged
        e.Destroy(ad->object());
    }
}

TEST_F(AdManagerTest, MissingChildrenAreSkipped) {
    e.LoadScene([&](engine::Engine& en) {
        // Built by hand instead of through make(), so the object has neither a logo nor a banner
        // child.
        ad = en.CreateObject("ADManager").AddComponent<ADManager>();
        // EN is the region in which Start may hide the logo, so the null logo is really put to the
        // test.
        ad->Locale_area = gnhw::EN;
    });
    e.tick(0.5f);
    EXPECT_EQ(ad->logoimg, nullptr);
    EXPECT_EQ(ad->banerobj, nullptr);
    // The banner request does not depend on the banner child: it still goes out, and it is the
    // sole host call.
    EXPECT_THAT(hostMethods(), ElementsAre("showBanner"));
}

// ------------------------------------------------------------ ad type 0

TEST_F(AdManagerTest, AdTypeZeroDisplayRequestsOnlyTrace) {
    // CN keeps the answer 0 as the ad type. EN would turn it into 3, and the requests below would
    // go out.
    make(gnhw::CN, 0);
    host.clearRecord();
    Receiver* r = receiver();
    struct Case {
        const char* name;
        std::function<void(ADManager&)> call;
        const char* line;
    };
    // Each request ends at its ad type check. The two banner forms log "==ggtype=0=" and the
    // others "==ggtype == 0=="; the comparison is exact, so the spacing counts.
    const Case cases[] = {
        {"showBanner", [](ADManager& a) { a.showBanner(); }, "==ggtype=0="},
        {"showBanner(cb)",
         [&](ADManager& a) { a.showBanner(Callback<>::of(*r, &Receiver::banner)); }, "==ggtype=0="},
        {"showInsert", [](ADManager& a) { a.showInsert(); }, "==ggtype == 0=="},
        {"showInsertId", [](ADManager& a) { a.showInsertId("p1"); }, "==ggtype == 0=="},
        {"showInsertIdIndex", [](ADManager& a) { a.showInsertIdIndex(2); }, "==ggtype == 0=="},
        {"showInsertCloseSize", [](ADManager& a) { a.showInsertCloseSize(50); }, "==ggtype == 0=="},
        {"showFullScreenVideo", [](ADManager& a) { a.showFullScreenVideo(); }, "==ggtype == 0=="},
        {"showNative", [](ADManager& a) { a.showNative(30, 10, 40); }, "==ggtype == 0=="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t m = mark();
        c.call(*ad);
        // Exactly one line: the request's own trace, such as "==showBanner==", must not appear
        // when the guard stops it.
        EXPECT_THAT(logSince(m), ElementsAre(c.line));
    }
    EXPECT_TRUE(host.calls().empty());
    EXPECT_FALSE(ad->baneradcallback);  // the guard comes before the slot is filled
    EXPECT_EQ(ad->insertTimeCount, 0.0f);
}

TEST_F(AdManagerTest, AdTypeZeroRewardedVideoCompletesAtOnce) {
    make(gnhw::CN, 0);
    host.clearRecord();
    Receiver* r = receiver();
    adtest::RecordingAdc adc;

    size_t m = mark();
    // Without ads the interface form reports success from inside the request and hands back the
    // number it was given, 5.
    ad->showVideo(&adc, 5);
    EXPECT_THAT(logSince(m), ElementsAre("==showVideo==", "==ggtype=0=", "==onVideoComplete=="));
    EXPECT_THAT(adc.got, ElementsAre("complete 5"));

    m = mark();
    // `adc` is still stored from the first request when this one completes. The callback form also
    // logs less: "==showVideo==" and the ad type line come from the interface form alone.
    ad->showVideo(Callback<>::of(*r, &Receiver::reward), Callback<>::of(*r, &Receiver::fail));
    EXPECT_THAT(logSince(m), ElementsAre("==onVideoComplete=="));
    EXPECT_THAT(got, ElementsAre("reward"));
    EXPECT_THAT(adc.got, ElementsAre("complete 5"));  // the reward callback takes precedence

    // One reward toast for each of the two completions, and no showVideo call to the host.
    EXPECT_THAT(hostMethods(), ElementsAre("androidToast", "androidToast"));
    EXPECT_EQ(lastToast(), "成功获得奖励");
}

TEST_F(AdManagerTest, AdTypeZeroNativeRequestAnswersAtOnceWithNoDescription) {
    make(gnhw::CN, 0);
    host.clearRecord();
    Receiver* r = receiver();
    size_t m = mark();
    ad->showNativeImage(ads::DescriptionCallback::of(*r, &Receiver::description));
    ad->showNativeImageId(ads::DescriptionCallback::of(*r, &Receiver::description), "0", "a", "b",
                          1);
    // No message was delivered and no frame was run since the requests, so both answers came from
    // inside them. An empty optional stands for no description.
    EXPECT_THAT(got, ElementsAre("got none", "got none"));
    EXPECT_THAT(logSince(m), ElementsAre("==ggtype == 0==", "==ggtype == 0=="));
    EXPECT_TRUE(host.calls().empty());
}

// ------------------------------------------------------------ requests that go out

TEST_F(AdManagerTest, ForwardedDisplayRequests) {
    make(gnhw::CN, 7);  // ads, no cooldown
    host.clearRecord();
    Receiver* r = receiver();
    // Shared by the two native image rows. It is never run here, since no answer is delivered:
    // these rows check the outgoing call alone.
    auto desc = ads::DescriptionCallback::of(*r, &Receiver::description);
    struct Case {
        std::function<void(ADManager&)> call;
        Lines lines;
        const char* method;
        Args args;
    };
    // The host's method name is expected data and may differ from the C++ name:
    // showInsertCloseSize sends "showInsertSzie", showFullScreenVideo sends "FullScreenVideo". The
    // host is called by this string, so its spelling has to stay as it is.
    const Case cases[] = {
        {[](ADManager& a) { a.showBanner(); }, {"==showBanner=="}, "showBanner", {}},
        {[](ADManager& a) { a.showInsert(); }, {"==showInsert=="}, "showInsert", {}},
        {[](ADManager& a) { a.showInsertId("p7"); },
         {"==showInsertId==p7"},
         "showInsertId",
         {"p7"}},
        {[](ADManager& a) { a.showInsertIdIndex(-4); },
         {"==showInsertIdIndex==-4"},
         "showInsertIdIndex",
         {-4}},
        {[](ADManager& a) { a.showInsertCloseSize(50); },
         {"==showInsert=="},
         "showInsertSzie",
         {50}},
        {[](ADManager& a) { a.showFullScreenVideo(); },
         {"====kiln=====showFullScreenVideo"},
         "FullScreenVideo",
         {}},
        {[](ADManager& a) { a.showNative(30, 10, 40); },
         {"====kiln=====showNative"},
         "showNative",
         {30, 10, 40}},
        {[&](ADManager& a) { a.showNativeImage(desc); },
         {"====kiln=====showNativeImage"},
         "showNativeImage_self",
         {}},
        {[&](ADManager& a) { a.showNativeImageId(desc, "9", "1;2;3;4", "5;6;7;8;bg", 2); },
         {"====kiln=====showNativeImage"},
         "showNativeImage_selfId",
         {"9", "1;2;3;4", "5;6;7;8;bg", 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // Makes index 0 below this row's call. The interstitial rows can follow one another
        // without running frames, because ad type 7 sets no cooldown.
        host.clearRecord();
        uint64_t m = mark();
        c.call(*ad);
        EXPECT_EQ(logSince(m), c.lines);
        ASSERT_EQ(host.calls().size(), 1u);
        EXPECT_EQ(host.calls()[0].method, c.method);
        EXPECT_EQ(host.calls()[0].args, c.args);
        // This is the class used when `calssl` is left at its initial value;
        // CallsGoToTheConfiguredHostClass changes it.
        EXPECT_EQ(host.calls()[0].className, "com.game.common.KilnMainActivity");
    }
}

TEST_F(AdManagerTest, UnguardedRequestsGoOutEvenWithoutAds) {
    // Ad type 0 stops the display requests, so a call that reaches the host here passed no such
    // check.
    make(gnhw::CN, 0);
    Receiver* r = receiver();
    struct Case {
        std::function<void(ADManager&)> call;
        // An empty list is a check too: that request must log nothing.
        Lines lines;
        const char* method;
        Args args;
    };
    // The last three rows show how the channel is sent: OPPO as 0, VIVO as 2, and the cast value 9
    // as 0 as well. Some host names differ from the C++ ones here too, for example "engterGame",
    // "overGame" and "slts".
    const Case cases[] = {
        {[](ADManager& a) { a.hideBanner(); }, {"====kiln=====hideBanner"}, "hideBanner", {}},
        {[](ADManager& a) { a.hideNative(); }, {"====kiln=====hideNative"}, "hideNative", {}},
        {[](ADManager& a) { a.nativeImageBtnClicked(); },
         {"====kiln=====nativeImageBtnClicked"},
         "nativeImageBtnClicked_self",
         {}},
        {[](ADManager& a) { a.enterGame(); }, {"enterGame"}, "engterGame", {}},
        {[](ADManager& a) { a.gameOver(); }, {"gameOver"}, "overGame", {}},
        {[](ADManager& a) { a.onEvent("lvl"); }, {"====kiln=====onEvent:lvl"}, "onEvent", {"lvl"}},
        {[](ADManager& a) { a.sendAdAction("1"); }, {}, "sendAdAction", {"1"}},
        {[](ADManager& a) { a.yizc(); }, {"==yszc=="}, "yszc", {}},
        {[](ADManager& a) { a.more(); }, {"==more=="}, "more", {}},
        {[](ADManager& a) { a.haoping(); }, {}, "haoping", {}},
        {[](ADManager& a) { a.showslts(16, ""); }, {}, "slts", {16, ""}},
        {[&](ADManager& a) { a.enterVivoGameCenter(Callback<>::of(*r, &Receiver::reward)); },
         {},
         "enterVivoGameCenter",
         {}},
        {[](ADManager& a) { a.exitGame(); }, {}, "exitGame", {}},
        {[](ADManager& a) { a.androidToast("hi"); }, {}, "androidToast", {"hi"}},
        {[](ADManager& a) { a.initSDK("id", ads::Channel::OPPO, true); },
         {},
         "initSDK",
         {"id", 0, true}},
        {[](ADManager& a) { a.initSDK("id", ads::Channel::VIVO, false); },
         {},
         "initSDK",
         {"id", 2, false}},
        {[](ADManager& a) { a.initSDK("id", static_cast<ads::Channel>(9), false); },
         {},
         "initSDK",
         {"id", 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        host.clearRecord();
        uint64_t m = mark();
        c.call(*ad);
        EXPECT_EQ(logSince(m), c.lines);
        ASSERT_EQ(host.calls().size(), 1u);
        EXPECT_EQ(host.calls()[0].method, c.method);
        EXPECT_EQ(host.calls()[0].args, c.args);
    }
}

TEST_F(AdManagerTest, CallsGoToTheConfiguredHostClass) {
    // Set before creation, so the calls made while the manager starts up must use it already.
    make(gnhw::CN, 1, [](ADManager& a) { a.calssl = "org.example.Host"; });
    // With no recorded call the loop below would pass without checking anything.
    ASSERT_FALSE(host.calls().empty());
    for (const auto& c : host.calls())
        EXPECT_EQ(c.className, "org.example.Host");
}

// ------------------------------------------------------------ interstitial cooldown

TEST_F(AdManagerTest, OneCooldownRefusesAllFourInterstitialFormsButNotFullScreenVideo) {
    // Ad type 1 brings the 60 s cooldown.
    make(gnhw::CN, 1);
    host.clearRecord();
    ad->showInsert();  // the cooldown starts at 0: the first request goes out
    run(3);            // 1.5 s of the 60
    // The forms share one counter, so the showInsert above has to hold back the other three as
    // well as itself.
    const std::function<void()> forms[] = {
        [&] { ad->showInsert(); }, [&] { ad->showInsertId("x"); },
        [&] { ad->showInsertIdIndex(1); }, [&] { ad->showInsertCloseSize(50); }};
    for (const auto& f : forms) {
        uint64_t m = mark();
        f();
        // 60 - 1.5 = 58.5, the same for all four: a refused request neither restarts the wait nor
        // shortens it.
        EXPECT_THAT(logSince(m), ElementsAre("==插屏间隔未到==58.5"));
    }
    ad->showFullScreenVideo();
    // The four refused requests left no trace at the host.
    EXPECT_THAT(hostMethods(), ElementsAre("showInsert", "FullScreenVideo"));
    EXPECT_FLOAT_EQ(ad->insertTimeCount, 58.5f);  // a full-screen video does not restart it

    // 3 + 117 = 120 frames of half a second make 60 s, which brings the counter to 0.
    run(117);  // 60 s after the first request
    // A different form from the first one takes the free moment and starts the wait anew. No frame
    // runs before the next request, so that one is told the full 60.
    ad->showInsertCloseSize(50);
    EXPECT_EQ(host.count("showInsertSzie"), 1);
    size_t m = mark();
    ad->showInsert();
    EXPECT_THAT(logSince(m), ElementsAre("==插屏间隔未到==60"));
}

TEST_F(AdManagerTest, AdTypesOutsideZeroToThreeHaveNoCooldown) {
    // These answers are kept as the ad type and bring no wait, so three requests within one frame
    // all go out.
    for (int answer : {4, 7, -1}) {
        ADManager::_instance = nullptr;
        make(gnhw::CN, answer);
        host.clearRecord();
        ad->showInsert();
        ad->showInsertId("a");
        ad->showInsert();
        EXPECT_EQ(host.count("showInsert"), 2) << answer;
        EXPECT_EQ(host.count("showInsertId"), 1) << answer;
        e.Destroy(ad->object());
    }
}

// ------------------------------------------------------------ periods

TEST_F(AdManagerTest, BannerIsRequestedAgainEveryFifteenUnscaledSeconds) {
    // With ad type 0 the periodic request stops at the guard and leaves just its log line, so the
    // second round counts log lines where the first counts host calls.
    for (int answer : {1, 0}) {
        ADManager::_instance = nullptr;
        host.clearRecord();
        make(gnhw::CN, answer);
        // Game time now stands still, while run() goes on advancing unscaled time by half a second
        // a frame.
        e.time().timeScale = 0.0f;  // a paused game keeps its ad periods
        // One frame short of the period. The next frame reaches 15 s exactly, so a period that is
        // off by a frame is noticed.
        run(29);                    // 14.5 s
        int before = answer ? host.count("showBanner") : logCount("==ggtype=0=");
        run(1);  // 15 s
        int after = answer ? host.count("showBanner") : logCount("==ggtype=0=");
        EXPECT_EQ(before, 1) << answer;  // the one of Start
        EXPECT_EQ(after, 2) << answer;
        // Another 15 s bring one more request, not thirty: the period starts again after it fires.
        run(30);
        EXPECT_EQ(answer ? host.count("showBanner") : logCount("==ggtype=0="), 3) << answer;
        e.Destroy(ad->object());
        // The clock belongs to the engine, which outlives the manager, so it is put back before
        // the next round builds one.
        e.time().timeScale = 1.0f;
    }
}

TEST_F(AdManagerTest, TimedInterstitialComesEverySixtySecondsOverseasOnly) {
    struct Case {
        gnhw region;
        bool enabled;
        int after121s;
    };
    // Two conditions have to hold, region EN and hasInsert_Seconds. Each of the rows that expect 0
    // takes one of them away.
    for (Case c : {Case{gnhw::EN, true, 2}, Case{gnhw::EN, false, 0}, Case{gnhw::CN, true, 0}}) {
        ADManager::_instance = nullptr;
        make(c.region, 1, [&](ADManager& a) { a.hasInsert_Seconds = c.enabled; });
        host.clearRecord();
        // In game time the 121 s below are only about 30 s, so two requests can come only from an
        // unscaled clock.
        e.time().timeScale = 0.25f;
        run(119);  // 59.5 s
        EXPECT_EQ(host.count("showInsert"), 0);
        // 119 + 123 = 242 frames, or 121 s, which passes the marks at 60 and 120 s and gives two
        // requests. EN has ad type 3, whose cooldown of 1 s does not hold back requests a minute
        // apart.
        run(123);  // 121 s
        EXPECT_EQ(host.count("showInsert"), c.after121s);
        e.Destroy(ad->object());
    }
}

// ------------------------------------------------------------ timer registry

TEST_F(AdManagerTest, TimersOfZeroOrNegativeSecondsRunInTheNextPass) {
    make(gnhw::CN, 1);
    // Three lambda expressions, three functions.
    ad->setTimeOut(Callback<>::make(0, [&] { got.push_back("zero"); }), 0.0f);
    // A negative time is accepted and acts like 0.
    ad->setTimeOut(Callback<>::make(0, [&] { got.push_back("negative"); }), -3.0f);
    ad->setTimeOut(Callback<>::make(0, [&] { got.push_back("one second"); }), 1.0f);
    // Even a timer of 0 s does not run inside setTimeOut(); it waits for a frame.
    EXPECT_TRUE(got.empty());
    run(1);
    // Timers due in the same pass run in the order in which they were added.
    EXPECT_THAT(got, ElementsAre("zero", "negative"));
    ASSERT_EQ(ad->times.size(), 1u);
    // 1 - 0.5 = 0.5 after one frame. The two finished entries are gone, which moved the third to
    // index 0.
    EXPECT_FLOAT_EQ(ad->times[0].secondsLeft, 0.5f);
    // The remaining time reaches exactly 0 in this frame, and that already counts as due.
    run(1);
    EXPECT_THAT(got, ElementsAre("zero", "negative", "one second"));
    EXPECT_TRUE(ad->times.empty());
}

TEST_F(AdManagerTest, TimerRegistryKeysAreCallbacks) {
    make(gnhw::CN, 1);
    Receiver* r = receiver();
    EXPECT_TRUE(ad->setTimeOut(Callback<>::of(*r, &Receiver::reward), 5.0f));
    size_t m = mark();
    // The key is the target together with the function. The time is not part of it, so 0 s instead
    // of 5 s is still a repeat: it is refused with one log line.
    EXPECT_FALSE(ad->setTimeOut(Callback<>::of(*r, &Receiver::reward), 0.0f));  // same key
    EXPECT_EQ(logSince(m).size(), 1u);
    EXPECT_TRUE(ad->setTimeOut(Callback<>::of(*r, &Receiver::fail), 0.0f));  // other function
    // The same function on another object makes a different key.
    EXPECT_TRUE(ad->setTimeOut(Callback<>::of(*receiver("Other"), &Receiver::reward), 0.0f));
    ASSERT_EQ(ad->times.size(), 3u);
    EXPECT_FLOAT_EQ(ad->times[0].secondsLeft, 5.0f);  // left unchanged
    run(1);
    // The "reward" comes from "Other", whose record is also `got`. The first receiver's own timer
    // still has 4.5 s to go.
    EXPECT_THAT(got, ElementsAre("fail", "reward"));
}

TEST_F(AdManagerTest, TimersAddedDuringThePassWaitForTheNextOne) {
    make(gnhw::CN, 1);
    // Declared before it is assigned, so that the lambda can capture by reference the very
    // callback that holds it and register it again.
    Callback<> self;
    self = Callback<>::make(0, [&] {
        got.push_back("self");
        // Its entry is still there while it runs: registering again fails.
        got.push_back(ad->setTimeOut(self, 0.0f) ? "re-added" : "refused");
        // Due at once, but added while the pass is running, so it has to wait one frame.
        ad->setTimeOut(Callback<>::make(0, [&] { got.push_back("later"); }), 0.0f);
    });
    ad->setTimeOut(self, 0.0f);
    run(1);
    EXPECT_THAT(got, ElementsAre("self", "refused"));
    run(1);
    EXPECT_THAT(got, ElementsAre("self", "refused", "later"));
    // A third pass changes nothing: a timer runs once and its entry is then removed.
    run(1);
    EXPECT_EQ(got.size(), 3u);
}

TEST_F(AdManagerTest, CallbackOfADestroyedTargetIsDropped) {
    make(gnhw::CN, 1);
    Receiver* r = receiver();
    // The receiver is stored in two places, the timer list here and the banner slot below, which
    // is why two log lines are expected at the end.
    ad->setTimeOut(Callback<>::of(*r, &Receiver::reward), 0.0f);
    ad->showBanner(Callback<>::of(*r, &Receiver::banner));
    e.Destroy(r->object());
    run(1);
    ad->onBannerClose();
    EXPECT_TRUE(got.empty());
    // The entry is removed although its callback could not run, so it does not come up again in
    // later passes.
    EXPECT_TRUE(ad->times.empty());
    EXPECT_EQ(logCount("==callback target destroyed=="), 2);
}

// A component receiver of the interface form.
struct AdcComponent : engine::Behaviour<AdcComponent>, ads::ADCallback {
    static constexpr const char* kTypeName = "AdcComponent";
    // The test destroys the component before a result arrives, so any word written here would show
    // that a dead receiver was called.
    std::vector<std::string>* out = nullptr;
    void onVideoComplete(int) override { out->push_back("complete"); }
    void onVideoFailed(int) override { out->push_back("failed"); }
    void onVideoClose(int) override { out->push_back("close"); }
    void onVideoShow(int) override { out->push_back("show"); }
};

TEST_F(AdManagerTest, ADestroyedInterfaceReceiverIsSkippedWithTheSameLogLine) {
    make(gnhw::CN, 1);
    // All four results go to the stored receiver, so each is tried with a new component and a
    // request of its own.
    for (const char* result : {"onVideoShow", "onVideoComplete", "onVideoFailed", "onVideoClose"}) {
        SCOPED_TRACE(result);
        auto* adc = e.CreateObject("Viewer").AddComponent<AdcComponent>();
        adc->out = &got;
        ad->showVideo(adc, 2);
        e.Destroy(adc->object());
        run(1);
        // The log keeps the lines of earlier rounds, so the check is for exactly one more than
        // before the result.
        const int before = logCount("==callback target destroyed==");
        host.post(result);
        host.deliverInbound(e);
        EXPECT_TRUE(got.empty());
        EXPECT_EQ(logCount("==callback target destroyed=="), before + 1);
    }
}

TEST_F(AdManagerTest, AVideoWhoseResultNeverComesCountsAsClosed) {
    make(gnhw::CN, 1);
    Receiver* r = receiver();
    ad->showVideo(Callback<>::of(*r, &Receiver::reward), Callback<>::of(*r, &Receiver::fail));
    // The show message does not end the wait: the video still needs one of the other results.
    host.post("onVideoShow");
    host.deliverInbound(e);
    // A slowed game still counts the wait in real seconds (frames of half a second here).
    e.time().timeScale = 0.25f;
    // 178 frames are 89 s and the 4 that follow make 91 s, so the bound lies between the two. In
    // slowed game time 91 s would be less than 23.
    run(178);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(logCount("==video result never came: counted as closed=="), 0);
    run(4);
    // The missed result is treated like a real close: the failure callback runs and the usual
    // close line is logged.
    EXPECT_THAT(got, ElementsAre("fail"));
    EXPECT_EQ(logCount("==video result never came: counted as closed=="), 1);
    EXPECT_EQ(logCount("==onVideoClose=="), 1);
    // Once only; a new video waits its own bound, and a result that comes ends the wait.
    run(240);
    EXPECT_EQ(logCount("==video result never came: counted as closed=="), 1);
    ad->showVideo(Callback<>::of(*r, &Receiver::reward), Callback<>::of(*r, &Receiver::fail));
    // 60 s, still inside the bound, so this video is waiting when its completion arrives.
    run(120);
    host.post("onVideoComplete");
    host.deliverInbound(e);
    // Another 120 s would go past the bound if the completion had left the wait running, and a
    // second "fail" would appear.
    run(240);
    EXPECT_THAT(got, ElementsAre("fail", "reward"));
    EXPECT_EQ(logCount("==video result never came: counted as closed=="), 1);
}

// ------------------------------------------------------------ results and slots

TEST_F(AdManagerTest, LaterNativeRequesterAloneGetsTheAnswer) {
    make(gnhw::CN, 1);
    host.post("onRetrurnBtnStr", "early");  // nobody asked yet: nothing happens
    host.deliverInbound(e);
    Receiver* first = receiver("First");
    Receiver* second = receiver("Second");
    std::vector<std::string> firstGot;
    // Gives the first receiver a record of its own, so the answers can be told apart; the second
    // goes on writing to `got`.
    first->out = &firstGot;
    ad->showNativeImage(ads::DescriptionCallback::of(*first, &Receiver::description));
    // Both request forms fill the same slot, so this request replaces the first one, and the
    // single answer below goes to it.
    ad->showNativeImageId(ads::DescriptionCallback::of(*second, &Receiver::description), "0", "a",
                          "b", 0);
    host.post("onRetrurnBtnStr", "clickBnText,Open;logo,");
    host.deliverInbound(e);
    EXPECT_TRUE(firstGot.empty());
    // The host's text is passed on as it came, with its separators; splitting it is left to the
    // requester.
    EXPECT_THAT(got, ElementsAre("got clickBnText,Open;logo,"));
}

TEST_F(AdManagerTest, InterfaceAndCallbackFormsTogether) {
    make(gnhw::CN, 1);
    Receiver* r = receiver();
    adtest::RecordingAdc adc;
    // The callback form below leaves this receiver stored, so both are in place when the results
    // arrive.
    ad->showVideo(&adc, 4);
    ad->showVideo(Callback<>::of(*r, &Receiver::reward), Callback<>::of(*r, &Receiver::fail));
    EXPECT_EQ(host.count("showVideo"), 2);

    // Five results for two requests: they are not matched to the request that caused them but act
    // on what is stored when they are delivered.
    for (const char* m :
         {"onVideoShow", "onVideoFailed", "onVideoClose", "onVideoComplete", "onVideoComplete"})
        host.post(m);
    // Posted messages wait for this call and are handled in the order in which they were posted.
    host.deliverInbound(e);
    // The completions are absent: with a reward callback set, they go to it and not to the
    // receiver. The other results reach both.
    EXPECT_THAT(adc.got, ElementsAre("show 4", "failed 4", "close 4"));
    // "fail" appears twice because a failure and a close both run the failure callback.
    EXPECT_THAT(got, ElementsAre("fail", "fail", "reward", "reward"));  // never cleared
}

TEST_F(AdManagerTest, InterfaceFormClearsTheRewardButKeepsTheFailureCallback) {
    make(gnhw::CN, 1);
    Receiver* r = receiver();
    adtest::RecordingAdc adc;
    ad->showVideo(Callback<>::of(*r, &Receiver::reward), Callback<>::of(*r, &Receiver::fail));
    // The reverse order of the test above. With the reward cleared, the completion goes to `adc`,
    // while a failure reaches both `adc` and the callback kept from the first request.
    ad->showVideo(&adc, 2);
    // SendMessage() finds the object and the method by name and runs it at once, without the
    // host's queue.
    e.SendMessage("ADManager", "onVideoComplete");
    e.SendMessage("ADManager", "onVideoFailed");
    EXPECT_THAT(adc.got, ElementsAre("complete 2", "failed 2"));
    EXPECT_THAT(got, ElementsAre("fail"));
}

TEST_F(AdManagerTest, ResultToastsFollowTheRegion) {
    struct Case {
        const char* message;
        const char* domestic;
        const char* overseas;
    };
    const Case cases[] = {
        {"onVideoShow", "观看完整视频可获得奖励", "Watch the full video for a reward"},
        {"onVideoComplete", "成功获得奖励", "Reward for success"},
        {"onVideoFailed", "暂时无广告", "No advertising for the time being"},
        {"onVideoClose", "未观看完整视频无法获得奖励", "No reward for not watching full video"},
    };
    for (gnhw region : {gnhw::CN, gnhw::EN}) {
        ADManager::_instance = nullptr;
        make(region, 1);
        for (const Case& c : cases) {
            uint64_t m = mark();
            // These methods take no argument. The extra text must not keep them from running.
            e.SendMessage("ADManager", c.message, "ignored");
            EXPECT_EQ(lastToast(), region == gnhw::CN ? c.domestic : c.overseas);
            // The result's own line comes first; what is logged after it is not compared.
            EXPECT_EQ(logSince(m).front(), std::string("==") + c.message + "==");
        }
        e.Destroy(ad->object());
    }
}

TEST_F(AdManagerTest, CompletionWithoutAnActiveAdManagerObjectOnlyTraces) {
    make(gnhw::CN, 1);
    Receiver* r = receiver();
    ad->showVideo(Callback<>::of(*r, &Receiver::reward), {});
    host.clearRecord();
    // The manager is still alive and still holds the reward. Its object being inactive is enough
    // to keep the completion from paying out.
    ad->object().SetActive(false);
    size_t m = mark();
    ad->onVideoComplete();
    // The usual "==onVideoComplete==" is absent, so the check comes before that line, the toast
    // and the reward.
    EXPECT_THAT(logSince(m), ElementsAre("ADManager"));
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(AdManagerTest, CallbackSlotsKeepTheLatestAndRunOnEveryAnswer) {
    make(gnhw::CN, 1);
    Receiver* r = receiver();
    // Replaced by the next request before a close arrives, so its text must not turn up.
    auto banner = Callback<>::make(0, [&] { got.push_back("old banner"); });
    ad->showBanner(banner);
    ad->showBanner(Callback<>::of(*r, &Receiver::banner));
    ad->enterVivoGameCenter(Callback<>::make(0, [&] { got.push_back("center"); }));
    for (const char* m :
         {"onBannerClose", "onBannerClose", "enterVivoGameCenterSucccess", "kilnExitGame"})
        host.post(m);
    host.deliverInbound(e);
    // Two closes run the banner callback twice: an answer does not use up the slot.
    EXPECT_THAT(got, ElementsAre("banner", "banner", "center"));
    EXPECT_EQ(logCount("==kilnExitGame=="), 1);  // traced even with no exit callback

    // The earlier exit message was not kept for this callback; it takes a new message to run it.
    ad->reigstExitCb(Callback<>::make(0, [&] { got.push_back("exit"); }));
    e.SendMessage("ADManager", "kilnExitGame");
    EXPECT_EQ(got.back(), "exit");
}

TEST_F(AdManagerTest, UnknownInboundMessageIsLoggedAndIgnored) {
    make(gnhw::CN, 1);
    host.clearRecord();
    // The manager has no method of this name.
    host.post("onVideoFinished");
    // This method exists, but the text is not an integer. The message is refused before the method
    // runs, so no host call follows.
    host.post("showInsertIdIndex", "two");
    host.deliverInbound(e);
    EXPECT_EQ(logCount("SendMessage onVideoFinished has no receiver!"), 1);
    EXPECT_EQ(logCount("SendMessage showInsertIdIndex: argument \"two\" does not fit "
                       "ADManager.showInsertIdIndex"),
              1);
    EXPECT_TRUE(host.calls().empty());
    // Refused messages leave the queue as well and are not tried again.
    EXPECT_EQ(host.pendingCount(), 0u);
}

TEST_F(AdManagerTest, LogoCanBeHiddenByName) {
    // CN keeps the logo through Start, so it is the message below that hides it.
    make(gnhw::CN, 1);
    ASSERT_TRUE(ad->logoimg->activeSelf());
    e.SendMessage("ADManager", "logo");
    EXPECT_FALSE(ad->logoimg->activeSelf());
}

// ------------------------------------------------------------ trace

struct RecordingTrace : engine::TraceSink {
    // Host calls and queries share one list, so their order relative to each other can be checked.
    std::vector<std::string> events;
    void hostCall(std::string_view method, const std::vector<HostArg>& args) override {
        // Records the number of arguments, not their values: the three given to showNative appear
        // as "3".
        events.push_back("host " + std::string(method) + " " + std::to_string(args.size()));
    }
    void query(std::string_view method, int result) override {
        events.push_back("query " + std::string(method) + " " + std::to_string(result));
    }
};

TEST_F(AdManagerTest, EveryHostCallAndQueryReachesTheTrace) {
    RecordingTrace trace;
    // Attached before make(), or the query and the banner request of Start would not be recorded.
    e.setTrace(&trace);
    make(gnhw::CN, 2);
    ad->showNative(1, 2, 3);
    // The engine was given the address of a local, so it is detached before the test ends and the
    // trace goes away.
    e.setTrace(nullptr);
    EXPECT_THAT(trace.events,
                ElementsAre("query getGGtype 2", "host showBanner 0", "host showNative 3"));
}

}  // namespace

// ------------------------------------------------------------ callbacks that call back

namespace {

// A callback that asks the ad manager again from inside its own run gives its slot a new
// value. The running closure must live on (the heap text it holds is read after the request:
// a use-after-free under ASan when the slot frees it), and the slot keeps the latest value.
TEST_F(AdManagerTest, CallbackThatAsksAgainFromItsOwnSlotRunsToItsEnd) {
    using Body = std::function<void()>;
    struct Slot {
        const char* name;
        // Passed to make() as the host's answer, which CN takes as the ad type. With 0 a request
        // answers itself at once.
        int ggtype;
        std::function<void(ADManager&, Body)> store;  // the operation that fills the slot
        const char* answer;                           // the host's message that runs it
        const char* arg;
    };
    // The part of a name before the colon or the words "without ads" is the slot under test.
    // falsecb has two rows because a failure and a close both run it.
    const Slot slots[] = {
        {"action: a reward that requests the next video", 1,
         [](ADManager& a, Body b) { a.showVideo(Callback<>::make(0, b), {}); }, "onVideoComplete",
         ""},
        {"falsecb: a failure that requests another video", 1,
         [](ADManager& a, Body b) { a.showVideo({}, Callback<>::make(0, b)); }, "onVideoFailed",
         ""},
        {"falsecb: a close that requests another video", 1,
         [](ADManager& a, Body b) { a.showVideo({}, Callback<>::make(0, b)); }, "onVideoClose", ""},
        {"baneradcallback: a banner close that shows a banner", 1,
         [](ADManager& a, Body b) { a.showBanner(Callback<>::make(0, b)); }, "onBannerClose", ""},
        {"evgcsuccb: a game-center success that enters it again", 1,
         [](ADManager& a, Body b) { a.enterVivoGameCenter(Callback<>::make(0, b)); },
         "enterVivoGameCenterSucccess", ""},
        {"snircb: a description that asks for the next one", 1,
         [](ADManager& a, Body b) {
             // This slot needs a callback that takes a description. The wrapper drops the text, so
             // the same plain body serves every row.
             a.showNativeImage(
                 ads::DescriptionCallback::make(0, [b](std::optional<std::string>) { b(); }));
         },
         "onRetrurnBtnStr", "clickBnText,Open;logo,"},
        {"exitcb: an exit callback that registers another", 1,
         [](ADManager& a, Body b) { a.reigstExitCb(Callback<>::make(0, b)); }, "kilnExitGame", ""},
        {"action without ads: the next video completes at once", 0,
         [](ADManager& a, Body b) { a.showVideo(Callback<>::make(0, b), {}); }, "onVideoComplete",
         ""},
        {"snircb without ads: the next description comes at once", 0,
         [](ADManager& a, Body b) {
             // Fills the same slot as showNativeImage, this time through the form that takes an
             // id.
             a.showNativeImageId(
                 ads::DescriptionCallback::make(0, [b](std::optional<std::string>) { b(); }), "0",
                 "a", "b", 0);
         },
         "onRetrurnBtnStr", "x"},
    };
    for (const Slot& slot : slots) {
        SCOPED_TRACE(slot.name);
        ADManager::_instance = nullptr;
        // Rows share one fixture, so the words of the previous row have to go.
        got.clear();
        make(gnhw::CN, slot.ggtype);
        const Body next = [this] { got.push_back("next"); };
        bool asked = false;
        // 48 characters are more than the common standard libraries keep inside the string object
        // itself, which is what puts `tag` on the heap and makes its lifetime that of the closure.
        const Body first = [this, &slot, next, &asked, tag = std::string(48, 'x')] {
            // The flag lives outside the closure, so copies of it share one value, and only the
            // first run asks again.
            if (!asked) {
                asked = true;
                slot.store(*ad, next);
            }
            got.push_back("first " + tag.substr(0, 2));
        };
        slot.store(*ad, first);
        // With ads, storing the callback only fills the slot and the message runs it. Without ads
        // the request has already run it.
        if (slot.ggtype != 0) {
            EXPECT_TRUE(got.empty());
            e.SendMessage("ADManager", slot.answer, slot.arg);
            // `next` has been stored by this run but not called.
            EXPECT_THAT(got, ElementsAre("first xx"));
        } else {
            // `first` makes its request before it writes its own word, and the inner request
            // completes inside that call, so "next" comes first.
            EXPECT_THAT(got, ElementsAre("next", "first xx"));  // ran at once, nested
        }
        got.clear();
        // The slot must hold `next` by now. In the rows without ads this also means that the outer
        // request, which ends after the nested one, has not put `first` back.
        e.SendMessage("ADManager", slot.answer, slot.arg);
        e.SendMessage("ADManager", slot.answer, slot.arg);
        EXPECT_THAT(got, ElementsAre("next", "next"));  // the latest value, never cleared
        e.Destroy(ad->object());
    }
}

TEST_F(AdManagerTest, RewardThatSwitchesToTheInterfaceFormLeavesTheRewardCleared) {
    make(gnhw::CN, 1);
    adtest::RecordingAdc adc;
    ad->showVideo(Callback<>::make(0,
                                   [this, &adc] {
                                       got.push_back("reward");
                                       ad->showVideo(&adc, 7);  // clears `action`
                                   }),
                  {});
    // This completion runs the reward, which switches to the interface form during its own run.
    // The next one finds no reward callback and goes to `adc`.
    e.SendMessage("ADManager", "onVideoComplete");
    e.SendMessage("ADManager", "onVideoComplete");
    // A second "reward" would mean that the end of the run had written the callback back into the
    // cleared slot.
    EXPECT_THAT(got, ElementsAre("reward"));
    // One completion, not two: the first message is not passed on as well to the receiver that was
    // stored while it was being handled.
    EXPECT_THAT(adc.got, ElementsAre("complete 7"));
}

}  // namespace

namespace {

// The host's integer arguments: exactly one optional sign, decimal digits, blanks around
// them, and a value that fits 32 bits; anything else is refused whole and logged, never read
// in part.
TEST_F(AdManagerTest, HostIntegerArgumentsAreReadWholeOrRefused) {
    make(gnhw::CN, 7);  // no cooldown: every accepted request goes out
    struct Case {
        const char* arg;
        std::optional<int32_t> value;  // none: refused
    };
    // The two ends of the 32-bit range pass, and one step beyond either is refused rather than
    // wrapped. Leading zeros do not mean octal, so "007" is 7. Spaces and tabs count as blanks
    // around the number, but a line break does not.
    const Case cases[] = {
        {"5", 5},
        {"+5", 5},
        {"-5", -5},
        {" 5", 5},
        {"5 ", 5},
        {"\t-5\t", -5},
        {"007", 7},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"+-5", std::nullopt},
        {"-+5", std::nullopt},
        {"--5", std::nullopt},
        {"++5", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+ 5", std::nullopt},
        {"5 5", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {"5.0", std::nullopt},
        {".5", std::nullopt},
        {"5px", std::nullopt},
        {"\n5", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.arg + "\"");
        host.clearRecord();
        size_t m = mark();
        host.post("showInsertIdIndex", c.arg);
        host.deliverInbound(e);
        if (c.value) {
            ASSERT_EQ(host.count("showInsertIdIndex"), 1);
            // The host gets the parsed number, not the text: " 5" goes out as the integer 5.
            EXPECT_EQ(host.calls().back().args, (Args{*c.value}));
        } else {
            EXPECT_EQ(host.count("showInsertIdIndex"), 0);
            // One line for a refusal, quoting the argument as it arrived, blanks included.
            EXPECT_THAT(logSince(m), ElementsAre("SendMessage showInsertIdIndex: argument \"" +
                                                 std::string(c.arg) +
                                                 "\" does not fit ADManager.showInsertIdIndex"));
        }
    }
}

}  // namespace

namespace {

TEST_F(AdManagerTest, HugeHostMessagesAreEchoedCutInTheLogAndTrace) {
    make(gnhw::CN, 1);
    size_t longest = 0;
    std::vector<std::string> lines;
    // The full length is measured first; then 80 characters are kept, enough for the prefixes
    // searched for below.
    e.log().addSink([&](std::string_view line) {
        longest = std::max(longest, line.size());
        lines.emplace_back(line.substr(0, 80));
    });
    // 10 << 20 is 10,485,760 characters; the name below has 1 << 20, or 1,048,576.
    const std::string huge(10u << 20, '7');
    const std::string hugeName(1u << 20, 'm');
    host.post("showInsertIdIndex", huge);  // a number too long for an int
    host.post(hugeName, "x");              // no such method
    host.post("onRetrurnBtnStr", "clickBnText,Go;img,http://a/" + huge);  // nobody asked
    host.deliverInbound(e);
    EXPECT_EQ(host.count("showInsertIdIndex"), 0);
    // Covers all lines logged since the sink was added, including any caused by the answer nobody
    // asked for.
    EXPECT_LT(longest, 1000u);
    auto seen = [&](const char* prefix) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.starts_with(prefix); });
    };
    // Cutting must keep the start of the line, with the method name and the first characters of
    // the argument, so the message can still be recognised.
    EXPECT_EQ(seen("SendMessage showInsertIdIndex: argument \"777"), 1);
    EXPECT_EQ(seen("SendMessage mmm"), 1);
}

}  // namespace
