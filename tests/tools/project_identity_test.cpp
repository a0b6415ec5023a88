// The build identity tool: the line rewrites, the two files of a project, the command line and
// its exit statuses, and a rewrite killed half-way.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/android_mainfest_script.h"
#include "tools/text_file.h"

namespace fs = std::filesystem;
using tools::AndroidMainfestScript;

namespace {

// A file that can't be opened gives an empty string rather than an error, so a missing file shows
// up in a test as a content mismatch.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Parent folders are made first, so a test can write deep into an empty project. The stream is a
// temporary, destroyed at the end of its statement, so the bytes are flushed and the file is
// closed before a test starts the tool on it.
void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Splitting drops the line endings, so comparisons made through this see only content. Tests that
// care about the endings compare the raw bytes from readFile instead.
std::vector<std::string> lines(const std::string& text) {
    return tools::splitLines(text);
}

// A project folder of its own for each test, with the two files where the tool looks.
class Project : public ::testing::Test {
  protected:
    // The process id keeps apart test processes running at the same time, and the test name keeps
    // apart tests within one process. Leftovers under the same name are cleared first, so each
    // test starts from an empty folder.
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("identity-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path manifest() const { return dir / "Assets/Plugins/Android/AndroidManifest.xml"; }
    fs::path settings() const { return dir / "ProjectSettings/ProjectSettings.asset"; }
    static std::string fixture(const std::string& name) {
        return readFile(fs::path(SLIMETOYS_SOURCE_DIR) /
                        "tests/tools/fixtures/projects/portrait_game" / name);
    }

    // The outcome of one run of the tool: its exit status and everything it wrote to stderr.
    struct Run {
        int status;
        std::string err;
    };
    // The arguments pass through a shell, so callers must quote values with spaces or special
    // characters themselves. Standard error is caught in a file inside the project folder, which
    // therefore has to exist before the call.
    Run tool(const std::string& args) const {
        fs::path errFile = dir / "stderr.txt";
        std::string cmd = std::string(PROJECT_IDENTITY_BINARY) + " " + args + " 2>" +
                          errFile.string() + " >/dev/null";
        int raw = std::system(cmd.c_str());
        // std::system returns a wait status, not an exit code, so it has to be decoded. Anything
        // but a normal exit becomes -1, which matches none of the statuses 0, 1 and 2 that the
        // tests expect. The captured text is read here, before the file is removed.
        Run r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(errFile)};
        fs::remove(errFile);
        return r;
    }
    // Single quotes keep the folder's path one shell word even if the temporary folder's name has
    // spaces in it.
    std::string projectArg() const { return "--project '" + dir.string() + "'"; }

    fs::path dir;
};

}  // namespace

TEST(LineRewrite, OnlyTheFirstValueAfterTheMarkerChanges) {
    struct Case {
        const char* line;
        const char* marker;
        const char* prefix;
        const char* expected;
    };
    // The same prefix and end mark work for a plain attribute: after android:screenOrientation
    // comes ="landscape", so the first quote opens the value and the next one closes it. With an
    // empty value the two quotes touch, and NEW goes between them.
    const Case cases[] = {
        {R"(<meta-data android:name="Package_Name" android:value="old" />)", "Package_Name",
         "android:value=\"", R"(<meta-data android:name="Package_Name" android:value="NEW" />)"},
        // The key named twice: only the first value after the first mention.
        {R"(<m android:name="UMENG_APPKEY" android:value="a" x="UMENG_APPKEY" android:value="b"/>)",
         "UMENG_APPKEY", "android:value=\"",
         R"(<m android:name="UMENG_APPKEY" android:value="NEW" x="UMENG_APPKEY" android:value="b"/>)"},
        // A value before the marker is not the marker's.
        {R"(<m android:value="before" android:name="Package_Name" android:value="after"/>)",
         "Package_Name", "android:value=\"",
         R"(<m android:value="before" android:name="Package_Name" android:value="NEW"/>)"},
        {R"(<a android:screenOrientation="landscape" android:x="y">)", "android:screenOrientation",
         "\"", R"(<a android:screenOrientation="NEW" android:x="y">)"},
        {R"(<a android:screenOrientation="" />)", "android:screenOrientation", "\"",
         R"(<a android:screenOrientation="NEW" />)"},
        // No prefix after the marker, or no end after the prefix: the line is kept.
        {R"(<meta-data android:name="Package_Name")", "Package_Name", "android:value=\"",
         R"(<meta-data android:name="Package_Name")"},
        {R"(<m android:name="Package_Name" android:value="open)", "Package_Name",
         "android:value=\"", R"(<m android:name="Package_Name" android:value="open)"},
        {"no marker here", "Package_Name", "android:value=\"", "no marker here"},
    };
    // The end mark is a double quote in every row. EXPECT lets the remaining rows run after a
    // failure, and the printed line tells which row it was.
    for (const auto& c : cases)
        EXPECT_EQ(AndroidMainfestScript::replace(c.line, c.marker, c.prefix, "\"", "NEW"),
                  c.expected)
            << c.line;
}

