// The language and the consent panel through the game binary, as a player in each region sees
// them: dumps of the shell with its panels open, screenshots, the consent panel on a first
// start, and the text collection of the whole interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "engine/render/png_image.h"
#include "game/language/language_scene.h"
#include "language/language_config.h"
#include "support/game_run.h"

namespace {

using game_run::GameRun;
using game_run::runGame;

// The labels of a dump line by line: text, and whether the object is shown (active in the
// hierarchy) and under the consent panel.
struct DumpLabel {
    std::string text, path, font;
    bool shown;
    bool consent;
};

std::vector<DumpLabel> labels(const std::string& dump) {
    std::vector<DumpLabel> out;
    std::vector<std::pair<std::string, bool>> stack;  // name, shown
    std::istringstream in(dump);
    static const std::regex kLine(
        R"re(^( *)(\S+) (active\(hidden by parent\)|active|inactive)(.*)$)re");
    static const std::regex kText(R"re( Text\("(.*?)"( font=\S+)?\)(?: |$))re");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, kLine)) continue;
        size_t depth = m[1].length() / 2;
        stack.resize(depth);
        bool shown = m[3] == "active";
        stack.push_back({m[2], shown});
        std::string rest = m[4];
        std::smatch t;
        if (!std::regex_search(rest, t, kText)) continue;
        std::string path;
        for (auto& s : stack)
            path += (path.empty() ? "" : "/") + s.first;
        std::string font = t[2].matched ? t[2].str().substr(6) : "";
        out.push_back({t[1], path, font, shown, stack.front().first == "GDPR"});
    }
    return out;
}

bool hasLatinLetter(const std::string& s) {
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}
// Any code point of the CJK blocks (U+3000 to U+9FFF, and full-width forms).
bool hasChinese(const std::string& s) {
    for (size_t i = 0; i + 2 < s.size(); ++i) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b >= 0xE3 && b <= 0xE9) return true;
        if (b == 0xEF && static_cast<unsigned char>(s[i + 1]) >= 0xBC) return true;
    }
    return false;
}

// The shell with every panel open in turn: the picker, the menu, each toy.
const char* kPanelsScript =
    "0 dump {dir}/start.txt\n"
    "0 screenshot {dir}/start.png\n"
    "2 click Canvas/BottomScroll/OpenButton\n"
    "30 dump {dir}/picker.txt\n"
    "30 screenshot {dir}/picker.png\n"
    "31 click Canvas/BottomScroll/Buttons/Wrap\n"
    "40 dump {dir}/wrap.txt\n"
    "41 click Canvas/BottomScroll/Buttons/Slime\n"
    "42 click Canvas/BottomScroll/CloseButton\n"
    "50 click Canvas/TopBar/MenuButton\n"
    "80 dump {dir}/menu.txt\n"
    "80 screenshot {dir}/menu.png\n"
    // The mixer, opened from the menu, its sleep timer stepped through 15, 30 and 60 minutes
    // and back to off.
    "81 click Canvas/Menu/Panel/SoundsButton\n"
    "82 dump {dir}/mixer_opened.txt\n"
    "90 click MixerCanvas/Panel/TimerButton\n"
    "91 click MixerCanvas/Panel/TimerButton\n"
    "92 click MixerCanvas/Panel/TimerButton\n"
    "93 click MixerCanvas/Panel/TimerButton\n"
    "120 dump {dir}/mixer.txt\n";

