/*
 * Builds a scene with an ad manager, a language manager and a few widgets, runs the start-up
 * frame, then translates a subtree and compares what the widgets hold. Region and authoring
 * language decide whether anything changes: texts are looked up in the table, image sprites by
 * name, button state sprites by name and size. Sprites are compared by pointer, since a swapped
 * one can bear the old name. Sprites and host must be in place before the managers start, because
 * the picture set is loaded then. The last two tests check the table lookup without an engine.
 */
#include <gtest/gtest.h>

#include "language/language_config.h"
#include "language_fixture.h"

namespace {

using ads::gnhw;
using langtest::LanguageFixture;
using langtest::sprite;
using language::LanguageConfig;
using language::LanguageManager;

using ManagerTest = LanguageFixture;

// A fresh engine and managers for one case of a table.
struct Fresh : LanguageFixture {
    // The test framework does not drive an object made by hand, so the constructor and destructor
    // call the set-up and tear-down. Each case thereby drops the manager of the case before;
    // otherwise its own language manager would count as a duplicate.
    Fresh() { SetUp(); }
    ~Fresh() override { TearDown(); }
    void TestBody() override {}
};

TEST_F(ManagerTest, SubtreeTranslationByRegionAndAuthoringLanguage) {
    struct Case {
        const char* what;
        gnhw region;
        bool isChinese;
        std::vector<std::pair<std::string, std::string>> labels;  // authored -> shown
        // The region's language, then the authoring language, 1 for Chinese and 2 for English:
        // "1+2" is an English scene shown in the Chinese region. With equal numbers nothing is
        // translated.
        const char* logLine;
        bool fontGiven;
    };
    const Case cases[] = {
        {"Chinese region, English scenes: table texts become Chinese, others keep theirs",
         gnhw::CN,
         false,
         {{"Player", "玩家"},
          {"Not in the table", "Not in the table"},
          {"", ""},
          {"player", "player"}},
         "1+2",
         true},
        {"APP counts as the Chinese region", gnhw::APP, false, {{"Menu", "菜单"}}, "1+2", true},
        {"English region, English scenes: nothing changes, fonts included",
         gnhw::EN,
         false,
         {{"Player", "Player"}, {"Menu", "Menu"}},
         "2+2",
         false},
        {"English region, Chinese scenes: table texts become English",
         gnhw::EN,
         true,
         {{"玩家", "Player"}, {"菜单", "Menu"}, {"Player", "Player"}, {"无此行", "无此行"}},
         "2+1",
         true},
        {"Chinese region, Chinese scenes: nothing changes",
         gnhw::CN,
         true,
         {{"玩家", "玩家"}},
         "1+1",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh f;
        std::vector<engine::Text*> texts;
        engine::SceneObject* root = nullptr;
        f.make(c.region, c.isChinese, [&](engine::Engine& en) {
            root = &en.CreateObject("Panel");
            for (size_t i = 0; i < c.labels.size(); ++i)
                texts.push_back(&f.label("Label" + std::to_string(i), root, c.labels[i].first));
        });
        f.lm->changeTextPart(root);
        EXPECT_EQ(f.e.log().history().back(), c.logLine);
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i]->text, c.labels[i].second) << c.labels[i].first;
            // Once the languages differ, a label gets the manager's font even when its text has no
            // row, as "Not in the table" and the empty label show.
            EXPECT_EQ(texts[i]->font, c.fontGiven ? f.managerFont : f.authoredFont);
        }
    }
}

TEST_F(ManagerTest, InactiveObjectsAndDeepLabelsAreTranslatedToo) {
    engine::SceneObject* root = nullptr;
    engine::Text *hidden = nullptr, *underHidden = nullptr, *self = nullptr;
    make(gnhw::CN, false, [&](engine::Engine& en) {
        root = &en.CreateObject("Panel");
        self = root->AddComponent<engine::Text>();
        self->text = "Resume";
        hidden = &label("Hidden", root, "Menu");
        hidden->object().SetActive(false);
        engine::SceneObject& closed = en.CreateObject("Closed", root);
        closed.SetActive(false);
        // Deep and Row are themselves active and are hidden by Closed above them, which checks
        // that the walk goes on below an inactive object.
        underHidden = &label("Deep", &en.CreateObject("Row", &closed), "Soap");
    });
    lm->changeTextPart(root);
    EXPECT_EQ(self->text, "继续");
    EXPECT_EQ(hidden->text, "菜单");
    EXPECT_EQ(underHidden->text, "切肥皂");
    // Translating again looks the Chinese texts up in the English column: they stay.
    lm->changeTextPart(root);
    EXPECT_EQ(hidden->text, "菜单");
}

