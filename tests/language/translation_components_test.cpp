/*
 * Builds small scenes in code, runs the language components in them and checks the labels, fonts,
 * pictures and visibility that result. In the language tests, the fixture's make takes the region
 * and the isChinese flag and calls back to fill the scene; pointers captured in that callback are
 * read once make has returned. The consent panel's scene runs on a bare engine with its own prefs,
 * because the stored agreement is the input there. Table-driven tests build a new fixture or
 * engine for each case, so no case sees the scene of the one before.
 */
#include <gtest/gtest.h>

#include "engine/prefs/prefs.h"
#include "language/chinese_show.h"
#include "language/gdpr.h"
#include "language/item_transalte.h"
#include "language/translate_object.h"
#include "language_fixture.h"

namespace {

using ads::gnhw;
using langtest::LanguageFixture;
using langtest::sprite;
using language::showType;

// Lets a test create the fixture as a local, several times if needed. GoogleTest calls SetUp and
// TearDown only on the test object it runs itself, so the constructor and destructor call them
// here. TestBody is pure virtual in testing::Test, and without the empty override this type could
// not be instantiated.
struct Fresh : LanguageFixture {
    Fresh() { SetUp(); }
    ~Fresh() override { TearDown(); }
    void TestBody() override {}
};

// The replaced column is true exactly when (region == CN) differs from isChinese: CN with false
// and EN with true replace, the other two pairs leave the authored content.
TEST(ItemTransalte, ReplacesOnlyWhenTheShownLanguageDiffersFromTheAuthoredOne) {
    struct Case {
        gnhw region;
        bool isChinese;
        bool replaced;
    };
    const Case cases[] = {
        {gnhw::CN, false, true},   // English scenes shown in Chinese
        {gnhw::EN, false, false},  // English scenes shown in English
        {gnhw::EN, true, true},    // Chinese scenes shown in English
        {gnhw::CN, true, false},   // Chinese scenes shown in Chinese
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "region " << static_cast<int>(c.region) << " isChinese " << c.isChinese);
        Fresh f;
        engine::SpriteRef alternative = sprite("alternative");
        engine::SpriteRef authored = sprite("authored");
        // Filled in by the callback and read after make. The components live in f's scene, so
        // these pointers are good only within this pass of the loop.
        engine::Text* t = nullptr;
        engine::Image* im = nullptr;
        engine::RawImage* raw = nullptr;
        f.make(c.region, c.isChinese, [&](engine::Engine& en) {
            engine::SceneObject& o = en.CreateObject("Item");
            t = o.AddComponent<engine::Text>();
            t->text = "Authored";
            t->font = f.authoredFont;
            im = o.AddComponent<engine::Image>();
            im->sprite = authored;
            raw = o.AddComponent<engine::RawImage>();
            // A RawImage holds a texture, not a sprite, so the replacement is expected to be the
            // texture of trancsprite.
            raw->texture = authored->texture;
            auto* it = o.AddComponent<language::ItemTransalte>();
            it->transstr = "替换";
            it->trancsprite = alternative;
        });
        EXPECT_EQ(t->text, c.replaced ? "替换" : "Authored");
        // The font follows the text: a replaced label also moves to the manager's font, an
        // untouched one keeps its own.
        EXPECT_EQ(t->font, c.replaced ? f.managerFont : f.authoredFont);
        EXPECT_EQ(im->sprite, c.replaced ? alternative : authored);
        EXPECT_EQ(raw->texture, c.replaced ? alternative->texture : authored->texture);
    }
}

TEST(ItemTransalte, EdgesOfTheReplacement) {
    Fresh f;
    engine::Text *sameFont = nullptr, *empty = nullptr, *noManagerFont = nullptr;
    engine::Image* keeps = nullptr;
    engine::SpriteRef authored = sprite("authored");
    f.make(gnhw::CN, false, [&](engine::Engine& en) {
        // A label already in the manager's font: only the text changes.
        engine::SceneObject& a = en.CreateObject("SameFont");
        sameFont = a.AddComponent<engine::Text>();
        sameFont->text = "Menu";
        sameFont->font = f.managerFont;
        a.AddComponent<language::ItemTransalte>()->transstr = "菜单";
        // An empty transstr shows as an empty text; no trancsprite keeps the picture.
        engine::SceneObject& b = en.CreateObject("Empty");
        empty = b.AddComponent<engine::Text>();
        empty->text = "Soap";
        keeps = b.AddComponent<engine::Image>();
        keeps->sprite = authored;
        b.AddComponent<language::ItemTransalte>();
        // An object with no widget at all is left alone.
        en.CreateObject("Nothing").AddComponent<language::ItemTransalte>()->transstr = "x";
    });
    EXPECT_EQ(sameFont->text, "菜单");
    EXPECT_EQ(sameFont->font, f.managerFont);
    EXPECT_EQ(empty->text, "");
    EXPECT_EQ(keeps->sprite, authored);

    // The manager without a font: the label keeps its own.
    Fresh g;
    // Cleared before make, so the scene comes up with no manager font. The checks on f's widgets
    // are finished before this second fixture is set up.
    g.managerFont = nullptr;
    g.make(gnhw::CN, false, [&](engine::Engine& en) {
        engine::SceneObject& o = en.CreateObject("NoFont");
        noManagerFont = o.AddComponent<engine::Text>();
        noManagerFont->font = g.authoredFont;
        o.AddComponent<language::ItemTransalte>()->transstr = "继续";
    });
    EXPECT_EQ(noManagerFont->text, "继续");
    EXPECT_EQ(noManagerFont->font, g.authoredFont);
}