TEST(LanguageInGame, EveryShownTextFollowsTheRegionWithEveryPanelOpen) {
    std::map<std::string, std::string> menuPicture;
    for (const char* locale : {"CN", "EN"}) {
        SCOPED_TRACE(locale);
        const bool chinese = std::string(locale) == "CN";
        GameRun r = runGame(std::string("panels_") + locale, std::string("--locale ") + locale,
                            kPanelsScript);
        ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
        for (const char* dump :
             {"start.txt", "picker.txt", "wrap.txt", "menu.txt", "mixer_opened.txt", "mixer.txt"}) {
            SCOPED_TRACE(dump);
            int shownTexts = 0;
            for (const DumpLabel& l : labels(r.read(dump))) {
                if (!l.shown || l.consent || l.text.empty()) continue;
                ++shownTexts;
                if (chinese)
                    EXPECT_FALSE(hasLatinLetter(l.text)) << l.path << " \"" << l.text << "\"";
                else
                    EXPECT_FALSE(hasChinese(l.text)) << l.path << " \"" << l.text << "\"";
                // Translated labels are in the manager's CJK face; English ones keep their own.
                EXPECT_EQ(l.font, chinese ? "wqy-microhei" : "") << l.path;
            }
            EXPECT_GE(shownTexts, 9);  // the top bar, the picker's cards, the menu, the marble
        }
        menuPicture[locale] = r.file("menu.png");
        // The manager asked the host once; the region, not the answer, decided.
        auto asked = r.select("query", "method", "getLanguageType");
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0]["result"], chinese ? 1 : 2);
        // The age badge is the Chinese region's only.
        EXPECT_EQ(r.read("menu.txt").find("AgeBadge active") != std::string::npos, chinese);
        EXPECT_EQ(
            r.read("menu.txt").find("Text(\"   继续\" font=wqy-microhei)") != std::string::npos,
            chinese);
    }
    // The wordmark is a picture with words: its Chinese version differs where the letters are.
    engine::PixelImage cn, en;
    std::string error;
    ASSERT_TRUE(engine::readPng(menuPicture["CN"], cn, &error)) << error;
    ASSERT_TRUE(engine::readPng(menuPicture["EN"], en, &error)) << error;
    int differing = 0;
    for (int y = 560; y < 720; y += 4)  // rows from the top: the wordmark's band
        for (int x = 240; x < 840; x += 4)
            differing += std::abs(cn.at(x, y)[0] - en.at(x, y)[0]) > 60;
    EXPECT_GT(differing, 300);
}

TEST(LanguageInGame, TheConsentPanelShowsOnAFreshStartTakesTouchesAndNeverReturnsOnceAgreed) {
    const std::string script =
        "0 dump {dir}/first.txt\n"
        "5 touch 0 540 960\n"  // on the slime, through the panel
        "20 lift 0\n"
        "30 click GDPR/Panel/OKButton\n"
        "31 dump {dir}/after.txt\n"
        // After the Chinese region's loading cover, which takes touches for its few seconds.
        "240 touch 0 540 960\n"
        "260 lift 0\n";
    GameRun first = runGame("consent_first", "--locale CN", script, /*firstStart=*/true);
    ASSERT_EQ(first.status, 0) << first.read("stderr.txt");
    const std::string d = first.read("first.txt");
    EXPECT_NE(d.find("Text(\"Slime Toys GDPR\")"), std::string::npos);
    EXPECT_NE(d.find("Text(\"I hereby consent to Slime Toys's processing"), std::string::npos);
    EXPECT_EQ(first.read("after.txt").find("GDPR active"), std::string::npos);
    // The held finger over the panel squished nothing; after OK the same finger does.
    std::vector<int64_t> plays;
    for (const auto& ev : first.toyAudio("play"))
        plays.push_back(ev["frame"]);
    ASSERT_FALSE(plays.empty());
    EXPECT_GE(plays.front(), 40);
    auto prefs = first.select("pref", "key", "GDPR");
    ASSERT_EQ(prefs.size(), 1u);
    EXPECT_EQ(prefs[0]["frame"], 30);
    EXPECT_EQ(prefs[0]["value"], 1);

    // The second run keeps the same preferences: no panel at all.
    std::ofstream(first.file("second.txt")) << "0 dump " << first.file("second_dump.txt") << "\n";
    std::string cmd = std::string(SLIMETOYS_BINARY) + " --headless --prefs " +
                      first.file("prefs.txt") + " --script " + first.file("second.txt");
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(first.read("second_dump.txt").find("GDPR active"), std::string::npos);
}