TEST_F(ManagerTest, ImagesSwapForTheFirstSameNamedSpriteOfThePictureSet) {
    // The folders in load order; "badge" is in the first and the third.
    engine::SpriteRef first = sprite("badge"), later = sprite("badge"), title = sprite("title");
    // The registration order differs from the load order: "chinese/UI 2.0" is added before
    // "chinese/Textures", so a match on the first "badge" cannot come from the order of these
    // calls.
    e.resources().addSprites("chinese/UI 2.0", {later, title});
    e.resources().addSprites("chinese/Textures", {first});
    e.resources().addSprites("chinese/UI 2.0/2.0", {sprite("title")});
    e.resources().addSprites("english/UI", {sprite("logo")});  // not a folder of the set
    engine::Image *badge = nullptr, *titleImage = nullptr, *unknown = nullptr, *empty = nullptr,
                  *logo = nullptr;
    engine::SceneObject* root = nullptr;
    make(gnhw::CN, false, [&](engine::Engine& en) {
        root = &en.CreateObject("Panel");
        // Each widget gets a sprite object of its own, so even one that shares its name with a
        // sprite of the set differs from it by pointer and a swap shows.
        auto image = [&](const char* name, engine::SpriteRef s) {
            auto* im = en.CreateObject(name, root).AddComponent<engine::Image>();
            im->sprite = std::move(s);
            return im;
        };
        badge = image("Badge", sprite("badge"));
        titleImage = image("Title", sprite("title"));
        unknown = image("Unknown", sprite("nothing like it"));
        empty = image("Empty", nullptr);
        logo = image("Logo", sprite("logo"));
    });
    // One from Textures, two from UI 2.0 and one from UI 2.0/2.0. The array keeps sprites of equal
    // name, while the table ht holds the first of each.
    ASSERT_EQ(lm->spriteArr.size(), 4u);
    EXPECT_EQ(lm->spriteArr[0], first);  // "chinese/Textures" loads first
    EXPECT_EQ(lm->ht.at("badge"), first);
    engine::SpriteRef unknownBefore = unknown->sprite, logoBefore = logo->sprite;
    lm->changeTextPart(root);
    EXPECT_EQ(badge->sprite, first);
    EXPECT_EQ(titleImage->sprite, title);  // "chinese/UI 2.0" before "chinese/UI 2.0/2.0"
    EXPECT_EQ(unknown->sprite, unknownBefore);
    EXPECT_EQ(empty->sprite, nullptr);
    EXPECT_EQ(logo->sprite, logoBefore);
}

TEST_F(ManagerTest, ButtonsSwapStateSpritesBySizedNameOnlyWhenTheyAreSpriteSwapOnes) {
    // The key of a button sprite is name, width and height joined by underscores. A sprite with no
    // rectangle takes its texture's size, so "hover" with 0 by 0 on a 64 by 32 texture becomes
    // "hover_64_32".
    engine::SpriteRef sizedPressed = sprite("btn_256_128"), sizedHover = sprite("hover_64_32");
    // The plain "btn" serves the image; a button that matched by bare name would pick it up
    // instead of "btn_256_128".
    e.resources().addSprites("chinese/UI 2.0", {sizedPressed, sizedHover, sprite("btn")});
    struct Buttons {
        engine::Button *swap = nullptr, *tint = nullptr, *withImage = nullptr;
        engine::Image* image = nullptr;
    } b;
    engine::SceneObject* root = nullptr;
    auto states = [](engine::Button& button) {
        button.pressedSprite = sprite("btn", 256, 128, 512, 512);  // a rectangle of its texture
        button.highlightedSprite = sprite("hover");                // whole texture, 64 x 32
        button.disabledSprite = sprite("off", 256, 128);           // no sized counterpart
        button.selectedSprite = sprite("btn", 256, 128);           // never touched
    };
    make(gnhw::CN, false, [&](engine::Engine& en) {
        root = &en.CreateObject("Panel");
        b.swap = en.CreateObject("Swap", root).AddComponent<engine::Button>();
        b.swap->transition = engine::Button::Transition::SpriteSwap;
        states(*b.swap);
        b.tint = en.CreateObject("Tint", root).AddComponent<engine::Button>();
        states(*b.tint);
        engine::SceneObject& shared = en.CreateObject("Shared", root);
        b.image = shared.AddComponent<engine::Image>();
        b.image->sprite = sprite("btn");
        b.withImage = shared.AddComponent<engine::Button>();
        b.withImage->transition = engine::Button::Transition::SpriteSwap;
        states(*b.withImage);
    });
    auto before = [](engine::Button& x) { return x.spriteState(); };
    engine::Button::SpriteState tint0 = before(*b.tint), shared0 = before(*b.withImage),
                                swap0 = before(*b.swap);
    lm->changeTextPart(root);
    EXPECT_EQ(b.swap->pressedSprite, sizedPressed);
    EXPECT_EQ(b.swap->highlightedSprite, sizedHover);
    EXPECT_EQ(b.swap->disabledSprite, swap0.disabledSprite);
    EXPECT_EQ(b.swap->selectedSprite, swap0.selectedSprite);
    // Colour tint: untouched.
    EXPECT_EQ(b.tint->pressedSprite, tint0.pressedSprite);
    EXPECT_EQ(b.tint->highlightedSprite, tint0.highlightedSprite);
    // Sharing its object with an image: the image swap only.
    EXPECT_EQ(b.image->sprite->name, "btn");
    // The name was "btn" before the swap too, so the pointer is what proves that the sprite came
    // from the set.
    EXPECT_EQ(b.image->sprite, lm->ht.at("btn"));
    EXPECT_EQ(b.withImage->pressedSprite, shared0.pressedSprite);
    EXPECT_EQ(b.withImage->highlightedSprite, shared0.highlightedSprite);
}

