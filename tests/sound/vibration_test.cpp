// Vibration across the Java bridge, and the toys' touch feedback built on it: the calls in
// their order, as the trace shows them, against the simulated phone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/java/haptics.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/engine.h"
#include "platform/host/simulated_java.h"
#include "sound/vibration.h"

using engine::Haptics;
using engine::JavaArg;
using sound::Vibration;
using testing::ElementsAre;

namespace {

// Every "android" event, as "object.method(args)".
struct AndroidTrace : engine::TraceSink {
    std::vector<std::string> calls;
    // Builds one text per call, so a test can compare order, names and arguments with plain
    // strings. An array argument {0, 20, 40, 20} followed by -1 comes out as ([0 20 40 20],-1):
    // spaces inside the array, commas between arguments.
    void android(std::string_view object, std::string_view method,
                 const std::vector<JavaArg>& args) override {
        std::string s = std::string(object) + "." + std::string(method) + "(";
        for (size_t i = 0; i < args.size(); ++i) {
            if (i) s += ",";
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    // The order of these cases matters for bool, which std::to_string in the last
                    // branch would print as 1 or 0. The constexpr test also keeps strings, arrays
                    // and references from being compiled against std::to_string, which takes
                    // numbers only.
                    if constexpr (std::is_same_v<T, std::string>)
                        s += "\"" + v + "\"";
                    else if constexpr (std::is_same_v<T, bool>)
                        s += v ? "true" : "false";
                    else if constexpr (std::is_same_v<T, engine::JavaLongArray>) {
                        s += "[";
                        for (size_t k = 0; k < v.size(); ++k)
                            s += (k ? " " : "") + std::to_string(v[k]);
                        s += "]";
                    } else if constexpr (std::is_same_v<T, engine::JavaRef>)
                        s += v.name;
                    else
                        s += std::to_string(v);
                },
                args[i]);
        }
        calls.push_back(s + ")");
    }
    // Kept apart from calls, so a log line never upsets an exact comparison of the calls. The view
    // is copied into a string, and restart() does not clear these lines.
    void log(std::string_view line) override { logs.emplace_back(line); }
    std::vector<std::string> logs;
};

// The engine is given plain pointers to the phone and the trace, which the fixture owns. TearDown
// takes both back before any member is destroyed.
struct VibrationTest : ::testing::Test {
    std::unique_ptr<engine::Engine> e = std::make_unique<engine::Engine>();
    std::unique_ptr<platform::SimulatedJava> java = std::make_unique<platform::SimulatedJava>();
    AndroidTrace trace;

    void SetUp() override { attach(); }
    void attach() {
        e->setJava(java.get());
        e->setTrace(&trace);
        e->setPrefs(std::make_unique<engine::Prefs>());
    }
    void TearDown() override {
        e->setTrace(nullptr);
        e->setJava(nullptr);
    }
    // A new game: a new engine and a new phone side, so the static handles are made afresh.
    void restart(bool hasVibrator = true) {
        // Detach first, then replace the engine, then the phone: the old engine is gone before the
        // phone it was attached to is destroyed.
        TearDown();
        e = std::make_unique<engine::Engine>();
        java = std::make_unique<platform::SimulatedJava>(hasVibrator);
        trace.calls.clear();
        attach();
    }
};

// The calls expected before the very first operation, in this order. A first Vibrate(40) therefore
// traces 4 + 1 = 5 calls, and a later one just its own.
const std::vector<std::string> kFirstUse = {
    "ClassLoader.loadClass(\"com.slimetoys.engine.EnginePlayer\")",
    "com.slimetoys.engine.EnginePlayer.currentActivity()",
    "currentActivity.getSystemService(\"vibrator\")",
    "currentActivity.getApplicationContext()",
};