TEST(LanguageInGame, TheConsentPanelTakesEveryTouchOverItWhateverToyIsBehind) {
    struct Case {
        const char* toy;
        const char* event;  // what a drag across the toy starts
    };
    for (Case c : {Case{"soap", "particles"}, Case{"wrap", "audio"}, Case{"slime", "audio"}}) {
        SCOPED_TRACE(c.toy);
        std::ostringstream script;
        // The same drag across the middle of the screen before and after OK.
        for (int start : {5, 45}) {
            for (int i = 0; i <= 20; ++i)
                script << start + i << " touch 0 " << 250 + 28 * i << " " << 900 + 4 * i << "\n";
            script << start + 21 << " lift 0\n";
        }
        script << "35 click GDPR/Panel/OKButton\n";
        GameRun r = runGame(std::string("consent_touch_") + c.toy,
                            std::string("--locale EN --toy ") + c.toy, script.str(),
                            /*firstStart=*/true);
        ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
        // Nothing sounds or sheds before OK; the same drag afterwards does.
        for (const char* kind : {"audio", "particles"})
            for (const auto& ev : r.select(kind))
                if (ev["action"] == "play" && ev.value("source", "").rfind("Mixer/", 0) != 0) {
                    EXPECT_GE(ev["frame"], 45) << ev.dump();
                }
        int starts = 0;
        for (const auto& ev : r.select(c.event))
            starts += ev["action"] == "play";
        EXPECT_GT(starts, 0);
    }
}

TEST(LanguageInGame, CollectedTextsOfTheWholeInterfaceAreAllInTheTable) {
    // Every root object of the scene, as a first run's dump lists them: a panel added later
    // under a root of its own is collected too.
    GameRun scene = runGame("collect_roots", "--locale EN", "0 dump {dir}/roots.txt\n", true);
    ASSERT_EQ(scene.status, 0) << scene.read("stderr.txt");
    std::string script = "0 collect-texts Canvas\n";  // twice: nothing new the second time
    std::istringstream roots(scene.read("roots.txt"));
    for (std::string line; std::getline(roots, line);)
        if (!line.empty() && line[0] != ' ' && line.find(" active") != std::string::npos)
            script += "1 collect-texts " + line.substr(0, line.find(' ')) + "\n";
    script += "2 collect-texts Nowhere/At/All\n";
    GameRun run = runGame("collect", "--locale EN --texts-out {dir}/texts.txt", script,
                          /*firstStart=*/true);
    ASSERT_EQ(run.status, 0) << run.read("stderr.txt");
    const std::string file = run.read("texts.txt");
    ASSERT_EQ(file.rfind("\xEF\xBB\xBF", 0), 0u);
    std::istringstream in(file.substr(3));
    static const std::regex kRow(R"re(^\{"1\.0","","([\s\S]*)"\},$)re");
    std::set<std::string> seen;
    std::vector<std::string> missing;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        // The consent text runs over several lines of the file; only whole rows are checked.
        if (!std::regex_match(line, m, kRow)) continue;
        EXPECT_TRUE(seen.insert(m[1]).second) << "twice: " << m[1];
        const std::string text = m[1];
        if (text.find("GDPR") != std::string::npos || text == "OK" || text == "8+" ||
            text.rfind("  ", 0) == 0 || text == game::kGameNameChinese || text == "加载中…")
            continue;  // the consent panel (English only), padded captions, the loading cover
        if (!language::LanguageConfig::find(language::LanguageConfig::languageArray,
                                            language::LanguageConfig::rowCount, 2, text))
            missing.push_back(text);
    }
    EXPECT_TRUE(missing.empty()) << "no row for: " << testing::PrintToString(missing);
    for (const char* t : {"Menu", "Next toy", "View", "Slime", "Bubbles", "Bubble wrap", "Soap",
                          "Marble", "Slime Toys GDPR", "OK", "  Toys", "   Resume"})
        EXPECT_EQ(seen.count(t), 1u) << t;
    const auto lastLine = std::count(script.begin(), script.end(), '\n');
    EXPECT_EQ(run.logFramesStartingWith("runner: line " + std::to_string(lastLine) +
                                        ": no object at Nowhere/At/All"),
              (std::vector<int64_t>{2}));
}

// The line of the object at `path` (names joined by '/') in a dump, or empty.
std::string dumpLine(const std::string& dump, const std::string& path) {
    std::vector<std::string> stack;
    std::istringstream in(dump);
    static const std::regex kLine(R"re(^( *)(\S+) .*$)re");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, kLine)) continue;
        stack.resize(m[1].length() / 2);
        stack.push_back(m[2]);
        std::string p;
        for (auto& n : stack)
            p += (p.empty() ? "" : "/") + n;
        if (p == path) return line;
    }
    return {};
}