TEST_F(ManagerTest, TheQueryFollowsTheRegionFlagAtEveryCallWhateverTheHostAnswered) {
    for (int answer : {1, 2, 0, 7, -1}) {
        SCOPED_TRACE(answer);
        Fresh f;
        f.host.settings().languageType = answer;
        f.make(gnhw::EN);
        EXPECT_EQ(f.lm->languagType, answer);  // the host's answer until the first query
        // The return value and the field use different numbers for the overseas case: the call
        // gives 2 and the field becomes 0. For the Chinese region both are 1.
        EXPECT_EQ(LanguageManager::getLanguageType(), 2);
        EXPECT_EQ(f.lm->languagType, 0);
        f.ad->isGuoNei = true;  // no memory: the next query reads the flag again
        EXPECT_EQ(LanguageManager::getLanguageType(), 1);
        EXPECT_EQ(f.lm->languagType, 1);
    }
    ads::ADManager::_instance = nullptr;
    EXPECT_EQ(LanguageManager::getLanguageType(), 2);  // no ad manager: overseas
}

TEST_F(ManagerTest, AHostWithoutTheLanguageQueryLeavesThePictureSetEmptyButTextsTranslate) {
    langtest::SilentHost silent;
    e.setHost(&silent);
    e.resources().addSprites("chinese/UI 2.0", {sprite("title")});
    engine::Text* t = nullptr;
    engine::Image* im = nullptr;
    engine::SceneObject* root = nullptr;
    make(gnhw::CN, false, [&](engine::Engine& en) {
        root = &en.CreateObject("Panel");
        t = &label("Label", root, "Player");
        im = en.CreateObject("Title", root).AddComponent<engine::Image>();
        im->sprite = sprite("title");
    });
    EXPECT_EQ(logCount("host query getLanguageType failed: no answer"), 1);
    EXPECT_EQ(logCount("LanguageManager: no picture set without the host's language"), 1);
    EXPECT_TRUE(lm->spriteArr.empty());
    EXPECT_TRUE(lm->ht.empty());
    engine::SpriteRef before = im->sprite;
    // Texts need the region and the table, not the host's answer, so the label changes while the
    // image finds nothing in the empty set and keeps its sprite.
    lm->changeTextPart(root);
    EXPECT_EQ(t->text, "玩家");
    EXPECT_EQ(im->sprite, before);
}

TEST_F(ManagerTest, ADuplicateDestroysItsOwnObjectAfterRunningEveryStep) {
    e.resources().addSprites("chinese/UI 2.0", {sprite("title")});
    make(gnhw::CN);
    LanguageManager* second = nullptr;
    e.LoadScene([&](engine::Engine& en) {
        second = en.CreateObject("LanguageManager2").AddComponent<LanguageManager>();
        // The first manager set changeType to 2 for English scenes. The opposite value here lets
        // the static show whether the duplicate ran its steps before it was destroyed.
        second->isChinese = true;
    });
    e.tick(0.0f);
    // Its steps ran: the authoring language is now Chinese and its picture set is loaded.
    EXPECT_EQ(LanguageManager::changeType, 1);
    EXPECT_EQ(LanguageManager::_instance, lm);
    EXPECT_EQ(e.Find("LanguageManager2"), nullptr);  // destroyed once the load returned
    EXPECT_NE(e.Find("LanguageManager"), nullptr);   // the first survives the scene load
    EXPECT_EQ(logCount("==LanguageManager Awake=="), 2);
}