// An object is visible when (region == CN) equals (show == chinese_show). Each case then flips the
// flag and expects the opposite, so both outcomes are reached from all four starting points.
TEST(ChineseShow, ShowsAnObjectOnlyInItsLanguageAlsoWhenOtherCodeActivatesIt) {
    struct Case {
        gnhw region;
        showType show;
        bool visible;
    };
    const Case cases[] = {{gnhw::CN, showType::chinese_show, true},
                          {gnhw::EN, showType::chinese_show, false},
                          {gnhw::CN, showType::english_show, false},
                          {gnhw::EN, showType::english_show, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.region) << " " << static_cast<int>(c.show));
        Fresh f;
        engine::SceneObject* o = nullptr;
        language::Chinese_show* cs = nullptr;
        f.make(c.region, false, [&](engine::Engine& en) {
            o = &en.CreateObject("Regional");
            cs = o->AddComponent<language::Chinese_show>();
            cs->chinaShow = c.show;
            en.CreateObject("Child", o);
        });
        f.e.tick(0.016f);
        EXPECT_EQ(o->activeSelf(), c.visible);
        // Some other code shows it: an object of the wrong language hides itself at once.
        o->SetActive(true);
        // Checked with no tick in between: the hiding has to happen inside the SetActive call, not
        // in the next frame.
        EXPECT_EQ(o->activeSelf(), c.visible);
        f.e.tick(0.016f);
        EXPECT_EQ(o->activeSelf(), c.visible);
        // The region flag is read afresh at every showing.
        f.ad->isGuoNei = !f.ad->isGuoNei;
        // Switching off first makes the next call a real showing even where the object was already
        // active. For CN with chinese_show, the object was visible and must now hide itself.
        o->SetActive(false);
        o->SetActive(true);
        EXPECT_EQ(o->activeSelf(), !c.visible);
    }
}

TEST(TranslateObject, TranslatesItsSubtreeOnceBeforeItsFirstFrame) {
    Fresh f;
    engine::SceneObject* panel = nullptr;
    engine::Text* t = nullptr;
    f.make(gnhw::CN, false, [&](engine::Engine& en) {
        panel = &en.CreateObject("Panel");
        panel->AddComponent<language::TranslateObject>();
        t = &f.label("Key", panel, "Menu");
    });
    // Read before any tick, so the translation must be complete when make returns.
    EXPECT_EQ(t->text, "菜单");
    // "1+2" is logged once per walk of the subtree, so counting it counts the walks.
    EXPECT_EQ(f.logCount("1+2"), 1);
    t->text = "Menu";  // set again by some code: a later showing does not translate again
    panel->SetActive(false);
    panel->SetActive(true);
    f.e.tick(0.016f);
    EXPECT_EQ(t->text, "Menu");
    EXPECT_EQ(f.logCount("1+2"), 1);
}

TEST(TranslateObjectEnable, APanelOpenedThreeTimesIsWalkedThreeTimesAndStaysTranslated) {
    Fresh f;
    engine::SceneObject *panel = nullptr, *bare = nullptr;
    engine::Text *title = nullptr, *child = nullptr;
    f.make(gnhw::CN, false, [&](engine::Engine& en) {
        panel = &en.CreateObject("Panel");
        // Inactive before the component is added, so building the scene causes no walk and the
        // first opening below is number 1.
        panel->SetActive(false);
        title = panel->AddComponent<engine::Text>();
        title->text = "Resume";
        panel->AddComponent<language::TranslateObject_enable>();
        child = &f.label("Key", panel, "Soap");
        // Without a label of its own the component logs nothing and translates nothing.
        bare = &en.CreateObject("Bare");
        bare->SetActive(false);
        bare->AddComponent<language::TranslateObject_enable>();
        f.label("Key", bare, "Soap");
    });
    // The loop counter is also the expected number of walks. From the second opening on, the walk
    // meets text that is already translated and must leave it as it is.
    for (int opening = 1; opening <= 3; ++opening) {
        panel->SetActive(true);
        EXPECT_EQ(f.logCount("1+2"), opening);
        EXPECT_EQ(title->text, "继续");
        EXPECT_EQ(child->text, "切肥皂");
        panel->SetActive(false);
    }
    // The label's text is logged before each walk: authored, then translated.
    EXPECT_EQ(f.logCount("Resume"), 1);
    EXPECT_EQ(f.logCount("继续"), 2);
    bare->SetActive(true);
    // Still the three from the panel: showing the bare object added no walk.
    EXPECT_EQ(f.logCount("1+2"), 3);
    EXPECT_EQ(bare->Find("Key")->GetComponent<engine::Text>()->text, "Soap");
}

