// The headless runner as a script author uses it: the binary, its exit status and its files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/headless/options.h"
#include "platform/headless/script.h"

namespace fs = std::filesystem;

namespace {

// What one run of the binary left behind: its exit code, which is -1 until a run fills it in, and
// all it wrote to stderr.
struct RunResult {
    int status = -1;
    std::string stderrText;
};

// Gives each test a folder of its own, in which it writes a script, runs the binary on it and
// reads back the files the run produced. Nothing is shared between tests, but several runs within
// one test share the folder and its prefs.txt.
class RunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name together keep tests that run at the same time in
        // separate processes out of each other's files.
        dir = fs::temp_directory_path() /
              ("runner_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string file(const std::string& name) const { return (dir / name).string(); }
    void write(const std::string& name, const std::string& text) const {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the binary is started.
        std::ofstream(file(name)) << text;
    }
    // A file that does not exist reads as an empty string, so a test that needs the file must
    // check its content or its existence.
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The line goes through the shell with nothing quoted: '' in args arrives as an empty
    // argument, and a path with a blank would fall apart. The --prefs added here comes after args,
    // so a test that passes its own gives the option twice. stderr.txt is overwritten by each run.
    RunResult run(const std::string& args) const {
        std::string cmd = std::string(SLIMETOYS_BINARY) + " " + args + " --prefs " +
                          file("prefs.txt") + " 2>" + file("stderr.txt");
        int rc = std::system(cmd.c_str());
        // std::system returns a wait status, from which WEXITSTATUS takes the exit code.
        return {WEXITSTATUS(rc), read("stderr.txt")};
    }
    // Each line of the trace is one JSON object. A line that does not parse throws, which fails
    // the test.
    std::vector<nlohmann::json> trace(const std::string& name) const {
        std::vector<nlohmann::json> out;
        std::istringstream in(read(name));
        std::string line;
        while (std::getline(in, line))
            out.push_back(nlohmann::json::parse(line));
        return out;
    }
    fs::path dir;
};

TEST_F(RunnerTest, BadScriptLinesNameTheirLineAndRunNothing) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"0 touch 0 1 2\n1 tuch 0 1 2\n", ":2: unknown verb 'tuch'"},
        {"# comment\n\nx touch 0 1 2\n", ":3: 'x' is not a frame number"},
        {"0 touch 0 1\n", ":1: expected 'FRAME touch ID X Y'"},
        {"0 mouse 1 2 sideways\n", ":1: mouse state must be 'down' or 'up'"},
        {"0 touch 0 abc 2\n", ":1: bad screen point"},
        {"-1 quit\n", ":1: '-1' is not a frame number"},
        {"5\n", ":1: a verb is missing"},
        {"0 dump\n", ":1: expected 'FRAME dump FILE'"},
        {"0 send Canvas\n", ":1: expected 'FRAME send PATH METHOD [ARG]'"},
        {"0 stall\n", ":1: expected 'FRAME stall SECONDS'"},
        {"0 stall 0\n", ":1: stall '0' is not a number of seconds"},
        {"0 stall -0.5\n", ":1: stall '-0.5' is not"},
        {"0 stall nan\n", ":1: stall 'nan' is not"},
        {"0 stall 1e9\n", ":1: stall '1e9' is not"},
        {"0 stall half\n", ":1: stall 'half' is not"},
        {"3 stall 0.5\n3 stall 0.25\n", ":2: frame 3 already stalls (line 1)"},
        // One past the largest frame number.
        {"9223372036854775808 quit\n", ":1: '9223372036854775808' is not a frame number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // A valid dump follows the bad line. If its file appeared, the runner would have begun to
        // play a script it should refuse as a whole.
        write("bad.txt", std::string(c.script) + "0 dump " + file("dump.txt") + "\n");
        auto r = run("--headless --script " + file("bad.txt"));
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.stderrText.find(c.message), std::string::npos) << r.stderrText;
        EXPECT_FALSE(fs::exists(file("dump.txt")));
    }
}

