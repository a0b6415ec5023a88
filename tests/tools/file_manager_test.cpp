#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "engine/render/font_asset.h"
#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"
#include "tools/file_manager.h"

namespace {

using tools::FileManager;

TEST(FileManager, IsNumericTakesSignDigitsOnePointAndDigitsOfAnyScript) {
    struct Case {
        const char* text;
        bool numeric;
    };
    const Case cases[] = {
        {"12", true},
        {"-3.5", true},
        {"+.5", true},
        {"", true},
        {"+", true},
        {".", true},
        {"-", true},
        {"007", true},
        {"3.", true},
        {"1.2.3", false},
        {"12a", false},
        {"a12", false},
        {"1 2", false},
        {" 12", false},
        {"12\n", false},
        {"+-1", false},
        {"1-", false},
        {"1,5", false},
        {"٣٤", true},                // Arabic-Indic
        {"१२.५", true},              // Devanagari
        {"１２", true},              // full-width
        {"\xF0\x9D\x9F\x8E", true},  // U+1D7CE, mathematical bold zero
        {"一二", false},             // Chinese numerals are not decimal digits
        {"²", false},                // a superscript is not a decimal digit
        {"\xFF", false},             // not UTF-8
        {"\xD9", false},             // a cut sequence
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileManager::IsNumeric(c.text), c.numeric) << "'" << c.text << "'";
}

// An engine with a panel of labels, the tool's switch a flag of the test's.
struct Collection : ::testing::Test {
    engine::Engine e;
    std::string dir, path;
    engine::SceneObject* root = nullptr;
    static inline bool printing = false;
    engine::FontRef authoredFont =
        std::make_shared<engine::FontAsset>(engine::FontAsset{"authored", "authored.ttf"});