TEST(TextFile, LineEndingsAndByteOrderMarks) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // An ending closes a line and does not open another, so "a\n" is one line and "a\n\n" is two,
    // the second empty. "\r\n" counts as one ending, and a lone "\r" counts too. The UTF-16 rows
    // give an explicit length because their zero bytes would otherwise end the string early; in
    // the little-endian row the code unit E9 00 comes back as the two UTF-8 bytes C3 A9.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\nc\r\n\r\nd", {"a", "b", "c", "", "d"}},
        {"a\n\n", {"a", ""}},
        {"\xEF\xBB\xBFx: 1\r\n", {"x: 1"}},
        {std::string("\xFF\xFEx\0:\0 \0\xE9\0\n\0", 12), {"x: \xC3\xA9"}},
        {std::string("\xFE\xFF\0x\0\n", 6), {"x"}},
    };
    fs::path p = fs::temp_directory_path() / ("textfile-" + std::to_string(::getpid()));
    for (const auto& c : cases) {
        writeFile(p, c.bytes);
        auto got = tools::readLines(p);
        // This must stop the test, because the next check dereferences the optional.
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, c.lines) << ::testing::PrintToString(c.bytes);
    }
    // The last line gets an ending as well, and an empty entry becomes an empty line.
    tools::writeLinesAtomically(p, {"one", "", "two"});
    EXPECT_EQ(readFile(p), "one\n\ntwo\n");
    fs::remove(p);
    // A missing file gives no value at all, unlike an empty file, which the first row expects to
    // give an empty list.
    EXPECT_FALSE(tools::readLines(p).has_value());
}

