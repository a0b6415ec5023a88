// The build identity tool against the files a build machine really has: the real projects'
// files byte for byte, read-only files and folders, files of another owner, hard links, a
// write cut short by a file-size limit, kills at random moments, invalid values, YAML's
// special characters, and the files and lines where a value finds no place.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <yaml.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/android_mainfest_script.h"
#include "tools/identity_rewrite.h"
#include "tools/text_file.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

fs::path fixtures() {
    return fs::path(SLIMETOYS_SOURCE_DIR) / "tests/tools/fixtures/projects";
}

// The files in `dir` that the tool made as temporaries and left.
std::vector<std::string> leftovers(const fs::path& dir) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().filename().string().find(".project-identity-") != std::string::npos)
            found.push_back(e.path().filename().string());
    return found;
}

struct ToolRun {
    int status = -1;  // exit status, or -1 when killed
    std::string err;
};

struct RunOptions {
    bool asNobody = false;           // run as an unprivileged user (needs root)
    rlim_t fileSizeLimit = 0;        // RLIMIT_FSIZE in bytes, 0 for none
    std::optional<int> killAfterUs;  // SIGKILL this long after the start
};

// The tool run in a child process with `args`, standard error kept.
ToolRun runTool(const std::vector<std::string>& args, const RunOptions& options = {}) {
    char errName[] = "/tmp/identity-err-XXXXXX";
    int errFd = ::mkstemp(errName);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(errFd, 2);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        if (options.fileSizeLimit) {
            rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.asNobody &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(kNogroup, kNogroup, kNogroup) != 0 ||
             ::setresuid(kNobody, kNobody, kNobody) != 0))
            ::_exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(PROJECT_IDENTITY_BINARY));
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(PROJECT_IDENTITY_BINARY, argv.data());
        ::_exit(127);
    }
    if (options.killAfterUs) {
        ::usleep(static_cast<useconds_t>(*options.killAfterUs));
        ::kill(pid, SIGKILL);
    }
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    ToolRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = readFile(errName);
    ::close(errFd);
    ::unlink(errName);
    return r;
}

// A project folder under /tmp that an unprivileged user can reach.
class ProjectFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/identity-files-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
        ::chmod(dir.c_str(), 0755);
        fs::create_directories(manifest().parent_path());
        fs::create_directories(settings().parent_path());
    }
    void TearDown() override {
        std::error_code ec;
        // Folders made read-only by a test must open again to be removed.
        for (auto it = fs::recursive_directory_iterator(dir, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }

    fs::path manifest() const { return dir / "Assets/Plugins/Android/AndroidManifest.xml"; }
    fs::path settings() const { return dir / "ProjectSettings/ProjectSettings.asset"; }
    std::vector<std::string> with(std::vector<std::string> args) const {
        args.insert(args.begin() + 1, {"--project", dir.string()});
        return args;
    }
    // An unprivileged user may work in the project's folders (they are made world-writable).
    void openFoldersToAll() const {
        for (const fs::path& d : {dir / "Assets", dir / "Assets/Plugins", manifest().parent_path(),
                                  settings().parent_path()})
            ::chmod(d.c_str(), 0777);
    }

    fs::path dir;
};

const std::vector<std::string> kManifestArgs = {"manifest", "com.slimetoys.game", "6a1b2c3d4e5f"};
const std::vector<std::string> kSettingsArgs = {"settings", "Slime Toys", "Toy Works",
                                                "com.slimetoys.game"};

// The arguments of a fixture's `values` line, shell-quoted words as the file writes them.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::string word;
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '\'') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any) out.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) out.push_back(word);
    return out;
}

}  // namespace