TEST_F(ManagerTest, ChangeTextTranslatesTheActiveCanvasAndLogsWhenThereIsNone) {
    make(gnhw::CN);
    // No canvas exists yet, so the call logs and returns. It looks for an active object by the
    // name Canvas, unlike changeTextPart, which takes its root from the caller.
    lm->changeText();
    EXPECT_EQ(logCount("LanguageManager: no active object named Canvas to translate"), 1);
    engine::Text* t = nullptr;
    // lm stays valid across this load because the language manager survives a change of scene.
    e.LoadScene([&](engine::Engine& en) { t = &label("Key", &en.CreateObject("Canvas"), "Menu"); });
    lm->changeText();
    EXPECT_EQ(t->text, "菜单");
}

TEST(LanguageTable, LookupsScanTheAuthoredColumnAndTheFirstEqualRowWins) {
    // Counting from 0, "Pause" is in column 2 of rows 1 and 4 and in column 1 of row 3, so a
    // lookup shows both which column was scanned and which row came first.
    const LanguageConfig::Row rows[] = {
        {"1.0", "暂停", "Paused"}, {"1.0", "菜单", "Pause"}, {"1.0", "暂停", "PAUSE"},
        {"1.0", "Pause", "Halt"},  {"1.0", "重复", "Pause"},
    };
    struct Case {
        int column;
        const char* text;
        const char* expectedRow;  // the row's English, or nullptr for none
    };
    const Case cases[] = {
        {1, "暂停", "Paused"},  // repeated in column 1: the first row
        {2, "Pause", "Pause"},  // repeated in column 2: the first row ("菜单")
        {1, "Pause", "Halt"},   // in column 2 of other rows, found only by column 1 here
        {2, "Halt", "Halt"},
        {2, "暂停", nullptr},  // a column-1 text is not found by an English lookup
        {1, "1.0", nullptr},   // column 0 is never searched
        {2, "1.0", nullptr},
        {1, "", nullptr},
        {2, "pause", nullptr},  // exact, case-sensitive
        {2, "Pause ", nullptr},
        {0, "1.0", nullptr},
    };
    // Rows 1 and 4 have the same English, so comparing text cannot tell them apart; the address
    // check after the loop does.
    for (const Case& c : cases) {
        const LanguageConfig::Row* r =
            LanguageConfig::find(rows, std::size(rows), c.column, c.text);
        EXPECT_EQ(r ? std::string((*r)[2]) : std::string("(none)"),
                  c.expectedRow ? c.expectedRow : "(none)")
            << c.column << " " << c.text;
    }
    // Which row: the second "Pause" row is never the answer.
    EXPECT_EQ(LanguageConfig::find(rows, std::size(rows), 2, "Pause"), &rows[1]);
}

TEST(LanguageTable, EveryRowIsVersionedAndFullAndRepeatedTextsResolveToTheirFirstRow) {
    // An empty table would let the loop below pass without checking anything.
    ASSERT_GT(LanguageConfig::rowCount, 0u);
    for (size_t i = 0; i < LanguageConfig::rowCount; ++i) {
        const auto& row = LanguageConfig::languageArray[i];
        EXPECT_EQ(row[0], "1.0") << i;
        EXPECT_FALSE(row[1].empty()) << i;
        EXPECT_FALSE(row[2].empty()) << i;
        for (int col : {1, 2}) {
            const auto* found = LanguageConfig::find(LanguageConfig::languageArray,
                                                     LanguageConfig::rowCount, col, row[col]);
            ASSERT_NE(found, nullptr);
            // Both pointers are into the same array, so this says that a lookup lands on the row
            // itself or on an earlier one holding the same text, not on a later one.
            EXPECT_LE(found, &row);
        }
    }
    // The table's own repeat: "暂停" of a Chinese scene reads "Paused", the earlier row.
    const auto* pause =
        LanguageConfig::find(LanguageConfig::languageArray, LanguageConfig::rowCount, 1, "暂停");
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ((*pause)[2], "Paused");
    // An empty label finds no row and so keeps its empty text. This depends on no row having an
    // empty column, which the loop above checks.
    EXPECT_EQ(LanguageConfig::find(LanguageConfig::languageArray, LanguageConfig::rowCount, 2, ""),
              nullptr);
    // Each row holds "1.0" in column 0, so a lookup that strayed into the version column would
    // return the first row here.
    EXPECT_EQ(
        LanguageConfig::find(LanguageConfig::languageArray, LanguageConfig::rowCount, 2, "1.0"),
        nullptr);
}

}  // namespace