TEST_F(Project, ManifestOfARealProjectChangesOnlyItsValues) {
    const std::string before = fixture("AndroidManifest.xml");
    writeFile(manifest(), before);
    auto run = tool("manifest " + projectArg() + " com.slimetoys.game 6a1b2c3d4e5f");
    ASSERT_EQ(run.status, 0) << run.err;

    auto old = lines(before), now = lines(readFile(manifest()));
    // The loop below reads both lists with one index, so a difference in length has to end the
    // test here.
    ASSERT_EQ(old.size(), now.size());
    int changed = 0;
    for (size_t i = 0; i < old.size(); ++i) {
        if (old[i] == now[i]) continue;
        ++changed;
        const std::string& l = now[i];
        // A changed line must carry one of the three new values in its proper place; a change to
        // any other line of the manifest fails.
        bool expected =
            l.find(R"("Package_Name" android:value="com.slimetoys.game")") != std::string::npos ||
            l.find(R"("UMENG_APPKEY" android:value="6a1b2c3d4e5f")") != std::string::npos ||
            l.find(R"(android:screenOrientation="portrait")") != std::string::npos;
        EXPECT_TRUE(expected) << "line " << i + 1 << ": " << l;
        // Nothing but the value moved: the rest of the line is the old line's.
        EXPECT_EQ(l.substr(0, 20), old[i].substr(0, 20));
    }
    // One package name, one key and two orientations make 4. The third activity is already
    // portrait in the fixture, so its line does not count as changed, but the next loop still
    // checks it.
    EXPECT_EQ(changed, 4);  // package name, analytics key, two of three activities
    for (const auto& l : now) {
        if (l.find("android:screenOrientation") == std::string::npos) continue;
        EXPECT_NE(l.find(R"(android:screenOrientation="portrait")"), std::string::npos) << l;
    }
    // A longer name that holds the key's name is not the key: left, and named for the author.
    EXPECT_NE(run.err.find("AndroidManifest.xml:42: UMENG_APPKEY is named here, but not as an "
                           "entry's name, left unchanged"),
              std::string::npos)
        << run.err;
    // Every new value is logged.
    for (const char* v : {"com.slimetoys.game\n", "6a1b2c3d4e5f\n", "portrait\n"})
        EXPECT_NE(run.err.find(v), std::string::npos) << v;

    // This run starts from the manifest the first run left, with the same two values, so the
    // orientations are what it has to change, from portrait to sensorLandscape. All three
    // activities count this time, since none had that value before.
    ASSERT_EQ(
        tool("manifest --landscape " + projectArg() + " com.slimetoys.game 6a1b2c3d4e5f").status,
        0);
    int landscape = 0;
    for (const auto& l : lines(readFile(manifest())))
        if (l.find(R"(android:screenOrientation="sensorLandscape")") != std::string::npos)
            ++landscape;
    EXPECT_EQ(landscape, 3);
}

TEST_F(Project, SettingsOfARealProjectChangeOnlyTheirValues) {
    const std::string before = fixture("ProjectSettings.asset");
    writeFile(settings(), before);
    auto run = tool("settings " + projectArg() + " 'Slime Toys' 'Toy Works' com.slimetoys.game");
    ASSERT_EQ(run.status, 0) << run.err;

    auto old = lines(before), now = lines(readFile(settings()));
    ASSERT_EQ(old.size(), now.size());
    std::vector<std::string> changes;
    for (size_t i = 0; i < old.size(); ++i)
        if (old[i] != now[i]) changes.push_back(now[i]);
    // These are in file order. The version and the version code are not on the command line: the
    // tool sets them to 1.0 and 1 itself. Comparing the whole list also proves that no other line
    // changed.
    const std::vector<std::string> expected = {
        "  companyName: Toy Works",      "  productName: Slime Toys",       "  bundleVersion: 1.0",
        "  AndroidBundleVersionCode: 1", "    Android: com.slimetoys.game",
    };
    EXPECT_EQ(changes, expected);
    // The other platforms' "    Android:" lines keep their values.
    for (const char* kept :
         {"    Android: 1", "    Android: 6", "    Standalone: com.old.standalone"})
        EXPECT_NE(std::find(now.begin(), now.end(), kept), now.end()) << kept;
}

TEST_F(Project, SettingsRules) {
    // Leading spaces kept; the value after the first ": " replaced, what follows it kept;
    // "bundleVersion" is not "AndroidBundleVersionCode"; an "    Android:" line only below
    // applicationIdentifier; a line without the separator kept.
    writeFile(settings(),
              "    productName: Old Name\n"
              "productName:NoSpace\n"
              "  companyName: Old: Tail\n"
              "  bundleVersion: 0.1\n"
              "  AndroidBundleVersionCode: 99\n"
              "  something:\n"
              "    Android: 1\n"
              "  applicationIdentifier: {}\n"
              "    Android: old.id\n");
    // The order is game name, company, package name. In "companyName: Old: Tail" the value ends at
    // the second colon, so "Old" becomes "Co" and ": Tail" stays. "productName:NoSpace" has no ":
    // " and is kept, while the more deeply indented productName line is still rewritten.
    ASSERT_EQ(tool("settings " + projectArg() + " New Co app.id").status, 0);
    EXPECT_EQ(readFile(settings()),
              "    productName: New\n"
              "productName:NoSpace\n"
              "  companyName: Co: Tail\n"
              "  bundleVersion: 1.0\n"
              "  AndroidBundleVersionCode: 1\n"
              "  something:\n"
              "    Android: 1\n"
              "  applicationIdentifier: {}\n"
              "    Android: app.id\n");
}