// Each real project's two files come out byte for byte as the tool has always made them, and
// a second run finds nothing to change and writes nothing.
TEST_F(ProjectFiles, RealProjectsAreRewrittenByteForByteAsBefore) {
    int projects = 0;
    for (const auto& entry : fs::directory_iterator(fixtures())) {
        const fs::path p = entry.path();
        SCOPED_TRACE(p.filename().string());
        ++projects;
        fs::copy_file(p / "AndroidManifest.xml", manifest(), fs::copy_options::overwrite_existing);
        fs::copy_file(p / "ProjectSettings.asset", settings(),
                      fs::copy_options::overwrite_existing);
        std::ifstream values(p / "values");
        std::string line;
        std::vector<std::vector<std::string>> runs;
        while (std::getline(values, line))
            if (!line.empty()) runs.push_back(with(words(line)));
        ASSERT_EQ(runs.size(), 2u);
        for (const auto& args : runs) {
            ToolRun r = runTool(args);
            EXPECT_EQ(r.status, 0) << r.err;
        }
        EXPECT_EQ(readFile(manifest()), readFile(p / "AndroidManifest.xml.expected"));
        EXPECT_EQ(readFile(settings()), readFile(p / "ProjectSettings.asset.expected"));

        // Again: the same files, not written at all (a read-only file would do).
        ::chmod(manifest().c_str(), 0444);
        ::chmod(settings().c_str(), 0444);
        struct stat before {};
        ::stat(settings().c_str(), &before);
        for (const auto& args : runs) {
            ToolRun r = runTool(args);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_NE(r.err.find("already as asked, not written"), std::string::npos) << r.err;
        }
        struct stat after {};
        ::stat(settings().c_str(), &after);
        EXPECT_EQ(before.st_ino, after.st_ino);
        EXPECT_EQ(readFile(settings()), readFile(p / "ProjectSettings.asset.expected"));
        fs::remove(manifest());
        fs::remove(settings());
    }
    EXPECT_EQ(projects, 4);
}

// A file the user may not write is refused, with exit 1, and stays exactly as it was: its
// text, mode, owner and inode, with no temporary beside it.
TEST_F(ProjectFiles, FilesTheUserMayNotWriteAreRefused) {
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        bool settingsFile;
        mode_t mode;
        bool rootOwned;   // the file belongs to root, the tool runs unprivileged
        bool lockFolder;  // the file's folder is read-only
        const char* says;
    };
    const Case cases[] = {
        {"read-only manifest", false, 0444, false, false, "may not write"},
        {"read-only settings", true, 0444, false, false, "may not write"},
        {"owner-only file of another user", true, 0644, true, false, "may not write"},
        {"writable by all but another user's", false, 0666, true, false, "belongs to another user"},
        {"unwritable folder", true, 0644, false, true, "may not write in the folder"},
    };
    if (root) {
        // Root may write anything: the tool runs as nobody, who must be able to start it.
        RunOptions probe;
        probe.asNobody = true;
        const int status = runTool({"--help"}, probe).status;
        if (status != 0)
            GTEST_SKIP() << "the tool cannot run as the unprivileged user nobody (status " << status
                         << ": 126 when the user cannot be switched to, 127 when "
                         << "nobody may not reach " << PROJECT_IDENTITY_BINARY << ")";
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.rootOwned && !root) {
            std::printf("  skipped '%s': making a file of another user needs root\n", c.name);
            continue;
        }
        const fs::path file = c.settingsFile ? settings() : manifest();
        const fs::path src = fixtures() / "portrait_game" / file.filename();
        fs::copy_file(src, file, fs::copy_options::overwrite_existing);
        const std::string before = readFile(file);
        openFoldersToAll();
        // Run unprivileged when this test runs as root: root may write anything.
        if (root && !c.rootOwned) {
            ASSERT_EQ(::chown(file.c_str(), kNobody, kNogroup), 0);
            ASSERT_EQ(::chown(file.parent_path().c_str(), kNobody, kNogroup), 0);
        }
        ::chmod(file.c_str(), c.mode);
        if (c.lockFolder) ::chmod(file.parent_path().c_str(), 0555);
        struct stat st0 {};
        ::stat(file.c_str(), &st0);

        RunOptions o;
        o.asNobody = root;
        ToolRun r = runTool(with(c.settingsFile ? kSettingsArgs : kManifestArgs), o);
        ::chmod(file.parent_path().c_str(), 0777);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("no file was changed"), std::string::npos) << r.err;
        struct stat st1 {};
        ::stat(file.c_str(), &st1);
        EXPECT_EQ(readFile(file), before);
        EXPECT_EQ(st1.st_ino, st0.st_ino);
        EXPECT_EQ(st1.st_mode, st0.st_mode);
        EXPECT_EQ(st1.st_uid, st0.st_uid);
        EXPECT_EQ(st1.st_gid, st0.st_gid);
        EXPECT_TRUE(leftovers(file.parent_path()).empty());
        fs::remove(file);
    }
}