TEST_F(VibrationTest, FirstUseMakesTheHandlesInOrderThenEachOperationIsOneCall) {
    Vibration::Vibrate(*e, 40);
    std::vector<std::string> want = kFirstUse;
    want.push_back("vibrator.vibrate(40)");
    EXPECT_EQ(trace.calls, want);

    trace.calls.clear();
    // The last argument is the index in the pattern to repeat from, and -1 plays it once. So {10,
    // 30} with 1 goes on repeating from the entry 30.
    Vibration::Vibrate(*e, {0, 20, 40, 20}, -1);
    Vibration::Vibrate(*e, {10, 30}, 1);
    Vibration::Cancel(*e);
    Vibration::Cancel(*e);  // nothing running: the same call, no other effect
    EXPECT_THAT(trace.calls,
                ElementsAre("vibrator.vibrate([0 20 40 20],-1)", "vibrator.vibrate([10 30],1)",
                            "vibrator.cancel()", "vibrator.cancel()"));
    // The trace shows what was asked over the bridge; this list is the phone's own record of it,
    // so both ends are checked.
    EXPECT_THAT(java->vibrations(), ElementsAre("vibrate 40", "pattern 0,20,40,20 repeat -1",
                                                "pattern 10,30 repeat 1", "cancel", "cancel"));
}

TEST_F(VibrationTest, EveryOperationButTheBuiltInOneStartsTheHandles) {
    struct Case {
        const char* name;
        // A plain function pointer taking the engine, since restart() replaces the engine for each
        // case and a captured one would be stale.
        void (*op)(engine::Engine&);
        std::string last;
    };
    for (const Case& c : {
             Case{"cancel", [](engine::Engine& en) { Vibration::Cancel(en); }, "vibrator.cancel()"},
             Case{"pattern",
                  [](engine::Engine& en) {
                      Vibration::Vibrate(en, {5, 5}, 0);
                  },
                  "vibrator.vibrate([5 5],0)"},
             Case{"hasVibrator", [](engine::Engine& en) { (void)Vibration::HasVibrator(en); },
                  "vibrator.hasVibrator()"},
         }) {
        SCOPED_TRACE(c.name);
        // Without a new game per case, only the first would find the handles unmade and trace the
        // four opening calls.
        restart();
        c.op(*e);
        // ASSERT, because the next check reads four entries from the start and would run past the
        // end of a shorter trace. A lower bound, because HasVibrator makes lookups of its own
        // before its last call.
        ASSERT_GE(trace.calls.size(), kFirstUse.size() + 1);
        EXPECT_EQ(std::vector<std::string>(trace.calls.begin(), trace.calls.begin() + 4),
                  kFirstUse);
        EXPECT_EQ(trace.calls.back(), c.last);
    }
    // The built-in buzz makes no Java call of its own and starts nothing.
    restart();
    Vibration::Vibrate(*e);
    EXPECT_THAT(trace.calls, ElementsAre("Handheld.Vibrate()"));
    EXPECT_THAT(java->vibrations(), ElementsAre("default 50"));
}

TEST_F(VibrationTest, HasVibratorAsksTheApplicationContextWithTheServiceNameEveryTime) {
    for (bool has : {true, false}) {
        SCOPED_TRACE(has);
        restart(has);
        EXPECT_EQ(Vibration::HasVibrator(*e), has);
        // The call above made the handles. Clearing here shows that the second question still
        // repeats the whole lookup.
        trace.calls.clear();
        EXPECT_EQ(Vibration::HasVibrator(*e), has);
        EXPECT_THAT(trace.calls, ElementsAre("ClassLoader.loadClass(\"android.content.Context\")",
                                             "android.content.Context.VIBRATOR_SERVICE()",
                                             "applicationContext.getSystemService(\"vibrator\")",
                                             "vibrator.hasVibrator()"));
        // Without a vibrator the vibrate calls are still made.
        trace.calls.clear();
        Vibration::Vibrate(*e, 30);
        EXPECT_THAT(trace.calls, ElementsAre("vibrator.vibrate(30)"));
        // A phone without a vibrator accepts the call but counts no buzz.
        EXPECT_EQ(java->buzzCount(), has ? 1u : 0u);
    }
}