TEST_F(RunnerTest, BadOptionsAreNamed) {
    struct Case {
        // run() adds --prefs and a file after these words. So the bare --trace is followed by
        // another option, which must not be taken as its value, and the empty --prefs is refused
        // although a good one comes later.
        const char* args;
        const char* message;
    } cases[] = {
        {"--headless --frames ten", "--frames"},
        {"--headless --size 100", "--size"},
        {"--headless --locale FR", "--locale"},
        {"--headless --ggtype x", "--ggtype"},
        {"--headless --seed -3", "--seed"},
        {"--headless --bogus", "unknown option '--bogus'"},
        {"--headless --trace", "--trace needs a value"},
        {"--headless --toy shapes", "toy 'shapes' is not in this build"},
        {"--headless --script /nonexistent/script.txt", "cannot read script"},
        {"--headless --frames 1 --script /tmp", "script /tmp is a folder"},
        {"--headless --frames 1 --prefs ''", "option --prefs: the file name is empty"},
        {"--headless --frames 1 --trace ''", "option --trace: the file name is empty"},
        {"--headless --fps 0", "option --fps: '0' is not a frame rate from 1 to 1000"},
        {"--headless --fps 1001", "--fps"},
        {"--headless --fps 29.97", "--fps"},
        {"--fps 30", "option --fps needs --headless"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        auto r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.stderrText.find(c.message), std::string::npos) << r.stderrText;
    }
}

TEST_F(RunnerTest, TraceAudioAndDumpOfAScriptedRun) {
    // The line at frame 20 lies beyond the quit at frame 9, so its dump must not be written.
    write("s.txt",
          "# a host message, then a dump\n"
          "3 host noSuchMethod some text\n"
          "4 dump " +
              file("dump.txt") +
              "\n"
              "9 quit\n"
              "20 dump " +
              file("late.txt") + "\n");
    auto r = run("--headless --script " + file("s.txt") + " --trace " + file("t.jsonl") +
                 " --audio " + file("a.wav"));
    ASSERT_EQ(r.status, 0) << r.stderrText;
    auto events = trace("t.jsonl");
    bool sawMessage = false;
    for (auto& ev : events) {
        ASSERT_TRUE(ev.contains("frame"));
        ASSERT_TRUE(ev.contains("event"));
        // A host message with an unknown name does not end the run; it leaves a log entry at the
        // frame it was sent.
        if (ev["event"] == "log" && ev["frame"] == 3) sawMessage = true;
    }
    EXPECT_TRUE(sawMessage);
    // 10 frames (0..9, quit at 9) of 800 stereo 16-bit frames, plus the 44-byte header.
    EXPECT_EQ(fs::file_size(file("a.wav")), 44u + 10u * 800u * 4u);
    std::string dump = read("dump.txt");
    EXPECT_NE(dump.find("Main Camera active Camera"), std::string::npos) << dump;
    EXPECT_FALSE(fs::exists(file("late.txt")));  // after quit
}

// The dump says where each interface object is on the screen (pixels, origin bottom left) and
// a slider's value: a finger on the volume slider's middle sets it to a half.
TEST_F(RunnerTest, TheDumpGivesScreenRectanglesAndSliderValues) {
    // The slider's rectangle starts at (110,257) and measures 280 by 70, so its middle is 110 +
    // 140 = 250 and 257 + 35 = 292, the point touched here. The last dump comes two frames after
    // the lift, so the value must outlast the touch.
    write("s.txt", "0 dump " + file("before.txt") +
                       "\n0 click GDPR/Panel/OKButton\n2 touch 1 250 292\n4 lift 1\n6 dump " +
                       file("after.txt") + "\n");
    auto r =
        run("--headless --size 540x960 --prefs " + file("p.txt") + " --script " + file("s.txt"));
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const std::string before = read("before.txt"), after = read("after.txt");
    // The line break before Canvas pins it to the start of a line, which makes it a root object;
    // the blanks before the others are their depth in the tree.
    for (const char* line :
         {"\nCanvas active RectTransform Canvas TranslateObject rect=(0,0,540,960)\n",
          "    MenuButton active RectTransform Image(sprite=button) Button "
          "rect=(12.5,885,85,70)\n",
          "      VolumeSlider active RectTransform Slider(value=1) "
          "rect=(110,257,280,70)\n"})
        EXPECT_NE(before.find(line), std::string::npos) << line << before;
    EXPECT_NE(after.find("      VolumeSlider active RectTransform Slider(value=0.5) "
                         "rect=(110,257,280,70)\n"),
              std::string::npos)
        << after;
    // Objects without an interface rectangle have none.
    EXPECT_EQ(before.rfind("Main Camera active Camera\n", 0), 0u);
}