    void SetUp() override {
        FileManager::addht.clear();
        printing = false;
        tools::textsSwitchOn = [] { return printing; };
        dir = ::testing::TempDir() + "/file_manager_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = dir + "/languageconfig.txt";
        FileManager::outputPath = path;
    }
    void TearDown() override {
        FileManager::outputPath = FileManager::kDefaultPath;
        tools::textsSwitchOn = nullptr;
    }
    // A panel of labels, one inactive, one under an inactive row.
    void build(bool on, std::vector<std::string> texts) {
        printing = on;
        e.LoadScene([&](engine::Engine& en) {
            root = &en.CreateObject("Panel");
            engine::SceneObject& hidden = en.CreateObject("Hidden", root);
            hidden.SetActive(false);
            for (size_t i = 0; i < texts.size(); ++i)
                label("L" + std::to_string(i), i % 2 ? &hidden : root, texts[i]);
        });
        e.tick(0.0f);
    }
    engine::Text& label(const std::string& name, engine::SceneObject* parent,
                        const std::string& text) {
        auto* t = e.CreateObject(name, parent).AddComponent<engine::Text>();
        t->text = text;
        t->font = authoredFont;
        return *t;
    }
    int logCount(const std::string& line) {
        int n = 0;
        for (const auto& l : e.log().history())
            n += l == line;
        return n;
    }
    std::string read() const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

constexpr const char* kBom = "\xEF\xBB\xBF";

TEST_F(Collection, OneLinePerDistinctTextInWalkOrderNumbersLeftOut) {
    build(true, {"PAUSE", "12", "Menu", "-3.5", "PAUSE", "", "1.2.3", "+.5", "12a", "Say \"hi\""});
    FileManager::addRootText(root);
    FileManager::partText(root);
    // Walk order: the hidden row (the panel's first child) with the odd labels, then the rest.
    EXPECT_EQ(read(), std::string(kBom) +
                          "{\"1.0\",\"\",\"Say \"hi\"\"},\n"
                          "{\"1.0\",\"\",\"PAUSE\"},\n"
                          "{\"1.0\",\"\",\"Menu\"},\n"
                          "{\"1.0\",\"\",\"1.2.3\"},\n"
                          "{\"1.0\",\"\",\"12a\"},\n");
    const std::string first = read();
    // A second subtree, or the same again: only texts not met before.
    engine::SceneObject& other = e.CreateObject("Other");
    label("A", &other, "Menu");
    label("B", &other, "Toys");
    FileManager::partText(&other);
    FileManager::partText(root);
    EXPECT_EQ(read(), first + "{\"1.0\",\"\",\"Toys\"},\n");
    EXPECT_EQ(FileManager::addht.size(), 6u);
    EXPECT_EQ(FileManager::addht.at("Toys"), "");
}

TEST_F(Collection, WithTheSwitchOffNothingIsWrittenButTextsCountAsCollected) {
    build(false, {"PAUSE", "Menu"});
    FileManager::partText(root);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(FileManager::addht.count("PAUSE"), 1u);
    printing = true;
    label("New", root, "Toys");
    FileManager::partText(root);
    EXPECT_EQ(read(), std::string(kBom) + "{\"1.0\",\"\",\"Toys\"},\n");
    // Unanswered (the game has not linked the tool), the switch counts as off.
    tools::textsSwitchOn = nullptr;
    EXPECT_TRUE(FileManager::WriteFile(path, "{}"));
    EXPECT_EQ(read(), std::string(kBom) + "{\"1.0\",\"\",\"Toys\"},\n");
}

TEST_F(Collection, AddRootTextStartsTheFileAfreshButKeepsWhatWasCollected) {
    std::ofstream(path) << "old lines\n";
    build(true, {"PAUSE"});
    FileManager::partText(root);  // appended to the old file: no byte-order mark in the middle
    EXPECT_EQ(read(), "old lines\n{\"1.0\",\"\",\"PAUSE\"},\n");
    FileManager::addRootText(nullptr);
    EXPECT_FALSE(std::filesystem::exists(path));
    label("New", root, "Menu");
    FileManager::partText(root);
    EXPECT_EQ(read(), std::string(kBom) + "{\"1.0\",\"\",\"Menu\"},\n");
    FileManager::addRootText(nullptr);  // nothing to delete: no fault
    FileManager::addRootText(nullptr);
}

TEST_F(Collection, AFileSystemErrorIsALogLineAndKeepsTheLinesWrittenBefore) {
    build(true, {"PAUSE"});
    FileManager::partText(root);
    const std::string before = read();
    FileManager::outputPath = dir + "/no such folder/languageconfig.txt";
    label("New", root, "Menu");
    FileManager::partText(root);
    EXPECT_EQ(logCount("FileManager: cannot write " + FileManager::outputPath +
                       ": No such file or directory"),
              1);
    EXPECT_EQ(read(), before);
    // The text that could not be written is written once the file can be.
    FileManager::outputPath = path;
    FileManager::partText(root);
    EXPECT_EQ(read(), before + "{\"1.0\",\"\",\"Menu\"},\n");
}

// The output path holds something that is no earlier text file: each is refused with a clear
// error and left exactly as it was; a regular file, a link to one and a missing path are
// written, a link staying a link.
TEST_F(Collection, OnlyARegularFileOrNothingIsWrittenAtTheOutputPath) {
    namespace fs = std::filesystem;
    build(true, {"PAUSE"});
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> make;  // false: cannot be made here
        const char* says;                              // empty: written
    };
    const std::string target = dir + "/target.txt";
    const Case cases[] = {
        {"missing", [](const std::string&) { return true; }, ""},
        {"regular file",
         [](const std::string& p) {
             std::ofstream(p) << "old\n";
             return true;
         },
         ""},
        {"link to a regular file",
         [&](const std::string& p) {
             std::ofstream(target) << "old\n";
             fs::create_symlink(target, p);
             return true;
         },
         ""},
        {"empty folder", [](const std::string& p) { return fs::create_directory(p); },
         "a folder, not a text file"},
        {"folder with a file",
         [](const std::string& p) {
             fs::create_directory(p);
             std::ofstream(p + "/inside") << "kept";
             return true;
         },
         "a folder, not a text file"},
        {"FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644) == 0; },
         "a FIFO, not a text file"},
        {"device",
         [](const std::string& p) {
             // The null device's own numbers, as a node of this folder (needs root).
             struct stat null {};
             return ::stat("/dev/null", &null) == 0 &&
                    ::mknod(p.c_str(), S_IFCHR | 0666, null.st_rdev) == 0;
         },
         "a device, not a text file"},
        {"link to a folder",
         [&](const std::string& p) {
             fs::create_directory(dir + "/folder");
             fs::create_symlink(dir + "/folder", p);
             return true;
         },
         "a link to a folder"},
        {"link to the null device",
         [](const std::string& p) {
             fs::create_symlink("/dev/null", p);
             return true;
         },
         "a link to a device"},
        {"link to nothing",
         [&](const std::string& p) {
             fs::create_symlink(dir + "/nowhere", p);
             return true;
         },
         "a link to nothing"},
    };
    auto describe = [](const std::string& p) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) return std::string("missing");
        std::string d = std::to_string(st.st_mode) + ":" + std::to_string(st.st_ino) + ":" +
                        std::to_string(st.st_rdev);
        if (S_ISLNK(st.st_mode)) d += "->" + fs::read_symlink(p).string();
        if (S_ISDIR(st.st_mode))
            for (const auto& entry : fs::directory_iterator(p))
                d += " " + entry.path().filename().string();
        return d;
    };
    int tried = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path);
        fs::remove(target);
        fs::remove_all(dir + "/folder");
        if (!c.make(path)) {
            std::printf("  skipped '%s': it cannot be made by this user\n", c.name);
            continue;
        }
        ++tried;
        const std::string before = describe(path);
        std::string error;
        bool wrote = FileManager::WriteFile(path, "{\"1.0\",\"\",\"X\"},", &error);
        if (!*c.says) {
            EXPECT_TRUE(wrote) << error;
            // The text goes where the path leads: through a link, to its file.
            const std::string file = fs::is_symlink(path) ? target : path;
            EXPECT_EQ(fs::is_symlink(path), std::string(c.name) == "link to a regular file");
            std::ifstream in(file, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            const std::string start = std::string(c.name) == "missing" ? kBom : "old\n";
            EXPECT_EQ(ss.str(), start + "{\"1.0\",\"\",\"X\"},\n");
            // Starting afresh empties it, the link kept.
            FileManager::addRootText(root);
            EXPECT_EQ(fs::exists(file) ? fs::file_size(file) : 0u, 0u);
            EXPECT_EQ(fs::is_symlink(path), std::string(c.name) == "link to a regular file");
        } else {
            EXPECT_FALSE(wrote);
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
            EXPECT_EQ(describe(path), before);
            // Starting afresh leaves it too, with a log line; and so does collecting.
            FileManager::addRootText(root);
            EXPECT_EQ(describe(path), before);
            EXPECT_GE(logCount("FileManager: cannot start " + path + ": " + error), 1) << error;
            label("N" + std::to_string(tried), root, std::string("T") + c.name);
            FileManager::partText(root);
            EXPECT_EQ(describe(path), before);
        }
        // Nothing is left beside it.
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_EQ(entry.path().filename().string().find(".texts-"), std::string::npos)
                << entry.path();
    }
    EXPECT_GE(tried, 9);
}

}  // namespace