TEST_F(VibrationTest, JavaErrorsReachTheCaller) {
    EXPECT_THROW(Vibration::Vibrate(*e, 0), engine::JavaError);  // Android refuses 0 ms
    // Caught by hand rather than with EXPECT_THROW, so the Java class can be checked too. The
    // pattern has indices 0 and 1, so 2 is the first one past its end.
    try {
        Vibration::Vibrate(*e, {10, 20}, 2);
        FAIL() << "a repeat past the pattern's end must be refused";
    } catch (const engine::JavaError& err) {
        EXPECT_EQ(err.javaClass(), "java.lang.ArrayIndexOutOfBoundsException");
    }
    EXPECT_THROW(Vibration::Vibrate(*e, {-5, 20}, -1), engine::JavaError);
    // No Java side at all, as on a build without one: the first handle fails.
    restart();
    e->setJava(nullptr);
    EXPECT_THROW(Vibration::Vibrate(*e, 10), engine::JavaError);
    // Once a bridge is there again, the handles are made from it.
    e->setJava(java.get());
    // Drops anything the failed attempt traced. The full count of 4 + 1 below then shows that no
    // handle was taken as made by that attempt.
    trace.calls.clear();
    Vibration::Vibrate(*e, 10);
    EXPECT_EQ(trace.calls.size(), kFirstUse.size() + 1);
}

TEST_F(VibrationTest, TheSwitchIsOnByDefaultStoredAndSilencesEveryKindOfFeedback) {
    EXPECT_TRUE(Haptics::enabled(*e));
    Haptics::Tick(*e);
    Haptics::Pulse(*e);
    Haptics::StartCutting(*e);
    EXPECT_TRUE(Haptics::isCutting(*e));
    Haptics::StartCutting(*e);  // running already: no second start
    Haptics::StopCutting(*e);
    Haptics::StopCutting(*e);  // once stopped, nothing more to cancel
    EXPECT_FALSE(Haptics::isCutting(*e));
    // Seven start, stop and single-buzz calls leave four entries: the second start and second stop
    // add none. The cutting pattern waits 0 ms, buzzes 9, rests 61 and repeats from index 0, a 70
    // ms cycle.
    EXPECT_THAT(java->vibrations(),
                ElementsAre("vibrate 12", "vibrate 28", "pattern 0,9,61 repeat 0", "cancel"));

    // Off in the middle of a cut stops the buzz; then nothing at all.
    Haptics::StartCutting(*e);
    Haptics::setEnabled(*e, false);
    // The default passed is the opposite of the value expected, here and at the end of the test,
    // so a setting that was never stored would fail.
    EXPECT_EQ(e->prefs().GetInt(Haptics::kPrefKey, 1), 0);
    // Taken after switching off, so the cancel that this causes is already counted. Any later
    // call, even a needless cancel, would change the size.
    const size_t before = trace.calls.size();
    EXPECT_EQ(java->vibrations().back(), "cancel");
    Haptics::Tick(*e);
    Haptics::Pulse(*e);
    Haptics::StartCutting(*e);
    Haptics::StopCutting(*e);
    EXPECT_EQ(trace.calls.size(), before);
    Haptics::setEnabled(*e, true);
    EXPECT_EQ(e->prefs().GetInt(Haptics::kPrefKey, 0), 1);
}

TEST_F(VibrationTest, APhoneThatRefusesCostsOneLogLineAndTheGameGoesOn) {
    // Vibration itself throws without a bridge; the feedback built on it must swallow that error.
    e->setJava(nullptr);
    for (int i = 0; i < 5; ++i)
        EXPECT_NO_THROW(Haptics::Tick(*e));
    int failures = 0;
    // rfind with position 0 tests for a prefix, and each match adds 1. Five failed ticks must add
    // up to 1, not 5.
    for (const auto& l : trace.logs)
        failures += l.rfind("vibration failed: ", 0) == 0;
    EXPECT_EQ(failures, 1);
}

}  // namespace