// A file of another user that root rewrites keeps its owner, group and mode.
TEST_F(ProjectFiles, OwnerGroupAndModeAreKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    fs::copy_file(fixtures() / "portrait_game/ProjectSettings.asset", settings());
    ASSERT_EQ(::chown(settings().c_str(), kNobody, kNogroup), 0);
    ::chmod(settings().c_str(), 0640);
    ToolRun r = runTool(with(kSettingsArgs));
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st {};
    ::stat(settings().c_str(), &st);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNogroup);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(settings()),
              readFile(fixtures() / "portrait_game/ProjectSettings.asset.expected"));
}

// A file with a second name is refused: its new text would reach one name only.
TEST_F(ProjectFiles, AHardLinkIsRefusedAndBothNamesKept) {
    fs::copy_file(fixtures() / "portrait_game/AndroidManifest.xml", manifest());
    const std::string before = readFile(manifest());
    fs::path other = dir / "AndroidManifest.shared.xml";
    fs::create_hard_link(manifest(), other);
    ToolRun r = runTool(with(kManifestArgs));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("has 2 hard links"), std::string::npos) << r.err;
    EXPECT_EQ(fs::hard_link_count(manifest()), 2u);
    EXPECT_EQ(readFile(manifest()), before);
    EXPECT_EQ(readFile(other), before);
    EXPECT_TRUE(leftovers(manifest().parent_path()).empty());
}

// Over a file-size limit the new text cannot be written: exit 1, the file whole and as it
// was, no temporary left.
TEST_F(ProjectFiles, AWriteCutShortByAFileSizeLimitChangesNothing) {
    std::string big = readFile(fixtures() / "portrait_game/ProjectSettings.asset");
    for (int i = 0; i < 4000; ++i)
        big += "  m_Filler" + std::to_string(i) + ": 0\n";
    writeFile(settings(), big);
    RunOptions o;
    o.fileSizeLimit = big.size() / 2;
    ToolRun r = runTool(with(kSettingsArgs), o);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("cannot write the new text of"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(settings()), big);
    EXPECT_TRUE(leftovers(settings().parent_path()).empty());
}

// Several files replaced together: a failure while the second is put in place puts the first
// back, and nothing is left beside them.
TEST_F(ProjectFiles, SeveralFilesAreReplacedAllOrNothing) {
    const fs::path a = dir / "one.txt", b = dir / "two" / "two.txt";
    writeFile(a, "old one\n");
    writeFile(b, "old two\n");
    tools::ReplaceOptions o;
    o.beforeReplace = [&](size_t i) {
        if (i != 1) return;
        // Something takes the second file's place before it is replaced.
        fs::rename(b, dir / "two.moved");
        fs::create_directories(b / "inside");
    };
    EXPECT_THROW(tools::replaceFiles({{a, "new one\n"}, {b, "new two\n"}}, o), tools::FileError);
    EXPECT_EQ(readFile(a), "old one\n");
    EXPECT_TRUE(leftovers(dir).empty());
    EXPECT_TRUE(leftovers(dir / "two").empty());
    EXPECT_EQ(fs::hard_link_count(a), 1u);

    // Without a failure both change, and nothing is left beside them.
    fs::remove_all(b);
    fs::rename(dir / "two.moved", b);
    tools::replaceFiles({{a, "new one\n"}, {b, "new two\n"}});
    EXPECT_EQ(readFile(a), "new one\n");
    EXPECT_EQ(readFile(b), "new two\n");
    EXPECT_TRUE(leftovers(dir).empty());
    EXPECT_TRUE(leftovers(dir / "two").empty());

    // A refused file among them: none is written.
    ::chmod(b.c_str(), 0444);
    if (::geteuid() != 0) {
        EXPECT_THROW(tools::replaceFiles({{a, "third\n"}, {b, "third\n"}}), tools::FileError);
        EXPECT_EQ(readFile(a), "new one\n");
    }
    fs::create_directories(dir / "folder");
    EXPECT_THROW(tools::replaceFiles({{a, "third\n"}, {dir / "folder", "third\n"}}),
                 tools::FileError);
    EXPECT_EQ(readFile(a), "new one\n");
}