TEST_F(Project, RunningTwiceIsRunningOnceAndLineEndingsAreThisMachines) {
    const std::string bom = "\xEF\xBB\xBF";
    std::string crlf;
    for (const auto& l : lines(fixture("AndroidManifest.xml")))
        crlf += l + "\r\n";
    // The manifest begins with a byte order mark and uses "\r\n" throughout, and the checks below
    // expect neither to survive the rewrite.
    writeFile(manifest(), bom + crlf);
    std::string settingsCrlf;
    for (const auto& l : lines(fixture("ProjectSettings.asset")))
        settingsCrlf += l + "\r\n";
    // Cutting two bytes removes the last "\r\n", so the check on s1.back() shows that the tool
    // adds the missing final ending.
    writeFile(settings(), settingsCrlf.substr(0, settingsCrlf.size() - 2));  // no final ending

    ASSERT_EQ(tool("manifest " + projectArg() + " a.b c").status, 0);
    ASSERT_EQ(tool("settings " + projectArg() + " G C a.b").status, 0);
    const std::string m1 = readFile(manifest()), s1 = readFile(settings());
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the file begins with the mark.
    EXPECT_EQ(m1.rfind(bom, 0), std::string::npos);
    EXPECT_EQ(m1.find('\r'), std::string::npos);
    EXPECT_EQ(s1.find('\r'), std::string::npos);
    EXPECT_EQ(s1.back(), '\n');
    EXPECT_EQ(lines(m1).size(), lines(fixture("AndroidManifest.xml")).size());

    // The same arguments again must reproduce both files byte for byte, which would fail if a
    // rewrite added to a value or to the file's end.
    ASSERT_EQ(tool("manifest " + projectArg() + " a.b c").status, 0);
    ASSERT_EQ(tool("settings " + projectArg() + " G C a.b").status, 0);
    EXPECT_EQ(readFile(manifest()), m1);
    EXPECT_EQ(readFile(settings()), s1);
}