// One object a line, whatever its texts hold: the consent text's line breaks are written \n,
// so every line of the dump starts with an object's name and its state.
TEST_F(RunnerTest, TheDumpKeepsEachObjectOnOneLine) {
    write("s.txt", "0 dump " + file("d.txt") + "\n");
    auto r = run("--headless --script " + file("s.txt"));  // a first start: the consent shows
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const std::string dump = read("d.txt");
    std::istringstream in(dump);
    std::string consent;
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        const size_t name = line.find_first_not_of(' ');
        ASSERT_NE(name, std::string::npos) << "an empty line at " << lines;
        // Each level is indented by two blanks, so an odd count means the line is not an object's.
        EXPECT_EQ(name % 2, 0u) << line;
        const bool state = line.find(" active", name) != std::string::npos ||
                           line.find(" inactive", name) != std::string::npos;
        EXPECT_TRUE(state) << "not an object's line: " << line;
        // Eight characters are the name and the blank after it, so a longer name that begins with
        // Consent does not match.
        if (line.compare(name, 8, "Consent ") == 0) consent = line;
    }
    // Guards against a nearly empty dump, for which the checks in the loop would pass without
    // having seen much.
    EXPECT_GT(lines, 50);
    ASSERT_FALSE(consent.empty()) << dump;
    // The text's paragraphs, each break as the two characters \ and n.
    EXPECT_NE(consent.find("\\n"), std::string::npos) << consent;
    EXPECT_EQ(consent.find('\r'), std::string::npos);
}

TEST_F(RunnerTest, FramesOptionOverridesScriptLength) {
    // By its last line alone this script would run 51 frames. With --frames 10 it runs frames 0 to
    // 9, so the dump at 2 is written and the one at 50 is not.
    write("s.txt", "2 dump " + file("d2.txt") + "\n50 dump " + file("d50.txt") + "\n");
    auto r = run("--headless --frames 10 --script " + file("s.txt") + " --audio " + file("a.wav"));
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_TRUE(fs::exists(file("d2.txt")));
    EXPECT_FALSE(fs::exists(file("d50.txt")));
    EXPECT_EQ(fs::file_size(file("a.wav")), 44u + 10u * 800u * 4u);
}

// A word of any length in an error comes back cut: the message stays short.
TEST_F(RunnerTest, HugeBadWordsAreCutInTheirErrors) {
    // Ten binary megabytes, used only inside script files; the words that go on the command line
    // use the 3000-letter name, since the system limits the length of arguments.
    const std::string huge(10 << 20, '7');
    const std::string hugeName = std::string(3000, 'x') + "\xe4\xb8\xad";  // ends mid-cut in UTF-8
    struct Case {
        std::string script;  // empty: no script
        std::string args;
        std::string message;
    } cases[] = {
        {huge + "x quit\n", "", ":1: '7777777777"},
        {"0 " + hugeName + "\n", "", "unknown verb 'xxxx"},
        {"0 touch " + huge + " 1 2\n", "", "bad finger id '777"},
        {"0 stall " + huge + "\n", "", "stall '777"},
        {"", "--toy " + hugeName, "toy 'xxx"},
        {"", "--" + hugeName, "unknown option '--xxx"},
        {"", "--frames " + hugeName, "option --frames: 'xxx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::string args = "--headless " + c.args;
        if (!c.script.empty()) {
            write("bad.txt", c.script);
            args += " --script " + file("bad.txt");
        }
        auto r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.stderrText.find(c.message), std::string::npos) << r.stderrText.substr(0, 300);
        // The cut word is followed by a note that ends in its size in bytes, which shows the
        // message was shortened and not merely short.
        EXPECT_NE(r.stderrText.find(" bytes)"), std::string::npos) << r.stderrText.substr(0, 300);
        EXPECT_LT(r.stderrText.size(), 2000u);  // the usage text included
    }
}