// The temporaries of a run that was killed are removed by the next run; those of a process
// still at work are not.
TEST_F(ProjectFiles, LeftoversOfDeadRunsAreRemovedOthersKept) {
    fs::copy_file(fixtures() / "portrait_game/ProjectSettings.asset", settings());
    pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    const fs::path folder = settings().parent_path();
    const std::string prefix = ".ProjectSettings.asset.project-identity-";
    writeFile(folder / (prefix + std::to_string(dead) + "-abcdef"), "half");
    writeFile(folder / (prefix + std::to_string(dead) + "-ghijkl.old"), "old");
    writeFile(folder / (prefix + "1-mnopqr"), "the first process is alive");
    writeFile(folder / (".Other.asset.project-identity-" + std::to_string(dead) + "-stuvwx"), "x");
    ToolRun r = runTool(with(kSettingsArgs));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("left by an interrupted run, removed"), std::string::npos) << r.err;
    std::vector<std::string> left = leftovers(folder);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{
                        ".Other.asset.project-identity-" + std::to_string(dead) + "-stuvwx",
                        prefix + "1-mnopqr"}));
}

// Killed at random moments while it rewrites a large settings file, the tool leaves the file
// either wholly old or wholly new, and the next run leaves no temporary behind.
TEST_F(ProjectFiles, KilledAtRandomTheSettingsAreWholeAndTheNextRunCleansUp) {
    std::string big = readFile(fixtures() / "portrait_game/ProjectSettings.asset");
    for (int i = 0; i < 300000; ++i)
        big += "  m_Filler" + std::to_string(i) + ": {fileID: 0}\n";
    writeFile(settings(), big);
    ASSERT_EQ(runTool(with(kSettingsArgs)).status, 0);
    const std::string fresh = readFile(settings());
    ASSERT_NE(fresh, big);

    // Kill moments spread over the tool's measured running time, so the test is as strong on
    // a slow disk as on a fast one.
    writeFile(settings(), big);
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(runTool(with(kSettingsArgs)).status, 0);
    const long long fullUs =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    std::mt19937 rng(2027);
    std::uniform_int_distribution<long long> at(0, fullUs);
    // On a loaded machine a run's length varies, so the rounds go on until enough kills have
    // landed mid-run (and one while a temporary existed), up to a bound.
    int killed = 0, leftBehind = 0;
    for (int round = 0; round < 300 && (round < 30 || killed <= 10 || leftBehind == 0); ++round) {
        writeFile(settings(), big);
        RunOptions o;
        o.killAfterUs = static_cast<int>(at(rng));
        ToolRun r = runTool(with(kSettingsArgs), o);
        if (r.status == -1) ++killed;
        const std::string now = readFile(settings());
        EXPECT_TRUE(now == big || now == fresh)
            << "round " << round << ": a torn file of " << now.size() << " bytes";
        if (!leftovers(settings().parent_path()).empty()) ++leftBehind;
        // The next run finishes the job and clears what the killed one left.
        ToolRun next = runTool(with(kSettingsArgs));
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(readFile(settings()), fresh);
        EXPECT_TRUE(leftovers(settings().parent_path()).empty()) << "round " << round;
    }
    EXPECT_GT(killed, 10);
    EXPECT_GT(leftBehind, 0) << "no kill landed while a temporary existed";
}

