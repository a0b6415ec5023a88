/*
 * Runs the text collector over small label trees and compares the file it leaves byte for byte.
 * The output path and the table of collected texts are static, so tests on the Collection fixture
 * get a folder of their own and start with an empty table. Numeric texts and texts already in the
 * table are dropped; the rest are appended, one row each, if the language manager's print switch
 * is on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "language/file_manager.h"
#include "language_fixture.h"

namespace {

using language::FileManager;

TEST(FileManager, IsNumericTakesSignDigitsOnePointAndDigitsOfAnyScript) {
    struct Case {
        const char* text;
        bool numeric;
    };
    // Numeric here means that no character breaks the pattern of one leading sign, digits and one
    // point. A digit is not required, so "", "+" and "." pass, while "1-" fails because its sign
    // comes last.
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

struct Collection : langtest::LanguageFixture {
    std::string dir, path;
    engine::SceneObject* root = nullptr;

    void SetUp() override {
        LanguageFixture::SetUp();
        dir = ::testing::TempDir() + "/file_manager_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A folder left by an earlier run would break the checks that no file exists yet and that
        // a new file opens with a byte-order mark.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = dir + "/languageconfig.txt";
        FileManager::outputPath = path;
    }
    void TearDown() override {
        FileManager::outputPath = FileManager::kDefaultPath;
        LanguageFixture::TearDown();
    }
    // A panel of labels, one inactive, one under an inactive row.
    void build(bool printing, std::vector<std::string> texts) {
        make(ads::gnhw::EN, false, [&](engine::Engine& en) {
            // make assigns lm before it calls this function, so the switch can be set here, inside
            // the scene being loaded.
            lm->printTextArrr = printing;
            root = &en.CreateObject("Panel");
            engine::SceneObject& hidden = en.CreateObject("Hidden", root);
            hidden.SetActive(false);
            // Odd indexes go under the inactive row: of ten texts, 1, 3, 5, 7 and 9 are hidden and
            // 0, 2, 4, 6 and 8 sit on the panel.
            for (size_t i = 0; i < texts.size(); ++i)
                label("L" + std::to_string(i), i % 2 ? &hidden : root, texts[i]);
        });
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
    // Five texts from the first pass plus "Toys". The numbers and the empty text were left out of
    // the table as well as out of the file.
    EXPECT_EQ(FileManager::addht.size(), 6u);
    EXPECT_EQ(FileManager::addht.at("Toys"), "");
}

TEST_F(Collection, WithTheSwitchOffNothingIsWrittenButTextsCountAsCollected) {
    build(false, {"PAUSE", "Menu"});
    FileManager::partText(root);
    EXPECT_FALSE(std::filesystem::exists(path));
    // The text is in the table although no file was made, so switching printing on later writes
    // just the new "Toys".
    EXPECT_EQ(FileManager::addht.count("PAUSE"), 1u);
    lm->printTextArrr = true;
    label("New", root, "Toys");
    FileManager::partText(root);
    EXPECT_EQ(read(), std::string(kBom) + "{\"1.0\",\"\",\"Toys\"},\n");
    // Without a language manager the switch counts as off.
    language::LanguageManager::_instance = nullptr;
    EXPECT_TRUE(FileManager::WriteFile(path, "{}"));
    EXPECT_EQ(read(), std::string(kBom) + "{\"1.0\",\"\",\"Toys\"},\n");
}

TEST_F(Collection, AddRootTextStartsTheFileAfreshButKeepsWhatWasCollected) {
    std::ofstream(path) << "old lines\n";
    build(true, {"PAUSE"});
    FileManager::partText(root);  // appended to the old file: no byte-order mark in the middle
    EXPECT_EQ(read(), "old lines\n{\"1.0\",\"\",\"PAUSE\"},\n");
    // This deletes the file but leaves the table alone, so PAUSE does not come back in the new
    // file. A null root is accepted.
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
    // The parent folder does not exist, so the file cannot be opened. PAUSE is already in the
    // table, which leaves Menu as the one text to write and gives one log line.
    FileManager::outputPath = dir + "/no such folder/languageconfig.txt";
    label("New", root, "Menu");
    FileManager::partText(root);
    EXPECT_EQ(logCount("FileManager: cannot write " + FileManager::outputPath +
                       ": No such file or directory"),
              1);
    EXPECT_EQ(read(), before);
    // The text that could not be written is written once the file can be.
    FileManager::outputPath = path;
    // Works because the failed write did not leave Menu in the table; had it stayed there, this
    // pass would skip it.
    FileManager::partText(root);
    EXPECT_EQ(read(), before + "{\"1.0\",\"\",\"Menu\"},\n");
}

}  // namespace