// The frame count of a run without --frames is the last line's frame plus one; at the end of
// the number range that must neither overflow nor stop the lines before it.
TEST_F(RunnerTest, ALastFrameAtTheEndOfTheNumberRangeRunsUntilQuit) {
    // The last line's frame is the largest signed 64-bit number, so adding one to it would
    // overflow. The quit at frame 5 ends the run after six frames, 0 to 5, which the size of the
    // sound file confirms.
    write("s.txt", "2 dump " + file("d.txt") + "\n5 quit\n9223372036854775807 dump " +
                       file("never.txt") + "\n");
    auto r = run("--headless --script " + file("s.txt") + " --audio " + file("a.wav"));
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_TRUE(fs::exists(file("d.txt")));
    EXPECT_FALSE(fs::exists(file("never.txt")));
    EXPECT_EQ(fs::file_size(file("a.wav")), 44u + 6u * 800u * 4u);
}

// The --audio file is the run's time at 48 kHz whatever the frame rate, stalls included.
TEST_F(RunnerTest, TheSoundFileLastsAsLongAsTheRunAtAnyFrameRate) {
    struct Case {
        const char* args;
        const char* script;
        // Expected length in stereo frames at 48 kHz. At 144 fps a game frame is 333.33 of them,
        // so cutting each to 333 would give 47952 after one second, not 48000. A stall replaces
        // its frame's length: in the last case frame 0 gives 96000, frames 1 to 3 give 1600 each
        // and frame 4 gives 480.
        uint64_t soundFrames;
    } cases[] = {
        {"--fps 30 --frames 10", "", 10 * 1600},
        {"--fps 144 --frames 144", "", 48000},
        {"--fps 144 --frames 1000", "", 333333},  // 6.944 s: 333333.3 frames, rounded
        {"--fps 12 --frames 7", "", 7 * 4000},
        {"--fps 60", "3 stall 0.5\n9 quit\n", 9 * 800 + 24000},
        {"--fps 30", "0 stall 2\n4 stall 0.01\n4 quit\n", 96000 + 3 * 1600 + 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        write("s.txt", c.script);
        auto r = run(std::string("--headless ") + c.args + " --script " + file("s.txt") +
                     " --audio " + file("a.wav"));
        ASSERT_EQ(r.status, 0) << r.stderrText;
        // Four bytes a frame, two channels of 16 bits, after the 44-byte header.
        EXPECT_EQ(fs::file_size(file("a.wav")), 44u + c.soundFrames * 4u);
    }
}

TEST_F(RunnerTest, AStallIsOneLongFrameOfGameTime) {
    // The banner comes back every 15 s of unscaled time. At 30 fps, frames 0 to 9 last 1/3 s
    // and frame 10 lasts 14 s: the 15 s are up 2/3 s (20 frames) later, at frame 30, not 450.
    write("s.txt", "10 stall 14\n100 quit\n");
    auto r = run("--headless --fps 30 --locale CN --script " + file("s.txt") + " --trace " +
                 file("t.jsonl"));
    ASSERT_EQ(r.status, 0) << r.stderrText;
    std::vector<int64_t> banners;
    for (auto& ev : trace("t.jsonl"))
        if (ev["event"] == "host" && ev["method"] == "showBanner") banners.push_back(ev["frame"]);
    ASSERT_EQ(banners.size(), 2u);
    EXPECT_EQ(banners[0], 0);
    // One frame of tolerance, because the frame times are summed in floating point and may reach
    // 15 s a frame early or late.
    EXPECT_NEAR(static_cast<double>(banners[1]), 30, 1.0);
}

TEST_F(RunnerTest, SendCallsAComponentsOperationByNameAndLogsWhatItCannotReach) {
    write("s.txt",
          "2 send Canvas/BottomScroll OpenBottomScroll\n"
          "3 send Nowhere/At/All OpenBottomScroll\n"
          "4 send Canvas/BottomScroll NoSuchOperation\n"
          "5 send Canvas/BottomScroll SetGame two\n"
          "6 send Canvas/BottomScroll SetGame 2\n"
          "7 dump " +
              file("d.txt") + "\n");
    auto r = run("--headless --locale CN --ggtype 1 --script " + file("s.txt") + " --trace " +
                 file("t.jsonl"));
    ASSERT_EQ(r.status, 0) << r.stderrText;
    // Log texts grouped by frame. Each send has a frame of its own, so a message can be traced to
    // the line that caused it.
    std::map<int64_t, std::vector<std::string>> logs;
    std::vector<int64_t> inserts;
    for (auto& ev : trace("t.jsonl")) {
        if (ev["event"] == "log") logs[ev["frame"]].push_back(ev["text"]);
        if (ev["event"] == "host" && ev["method"] == "showInsert") inserts.push_back(ev["frame"]);
    }
    // Exactly one insert, at frame 2: the sends at frames 3 and 4, with a wrong path and a wrong
    // name, must not open the scroll.
    EXPECT_EQ(inserts, std::vector<int64_t>{2});
    auto logged = [&](int64_t frame, const std::string& text) {
        for (auto& l : logs[frame])
            if (l.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(logged(3, "runner: line 2: no object at Nowhere/At/All"));
    EXPECT_TRUE(logged(4,
                       "runner: line 3: no component at Canvas/BottomScroll has an operation "
                       "named NoSuchOperation"));
    EXPECT_TRUE(logged(5, "argument \"two\" does not fit BottomScroll.SetGame"));
    // SetGame 2 is the wrap's position in the picker.
    EXPECT_NE(read("d.txt").find("\nWrapBubbles active"), std::string::npos);
}

// The click is scripted for the very first frame, so it works only if Start has run before the
// click is delivered. The dump one frame later shows the toy that the click opened.
TEST_F(RunnerTest, AClickAtFrameZeroReachesAButtonBoundInStart) {
    // The picker binds its toy buttons in Start.
    write("s.txt", "0 click Canvas/BottomScroll/Buttons/Wrap\n1 dump " + file("d.txt") + "\n");
    auto r = run("--headless --script " + file("s.txt"));
    ASSERT_EQ(r.status, 0) << r.stderrText;
    std::string dump = read("d.txt");
    EXPECT_NE(dump.find("\nWrapBubbles active"), std::string::npos) << dump;
}

// A # inside a word belongs to it, as in an address with a fragment. After a blank or a tab it
// starts a comment, and the blanks before it are dropped from the argument too.
TEST(ScriptParse, AHashStartsACommentOnlyAtTheStartOrAfterABlank) {
    struct Case {
        const char* line;
        const char* text;
    } cases[] = {
        {"1 host onRetrurnBtnStr http://a.b/c#part", "http://a.b/c#part"},
        {"1 host onRetrurnBtnStr http://a.b/c#part # the page", "http://a.b/c#part"},
        {"1 host onRetrurnBtnStr a#b\t# tab then comment", "a#b"},
        {"1 host onRetrurnBtnStr #all comment", ""},
    };
    for (const auto& c : cases) {
        std::string error;
        auto s = platform::parseScript(std::string("# a comment line\n") + c.line + "\n#9 quit\n",
                                       "x", error);
        ASSERT_TRUE(s) << error;
        // The full-line comments around the case give no steps, not even the one that would read
        // as a quit without its #.
        ASSERT_EQ(s->size(), 1u) << c.line;
        EXPECT_EQ((*s)[0].arg, c.text) << c.line;
    }
    std::string error;
    EXPECT_FALSE(platform::parseScript("3#comment quit\n", "x", error));  // not a frame number
}

TEST(ScriptParse, HostArgumentKeepsTheRestOfTheLine) {
    std::string error;
    auto s =
        platform::parseScript("7 host onRetrurnBtnStr a  b c\n3 host onVideoShow\n", "x", error);
    ASSERT_TRUE(s) << error;
    ASSERT_EQ(s->size(), 2u);
    // The steps keep the order of the file: frame 7 stays ahead of frame 3.
    EXPECT_EQ((*s)[0].text, "onRetrurnBtnStr");
    // The two blanks inside the argument survive, so the rest of the line is taken whole and not
    // joined again from words.
    EXPECT_EQ((*s)[0].arg, "a  b c");
    EXPECT_TRUE((*s)[0].hasArg);
    // hasArg tells a message sent without an argument from one that carries text.
    EXPECT_FALSE((*s)[1].hasArg);
}

}  // namespace