// Invalid application ids are refused before anything is written, naming the rule broken.
TEST_F(ProjectFiles, InvalidApplicationIdsAreRefusedWithTheRule) {
    struct Case {
        const char* id;
        const char* says;  // empty: valid
    };
    const Case cases[] = {
        {"com.slimetoys.game", ""},
        {"a.b", ""},
        {"Com.A_1.b2_", ""},
        {"slimetoys", "has one segment only"},
        {"1com.a", "segment 1 '1com' does not start with a letter"},
        {"com..a", "segment 2 is empty"},
        {"com.a-b", "segment 2 'a-b' holds '-'"},
        {"com.a b", "segment 2 'a b' holds ' '"},
        {".com.a", "segment 1 is empty"},
        {"com.a.", "segment 3 is empty"},
        {"com._a", "segment 2 '_a' does not start with a letter"},
        {"com.\xC3\xA9t\xC3\xA9", "segment 2"},
        {"", "is empty"},
    };
    fs::copy_file(fixtures() / "portrait_game/AndroidManifest.xml", manifest());
    fs::copy_file(fixtures() / "portrait_game/ProjectSettings.asset", settings());
    const std::string m0 = readFile(manifest()), s0 = readFile(settings());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto problem = tools::applicationIdProblem(c.id);
        if (!*c.says) {
            EXPECT_FALSE(problem.has_value()) << *problem;
            continue;
        }
        ASSERT_TRUE(problem.has_value());
        EXPECT_NE(problem->find(c.says), std::string::npos) << *problem;
        EXPECT_NE(problem->find("a letter followed by letters, digits or '_'"), std::string::npos);
        for (const auto& args : {std::vector<std::string>{"manifest", c.id, "key"},
                                 std::vector<std::string>{"settings", "G", "C", c.id}}) {
            ToolRun r = runTool(with(args));
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        }
    }
    EXPECT_EQ(readFile(manifest()), m0);
    EXPECT_EQ(readFile(settings()), s0);
}

namespace {

// The text of `key` in the first mapping of the YAML document, as a YAML 1.1 reader reads it;
// nothing when the key is missing or its value is not a plain string.
std::optional<std::string> yamlValue(const std::string& document, const std::string& key) {
    yaml_parser_t parser;
    yaml_parser_initialize(&parser);
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(document.data()),
                                 document.size());
    std::optional<std::string> result;
    int depth = 0;
    bool isKey = true, wanted = false, done = false;
    while (!done) {
        yaml_event_t event;
        if (!yaml_parser_parse(&parser, &event)) break;
        switch (event.type) {
            case YAML_MAPPING_START_EVENT:
                ++depth;
                if (wanted) done = true;  // the key's value is a mapping, not a text
                isKey = true;
                break;
            case YAML_MAPPING_END_EVENT:
                --depth;
                break;
            case YAML_SEQUENCE_START_EVENT:
                if (wanted) done = true;
                break;
            case YAML_SCALAR_EVENT: {
                std::string text(reinterpret_cast<const char*>(event.data.scalar.value),
                                 event.data.scalar.length);
                if (depth == 2 && wanted) {
                    // A plain scalar that a YAML 1.1 reader resolves to another type (null, a
                    // boolean, a number) is no text.
                    static const std::regex typed(
                        "|~|null|Null|NULL|[yY]|yes|Yes|YES|[nN]|no|No|NO|true|True|TRUE|false|"
                        "False|FALSE|on|On|ON|off|Off|OFF|[-+]?[0-9][-+0-9_.:a-fA-FxXoO]*|"
                        "[-+]?\\.[0-9]+|[-+]?\\.(inf|Inf|INF)|\\.(nan|NaN|NAN)");
                    bool isText = event.data.scalar.style != YAML_PLAIN_SCALAR_STYLE ||
                                  !std::regex_match(text, typed);
                    if (isText) result = text;
                    done = true;
                } else if (depth == 2) {
                    if (isKey && text == key) wanted = true;
                    isKey = !isKey;
                }
                break;
            }
            case YAML_STREAM_END_EVENT:
                done = true;
                break;
            default:
                break;
        }
        yaml_event_delete(&event);
    }
    yaml_parser_delete(&parser);
    return result;
}

}  // namespace