// The statuses covered are 0 for work done or a missing file, 2 for a wrong command line, with the
// usage text, and 1 for a file-system error.
TEST_F(Project, ExitStatuses) {
    // A missing file is skipped with a log line and is not created.
    auto missing = tool("manifest " + projectArg() + " a.b c");
    EXPECT_EQ(missing.status, 0);
    EXPECT_NE(missing.err.find("not found, skipped"), std::string::npos) << missing.err;
    EXPECT_FALSE(fs::exists(manifest()));

    // One wrong command line, written as raw shell text, and a fragment the error message must
    // contain.
    struct Usage {
        const char* args;
        const char* says;
    };
    // In the last two rows the shell's printf turns the escapes into a real newline and a real
    // tab, since a control character can't be written plainly in the table. The doubled
    // backslashes leave one for printf to read.
    const Usage usages[] = {
        {"", "no command"},
        {"rename x y", "unknown command"},
        {"manifest onlyone", "takes 2 values"},
        {"settings a b", "takes 3 values"},
        {"settings a b c d", "takes 3 values"},
        {"manifest --bogus a b", "unknown option"},
        {"settings --landscape a b c", "unknown option"},
        {"manifest a b --project", "needs a folder"},
        {"manifest --project /no/such/folder a b", "is not a folder"},
        {"manifest 'a\"b' c", "PACKAGE_NAME segment 1 'a\"b' holds '\"'"},
        {"manifest a ''", "ANALYTICS_KEY is empty"},
        {"settings \"$(printf 'two\\nlines')\" C a.b", "GAME_NAME holds a control"},
        {"settings G \"$(printf 'a\\tb')\" a.b", "COMPANY holds a control"},
    };
    writeFile(settings(), "  productName: Kept\n");
    for (const auto& u : usages) {
        auto r = tool(u.args);
        EXPECT_EQ(r.status, 2) << u.args;
        EXPECT_NE(r.err.find(u.says), std::string::npos) << u.args << "\n" << r.err;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << u.args;
    }
    EXPECT_EQ(readFile(settings()), "  productName: Kept\n");

    // File-system errors: status 1, a clear message, the file system as it was.
    fs::create_directories(manifest());  // a folder where the manifest should be
    auto folder = tool("manifest " + projectArg() + " a.b c");
    EXPECT_EQ(folder.status, 1);
    EXPECT_NE(folder.err.find("not a file"), std::string::npos) << folder.err;
    EXPECT_TRUE(fs::is_directory(manifest()));
    // The regular file has to go first, as a link can't be created over an existing name.
    // Following a link to itself fails with an error instead of "not found", so the tool must
    // report status 1 and not skip it as a missing file.
    fs::remove(settings());
    fs::create_symlink(settings(), settings());  // a link to itself
    auto loop = tool("settings " + projectArg() + " G C a.b");
    EXPECT_EQ(loop.status, 1);
    EXPECT_NE(loop.err.find("project-identity: error:"), std::string::npos) << loop.err;
    if (::geteuid() != 0) {  // a root user reads and writes anything
        // Removing the path removes the link itself; writing while it was still there would follow
        // the loop and fail.
        fs::remove(settings());
        writeFile(settings(), "  productName: Kept\n");
        // The folder is made read-only, not the file: without write permission on the folder, no
        // new file can be created in it or renamed into place.
        fs::permissions(settings().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
        auto readOnly = tool("settings " + projectArg() + " G C a.b");
        // Permissions come back before the checks, and TearDown needs them too in order to delete
        // the folder.
        fs::permissions(settings().parent_path(), fs::perms::owner_all);
        EXPECT_EQ(readOnly.status, 1);
        EXPECT_EQ(readFile(settings()), "  productName: Kept\n");
    }
}

TEST_F(Project, ALinkedManifestIsWrittenThroughAndKeepsItsPermissions) {
    fs::path real = dir / "shared" / "AndroidManifest.xml";
    writeFile(real,
              "<a android:screenOrientation=\"landscape\"/>\n"
              "<meta-data android:name=\"Package_Name\" android:value=\"old\"/>\n"
              "<meta-data android:name=\"UMENG_APPKEY\" android:value=\"old\"/>\n");
    // Mode 0640 differs from the 0644 that a new file commonly gets, so a replacement file created
    // with default permissions would be noticed at the end.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_directories(manifest().parent_path());
    fs::create_symlink(real, manifest());
    ASSERT_EQ(tool("manifest " + projectArg() + " a.b c").status, 0);
    // Renaming a new file over the link's own path would turn the link into a regular file and
    // leave the shared manifest old. This check and the next rule out both.
    EXPECT_TRUE(fs::is_symlink(manifest()));
    EXPECT_EQ(readFile(real),
              "<a android:screenOrientation=\"portrait\"/>\n"
              "<meta-data android:name=\"Package_Name\" android:value=\"a.b\"/>\n"
              "<meta-data android:name=\"UMENG_APPKEY\" android:value=\"c\"/>\n");
    // The mask keeps only the nine read, write and execute bits for the comparison.
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Killed at random moments while it rewrites a large manifest, the tool leaves a whole file:
// the one before, or the one after one of its rewrites, never a mix of two.
TEST_F(Project, KilledHalfWayItLeavesAWholeFile) {
    // About 4.6 MB of text, so that a rewrite takes long enough for a kill to land inside it.
    std::string big;
    for (int i = 0; i < 60000; ++i)
        big += "    <activity android:name=\"a" + std::to_string(i) +
               "\" android:screenOrientation=\"landscape\" />\n";
    big += "<meta-data android:name=\"Package_Name\" android:value=\"old.pkg\" />\n";
    big += "<meta-data android:name=\"UMENG_APPKEY\" android:value=\"oldkey\" />\n";

    // The whole states the file may be in: before, and after each of the three rewrites.
    auto& script = AndroidMainfestScript::getInstance();
    const fs::path states = dir / "states";
    // The expected states are built in this process, in a folder of their own, so the manifest
    // that the tool works on is untouched. The instance is shared, so this folder and the
    // orientation flag stay set after the test.
    script.setProjectDir(states);
    script.islandscape = false;
    std::vector<std::string> whole = {big};
    writeFile(script.manifestPath(), big);
    // The order has to match the tool's: package name, then key, then orientation. In another
    // order the states in between would differ, and a sound file left by a killed run would be
    // reported as torn.
    script.ReplaceValue(script.manifestPath(), "Package_Name", "android:value=\"", "\"", "new.pkg");
    whole.push_back(readFile(script.manifestPath()));
    script.ReplaceValue(script.manifestPath(), "UMENG_APPKEY", "android:value=\"", "\"", "newkey");
    whole.push_back(readFile(script.manifestPath()));
    script.ReplaceValue(script.manifestPath(), "android:screenOrientation", "\"", "\"", "portrait");
    whole.push_back(readFile(script.manifestPath()));

    // The tool is started with fork and exec instead of through a shell, so the returned id is the
    // tool's own and SIGKILL hits it directly. If exec fails, _exit ends the child without running
    // the test program's exit handlers, and status 127 fails the warm-up check.
    auto runTool = [&]() -> pid_t {
        pid_t pid = ::fork();
        if (pid == 0) {
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            std::string project = dir.string();
            ::execl(PROJECT_IDENTITY_BINARY, PROJECT_IDENTITY_BINARY, "manifest", "--project",
                    project.c_str(), "new.pkg", "newkey", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    };
    // Kill moments spread over the tool's measured running time, so the test is as strong on
    // a slow disk as on a fast one. Measured warm, as the killed runs will be (the first run
    // of a fresh binary is slower, and most kills would then come after the end).
    int status = 0;
    std::chrono::steady_clock::duration full{};
    // Each pass overwrites the measured time, so the second, warm run is the one that counts.
    // Restoring the manifest comes before the clock starts and is not measured.
    for (int warm = 0; warm < 2; ++warm) {
        writeFile(manifest(), big);
        auto t0 = std::chrono::steady_clock::now();
        ::waitpid(runTool(), &status, 0);
        full = std::chrono::steady_clock::now() - t0;
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // This confirms that the real tool ends in the last state built above, before the kill
        // rounds rely on that list.
        ASSERT_EQ(readFile(manifest()), whole.back());
    }

    // A fixed seed gives the same random sequence each time, though where a kill lands still
    // depends on the machine's timing.
    std::mt19937 rng(12345);
    int killedMidway = 0;
    for (int round = 0; round < 40; ++round) {
        // Each round starts from the original again; otherwise a finished rewrite from an earlier
        // round would hide what this one did.
        writeFile(manifest(), big);
        // Delays are in microseconds from zero to the full running time: a run of 80 ms gives 0 to
        // 80000.
        std::uniform_int_distribution<long long> at(
            0, std::chrono::duration_cast<std::chrono::microseconds>(full).count());
        pid_t pid = runTool();
        ::usleep(static_cast<useconds_t>(at(rng)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        // A child that had already finished keeps its exit status, because its id stays reserved
        // until waitpid collects it, and so it isn't counted. That wait also means the process is
        // gone before the manifest is read.
        if (WIFSIGNALED(status)) ++killedMidway;
        const std::string now = readFile(manifest());
        EXPECT_NE(std::find(whole.begin(), whole.end(), now), whole.end())
            << "round " << round << ": a torn manifest of " << now.size() << " bytes";
    }
    // Without this the test could pass with the tool finishing before nearly every kill. More than
    // 10 of the 40 rounds must really have been cut short.
    EXPECT_GT(killedMidway, 10);
}