// The screen rectangle x, y, w, h of a dump line.
std::vector<int> rectOf(const std::string& line) {
    static const std::regex kRect(R"re(rect=\((-?\d+),(-?\d+),(\d+),(\d+)\))re");
    std::smatch m;
    if (!std::regex_search(line, m, kRect)) return {};
    return {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
}

TEST(LanguageInGame, TheAdTestPanelSpeaksTheRegionsLanguageWithItsTitleClearOfTheBadge) {
    const std::string script =
        "10 click Canvas/Menu/Keys/showNativeImg\n"
        "20 host onRetrurnBtnStr clickBnText,Go;logo,;img,;icon,\n"
        "60 dump {dir}/panel.txt\n";
    for (const char* locale : {"CN", "EN"}) {
        SCOPED_TRACE(locale);
        const bool chinese = std::string(locale) == "CN";
        GameRun r = runGame(std::string("adtest_words_") + locale,
                            std::string("--scene adtest --locale ") + locale, script);
        ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
        const std::string d = r.read("panel.txt");
        const std::string title = dumpLine(d, "Canvas/Title");
        const std::string tag = dumpLine(d, "Canvas/NativeImg/NativeAd/Ad/AdTag/Caption");
        EXPECT_NE(title.find(chinese ? "Text(\"广告测试面板\" font=wqy-microhei)"
                                     : "Text(\"Ad test panel\")"),
                  std::string::npos)
            << title;
        // The card's tag says what the menu's says in the region.
        EXPECT_NE(tag.find(chinese ? "Text(\"广告\" font=wqy-microhei)" : "Text(\"Ad\")"),
                  std::string::npos)
            << tag;
        // The ad layer's badge (the Chinese region's) leaves the title its room.
        const std::string badge = dumpLine(d, "ADManager/Canvas_AD/Image");
        EXPECT_EQ(badge.find("Image active") != std::string::npos, chinese) << badge;
        const std::vector<int> t = rectOf(title), b = rectOf(badge);
        ASSERT_EQ(t.size(), 4u) << title;
        ASSERT_EQ(b.size(), 4u) << badge;
        const bool overlap =
            t[0] < b[0] + b[2] && b[0] < t[0] + t[2] && t[1] < b[1] + b[3] && b[1] < t[1] + t[3];
        EXPECT_FALSE(overlap) << title << "\n" << badge;
    }
}

// What only the Chinese region sees keeps to it whenever it is shown: the age badge and the
// loading cover carry Chinese_show, and are hidden in the English region.
TEST(LanguageInGame, TheAgeBadgeAndTheLoadingCoverKeepToTheChineseRegion) {
    for (const char* locale : {"CN", "EN"}) {
        SCOPED_TRACE(locale);
        const bool chinese = std::string(locale) == "CN";
        GameRun r = runGame(std::string("chinese_only_") + locale,
                            std::string("--locale ") + locale, "1 dump {dir}/start.txt\n");
        ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
        const std::string d = r.read("start.txt");
        for (const char* path : {"Canvas/TopBar/AgeBadge", "LoadingCover"}) {
            const std::string line = dumpLine(d, path);
            EXPECT_NE(line.find("Chinese_show"), std::string::npos) << line;
            EXPECT_EQ(line.find(" active ") != std::string::npos, chinese) << line;
        }
    }
}

// A --texts-out that names a folder (here the run's own) is refused at once on standard error
// and at each collection in the log; the folder and what it holds stay.
TEST(LanguageInGame, TextsOutAtAFolderIsRefusedAndTheFolderKept) {
    GameRun r = runGame("texts_out_folder", "--locale EN --texts-out {dir}",
                        "0 collect-texts Canvas\n", /*firstStart=*/true);
    ASSERT_EQ(r.status, 0) << r.read("stderr.txt");
    EXPECT_NE(r.read("stderr.txt")
                  .find("--texts-out " + r.dir + " is refused: a folder, not a text file"),
              std::string::npos)
        << r.read("stderr.txt");
    EXPECT_EQ(r.logFramesStartingWith("FileManager: cannot write " + r.dir + ": a folder"),
              (std::vector<int64_t>{0}));
    EXPECT_TRUE(std::filesystem::is_directory(r.dir));
    EXPECT_TRUE(std::filesystem::exists(r.file("script.txt")));
}

}  // namespace