// Company and product names that YAML would read otherwise are quoted so that they read back
// as given, by a YAML reader and by the tool's next run; what no line can carry is refused.
TEST_F(ProjectFiles, SettingsValuesReadBackAsGiven) {
    struct Case {
        std::string value;
        std::string written;  // as it stands after "companyName: "; empty: refused
    };
    const std::vector<Case> cases = {
        {"Toy Works", "Toy Works"},
        {"Co #1", "'Co #1'"},
        {"Co#1", "Co#1"},
        {"&anchor", "'&anchor'"},
        {"*alias", "'*alias'"},
        {"[Co]", "'[Co]'"},
        {"{Co}", "'{Co}'"},
        {"@Home", "'@Home'"},
        {"'quoted", "'''quoted'"},
        {"it's", "it's"},
        {"\"dq", "'\"dq'"},
        {"|pipe", "'|pipe'"},
        {">fold", "'>fold'"},
        {"!tag", "'!tag'"},
        {"%pct", "'%pct'"},
        {"`tick", "'`tick'"},
        {"- item", "'- item'"},
        {"? key", "'? key'"},
        {" lead", "' lead'"},
        {"trail ", "'trail '"},
        {"Name: Sub", "'Name: Sub'"},
        {"Ends:", "'Ends:'"},
        {"a:b", "a:b"},
        {"yes", "'yes'"},
        {"No", "'No'"},
        {"null", "'null'"},
        {"~", "'~'"},
        {"2048", "'2048'"},
        {"1.5", "'1.5'"},
        {"0x1F", "'0x1F'"},
        {"2048 Puzzle", "2048 Puzzle"},
        {"史莱姆", "史莱姆"},
        {"", ""},
        {"two\nlines", ""},
        {"tab\there", ""},
        {"line\xE2\x80\xA8sep", ""},
        {"bad\xFFutf8", ""},
    };
    const std::string head =
        "%YAML 1.1\n---\nPlayerSettings:\n  companyName: Old\n"
        "  productName: Old Name\n  applicationIdentifier:\n"
        "    Android: old.id\n  bundleVersion: 0.1\n"
        "  AndroidBundleVersionCode: 2\n";
    for (const auto& c : cases) {
        SCOPED_TRACE("value '" + c.value + "'");
        std::string problem;
        auto scalar = tools::settingsScalar(c.value, &problem);
        if (c.written.empty()) {
            EXPECT_FALSE(scalar.has_value());
            EXPECT_FALSE(problem.empty());
            writeFile(settings(), head);
            ToolRun r = runTool(with({"settings", "--", "G", c.value, "a.b"}));
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_NE(r.err.find("COMPANY " + problem), std::string::npos) << r.err;
            EXPECT_EQ(readFile(settings()), head);
            continue;
        }
        ASSERT_TRUE(scalar.has_value()) << problem;
        EXPECT_EQ(*scalar, c.written);

        // Through the tool, twice: a YAML reader reads the value given, and the second run
        // changes nothing.
        writeFile(settings(), head);
        ToolRun r = runTool(with({"settings", "--", c.value, c.value, "a.b"}));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string once = readFile(settings());
        EXPECT_NE(once.find("  companyName: " + c.written + "\n"), std::string::npos) << once;
        EXPECT_EQ(yamlValue(once, "companyName"), c.value) << once;
        EXPECT_EQ(yamlValue(once, "productName"), c.value) << once;
        EXPECT_NE(once.find("  bundleVersion: 1.0\n"), std::string::npos);
        ASSERT_EQ(runTool(with({"settings", "--", c.value, c.value, "a.b"})).status, 0);
        EXPECT_EQ(readFile(settings()), once);
    }
}