// ---- the consent panel

struct ConsentCase {
    // One start of the game: what is stored, which labels are linked, and whether the panel should
    // remove itself. Only a stored 1 counts as agreement.
    const char* what;
    bool titleLabel, consentLabel;
    int stored;  // -1: no stored value
    bool agreedBefore;
};

TEST(GDPR, TextsLabelsAndStoredAgreement) {
    const ConsentCase cases[] = {
        {"first start", true, true, -1, false},
        {"a stored 2 is not agreement", true, true, 2, false},
        {"a stored 0 is not agreement", true, true, 0, false},
        {"agreed before", true, true, 1, true},
        {"no title label", false, true, -1, false},
        {"no consent label", true, false, -1, false},
    };
    for (const ConsentCase& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Engine e;
        // New prefs for each case, since ClosePanel stores a 1 that would make the next case start
        // as already agreed.
        e.setPrefs(std::make_unique<engine::Prefs>());
        // Written before the scene loads, so the panel finds it at start-up; -1 leaves the key
        // absent, which differs from a stored 0.
        if (c.stored >= 0) e.prefs().SetInt("GDPR", c.stored);
        engine::Text *title = nullptr, *consent = nullptr;
        language::GDPR* panel = nullptr;
        e.LoadScene([&](engine::Engine& en) {
            engine::SceneObject& o = en.CreateObject("GDPR");
            panel = o.AddComponent<language::GDPR>();
            panel->gameName = "Example";
            title = en.CreateObject("Title", &o).AddComponent<engine::Text>();
            consent = en.CreateObject("Consent", &o).AddComponent<engine::Text>();
            // Both labels exist in every case and only the link is left out, so an unlinked label
            // that stays empty shows that the panel writes through its fields alone.
            if (c.titleLabel) panel->titleText = title;
            if (c.consentLabel) panel->consentText = consent;
        });
        e.tick(0.016f);
        EXPECT_EQ(e.FindPath("GDPR") != nullptr, !c.agreedBefore);
        // The panel and its child labels are gone in this case, so their pointers must not be used
        // below.
        if (c.agreedBefore) continue;
        EXPECT_EQ(title->text, c.titleLabel ? "Example GDPR" : "");
        if (c.consentLabel) {
            // rfind with position 0 can match only at the very start, so a result of 0 means the
            // text begins with this sentence.
            EXPECT_EQ(consent->text.rfind("I hereby consent to Example's processing of my personal "
                                          "data",
                                          0),
                      0u);
        } else {
            EXPECT_EQ(consent->text, "");
        }
        // OK: stored, gone at the end of the frame, and gone at the next start too.
        panel->ClosePanel();
        // Read before the tick: the agreement is stored by ClosePanel itself, while the object
        // goes only when the frame runs.
        EXPECT_EQ(e.prefs().GetInt("GDPR"), 1);
        e.tick(0.016f);
        EXPECT_EQ(e.FindPath("GDPR"), nullptr);
    }
}

TEST(GDPR, TheConsentTextExactlyAndWithAnEmptyName) {
    EXPECT_EQ(language::GDPR::title("Example"), "Example GDPR");
    EXPECT_EQ(language::GDPR::consent("Example"),
              "I hereby consent to Example's processing of my personal data to personalize and "
              "improve the game and serving targeted advertisements in the game through "
              "advertising networks and their partners based on my personal preferences.\n\n\nBy "
              "clicking the OK button, I confirm that I have read and agreed with Example's "
              "Privacy Policy and I confirm that my age is greater than 13.");
    // An empty name is inserted as it is, with no fallback, so the space before GDPR remains.
    EXPECT_EQ(language::GDPR::title(""), " GDPR");
    const std::string empty = language::GDPR::consent("");
    EXPECT_EQ(empty.rfind("I hereby consent to 's processing", 0), 0u);
    EXPECT_NE(empty.find("agreed with 's Privacy Policy"), std::string::npos);
}

}  // namespace
