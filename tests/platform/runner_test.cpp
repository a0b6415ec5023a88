// The headless runner as a script author uses it: the binary, its exit status and its files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/headless/options.h"
#include "platform/headless/script.h"

namespace fs = std::filesystem;

namespace {

struct RunResult {
    int status = -1;
    std::string stderrText;
};

class RunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("runner_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string file(const std::string& name) const { return (dir / name).string(); }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(file(name)) << text;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    RunResult run(const std::string& args) const {
        std::string cmd = std::string(SLIMETOYS_BINARY) + " " + args + " --prefs " +
                          file("prefs.txt") + " 2>" + file("stderr.txt");
        int rc = std::system(cmd.c_str());
        return {WEXITSTATUS(rc), read("stderr.txt")};
    }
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        write("bad.txt", std::string(c.script) + "0 dump " + file("dump.txt") + "\n");
        auto r = run("--headless --script " + file("bad.txt"));
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.stderrText.find(c.message), std::string::npos) << r.stderrText;
        EXPECT_FALSE(fs::exists(file("dump.txt")));
    }
}

TEST_F(RunnerTest, BadOptionsAreNamed) {
    struct Case {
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        auto r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.stderrText.find(c.message), std::string::npos) << r.stderrText;
    }
}

TEST_F(RunnerTest, TraceAudioAndDumpOfAScriptedRun) {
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
        if (ev["event"] == "log" && ev["frame"] == 3) sawMessage = true;
    }
    EXPECT_TRUE(sawMessage);
    // 10 frames (0..9, quit at 9) of 800 stereo 16-bit frames, plus the 44-byte header.
    EXPECT_EQ(fs::file_size(file("a.wav")), 44u + 10u * 800u * 4u);
    std::string dump = read("dump.txt");
    EXPECT_NE(dump.find("Main Camera active Camera"), std::string::npos) << dump;
    EXPECT_FALSE(fs::exists(file("late.txt")));  // after quit
}

TEST_F(RunnerTest, FramesOptionOverridesScriptLength) {
    write("s.txt", "2 dump " + file("d2.txt") + "\n50 dump " + file("d50.txt") + "\n");
    auto r = run("--headless --frames 10 --script " + file("s.txt") + " --audio " + file("a.wav"));
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_TRUE(fs::exists(file("d2.txt")));
    EXPECT_FALSE(fs::exists(file("d50.txt")));
    EXPECT_EQ(fs::file_size(file("a.wav")), 44u + 10u * 800u * 4u);
}

TEST(ScriptParse, HostArgumentKeepsTheRestOfTheLine) {
    std::string error;
    auto s =
        platform::parseScript("7 host onRetrurnBtnStr a  b c\n3 host onVideoShow\n", "x", error);
    ASSERT_TRUE(s) << error;
    ASSERT_EQ(s->size(), 2u);
    EXPECT_EQ((*s)[0].text, "onRetrurnBtnStr");
    EXPECT_EQ((*s)[0].arg, "a  b c");
    EXPECT_TRUE((*s)[0].hasArg);
    EXPECT_FALSE((*s)[1].hasArg);
}

}  // namespace