// A file that is there but has no place for a value asked for: the other values are written,
// a warning names each missing one, and the exit status is 3.
TEST_F(ProjectFiles, ValuesThatFindNoPlaceAreWarnedWithExitThree) {
    struct Case {
        const char* name;
        bool settingsFile;
        std::string text;
        std::vector<std::string> unplaced;
    };
    const Case cases[] = {
        {"manifest without the markers",
         false,
         "<manifest>\n  <application android:label=\"x\" />\n</manifest>\n",
         {"Package_Name", "UMENG_APPKEY", "android:screenOrientation"}},
        {"manifest entry with its value on the next line",
         false,
         "<meta-data android:name=\"Package_Name\" android:value=\"p\" />\n"
         "<meta-data android:name=\"UMENG_APPKEY\"\n    android:value=\"k\" />\n"
         "<activity android:screenOrientation=\"portrait\" />\n",
         {"UMENG_APPKEY"}},
        {"settings with an empty applicationIdentifier",
         true,
         "PlayerSettings:\n  companyName: C\n  productName: P\n  bundleVersion: 1\n"
         "  AndroidBundleVersionCode: 1\n  applicationIdentifier: {}\n  scriptingBackend:\n"
         "    Android: 1\n",
         {"applicationIdentifier's Android"}},
        {"settings key with its value on the next line",
         true,
         "PlayerSettings:\n  companyName: C\n  productName:\n    P\n  bundleVersion: 1\n"
         "  AndroidBundleVersionCode: 1\n  applicationIdentifier:\n    Android: a.b\n",
         {"productName"}},
        {"settings naming keys only inside other keys",
         true,
         "PlayerSettings:\n  m_companyName: C\n  m_productName: P\n  iOSbundleVersion: 1\n"
         "  applicationIdentifier:\n    Android: a.b\n",
         {"companyName", "productName", "bundleVersion", "AndroidBundleVersionCode"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = c.settingsFile ? settings() : manifest();
        writeFile(file, c.text);
        ToolRun r =
            runTool(with(c.settingsFile ? std::vector<std::string>{"settings", "G", "Co", "x.y"}
                                        : std::vector<std::string>{"manifest", "x.y", "k2"}));
        EXPECT_EQ(r.status, 3) << r.err;
        size_t warnings = 0;
        for (size_t at = r.err.find("warning:"); at != std::string::npos;
             at = r.err.find("warning:", at + 1))
            ++warnings;
        EXPECT_EQ(warnings, c.unplaced.size()) << r.err;
        for (const auto& u : c.unplaced)
            EXPECT_NE(r.err.find(file.string() + ": " + u + " found no place"), std::string::npos)
                << r.err;
        fs::remove(file);
    }
}

// Where a marker counts: as an attribute's name or an entry's name in the manifest, as the key
// in the settings. Other lines that name it are left, and noted.
TEST(IdentityMarkers, OnlyWhereTheMarkerStartsAnAttributeOrAKey) {
    struct Case {
        bool settings;
        const char* marker;
        std::string line;
        std::string expected;  // the line after the rewrite
        const char* note;      // what the note says, empty for none
    };
    const Case cases[] = {
        // The manifest merger names the attribute in its own value before the attribute.
        {false, "android:screenOrientation",
         R"(<activity tools:replace="android:screenOrientation" android:screenOrientation="landscape" />)",
         R"(<activity tools:replace="android:screenOrientation" android:screenOrientation="NEW" />)",
         ""},
        {false, "android:screenOrientation",
         R"(<activity tools:replace="android:screenOrientation" />)",
         R"(<activity tools:replace="android:screenOrientation" />)", "not as an attribute"},
        {false, "android:screenOrientation", R"(<a xandroid:screenOrientation="landscape"/>)",
         R"(<a xandroid:screenOrientation="landscape"/>)", "not as an attribute"},
        {false, "android:screenOrientation", R"(<a android:screenOrientation = "landscape"/>)",
         R"(<a android:screenOrientation = "NEW"/>)", ""},
        {false, "android:screenOrientation", "<!-- android:screenOrientation is set below -->",
         "<!-- android:screenOrientation is set below -->", "not as an attribute"},
        {false, "android:screenOrientation", R"(<a android:screenOrientation="open)",
         R"(<a android:screenOrientation="open)", "no value on this line"},
        {false, "UMENG_APPKEY",
         R"(<meta-data android:name="UMENG_APPKEY_SPLIT" android:value="a"/>)",
         R"(<meta-data android:name="UMENG_APPKEY_SPLIT" android:value="a"/>)",
         "not as an entry's name"},
        {false, "UMENG_APPKEY", R"(<meta-data android:value="x" tools:note="set UMENG_APPKEY"/>)",
         R"(<meta-data android:value="x" tools:note="set UMENG_APPKEY"/>)",
         "not as an entry's name"},
        {false, "UMENG_APPKEY", R"(<meta-data android:name="UMENG_APPKEY")",
         R"(<meta-data android:name="UMENG_APPKEY")", "no value on this line"},
        {false, "Package_Name", R"(<meta-data android:name="Package_Name"/><x android:value="v"/>)",
         R"(<meta-data android:name="Package_Name"/><x android:value="v"/>)",
         "no value on this line"},
        {false, "Package_Name", R"(<meta-data android:name = "Package_Name" android:value="v"/>)",
         R"(<meta-data android:name = "Package_Name" android:value="NEW"/>)", ""},
        // Settings keys.
        {true, "companyName", "  companyName: Old", "  companyName: NEW", ""},
        {true, "companyName", "  m_companyName: Old", "  m_companyName: Old", "not as the key"},
        {true, "companyName", "  description: by companyName: x",
         "  description: by companyName: x", "not as the key"},
        {true, "companyName", "  companyName:", "  companyName:", "no value on this line"},
        {true, "companyName", "companyName:NoSpace", "companyName:NoSpace",
         "no value on this line"},
        {true, "companyName", "  companyName: 'Old: Co' # kept", "  companyName: NEW # kept", ""},
        {true, "companyName", R"(  companyName: "Old \" Co": tail)", "  companyName: NEW: tail",
         ""},
        {true, "companyName", "  companyName: Old: Tail", "  companyName: NEW: Tail", ""},
        {true, "    Android:", "      Android: 1", "      Android: 1", "not as the key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> lines = {c.line};
        tools::RewriteReport report;
        size_t placed =
            c.settings
                ? tools::rewriteSettingsLines(lines, c.marker, ": ", "NEW", report)
                : tools::rewriteManifestLines(lines, c.marker,
                                              std::string(c.marker) == "android:screenOrientation"
                                                  ? "\""
                                                  : "android:value=\"",
                                              "\"", "NEW", report);
        EXPECT_EQ(lines[0], c.expected);
        EXPECT_EQ(placed, c.expected != c.line ? 1u : 0u);
        if (*c.note) {
            ASSERT_EQ(report.notes.size(), 1u);
            EXPECT_EQ(report.notes[0].line, 1u);
            EXPECT_NE(report.notes[0].text.find(c.note), std::string::npos) << report.notes[0].text;
        } else {
            EXPECT_TRUE(report.notes.empty()) << report.notes[0].text;
        }
    }
}

// Called as a library, the operations refuse a value their file cannot carry before anything
// is read or written.
TEST_F(ProjectFiles, TheOperationsRefuseValuesTheFilesCannotCarry) {
    auto& script = tools::AndroidMainfestScript::getInstance();
    script.setProjectDir(dir);
    fs::copy_file(fixtures() / "portrait_game/AndroidManifest.xml", manifest());
    fs::copy_file(fixtures() / "portrait_game/ProjectSettings.asset", settings());
    const std::string m0 = readFile(manifest()), s0 = readFile(settings());
    const std::vector<std::function<void()>> calls = {
        [&] { script.init_pkg_value("com.a\"b", "key"); },
        [&] { script.init_pkg_value("com.a", "k\ney"); },
        [&] { script.init_pkg_value("com.a", "k<y"); },
        [&] { script.init_pkg_value1("two\nlines", "Co", "com.a"); },
        [&] { script.init_pkg_value1("G", "", "com.a"); },
        [&] { script.init_pkg_value1("G", "Co", "bad\xFF"); },
        [&] { script.ReplaceValue(manifest(), "Package_Name", "android:value=\"", "\"", "a\rb"); },
        [&] { script.ReplaceValue1(settings(), "companyName", ": ", "a\nb"); },
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THROW(calls[i](), tools::ValueError);
        EXPECT_EQ(readFile(manifest()), m0);
        EXPECT_EQ(readFile(settings()), s0);
    }
    // The same operations with values they can carry.
    script.init_pkg_value1("Co #1", "Toy Works", "com.a");
    EXPECT_NE(readFile(settings()).find("  productName: 'Co #1'\n"), std::string::npos);
    EXPECT_TRUE(script.unplaced().empty());
}
