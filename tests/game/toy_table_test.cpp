// The one table of toys drives every place that lists toys: the scene's building, the picker's
// cards, the switches and the toy on screen, the "Next toy" key, the interstitials, the command
// line's names and the runner's usage text. Each case walks the table, so a toy added to it is
// checked in every place; a name not in the table is refused.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ads/placement_components.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_events.h"
#include "engine/ui/widgets.h"
#include "game/game.h"
#include "game/shell/shell_scene.h"
#include "game/toy_table.h"
#include "platform/headless/options.h"
#include "shell/game_controller.h"

namespace {

using game::Toy;
using game::toyTable;

// Each toy's group object as a path from its root, learnt from the toy's own builder in a scene
// of its own (so the test names no toy).
std::vector<std::string> groupPaths() {
    // paths[k] belongs to toyTable()[k], and shown() and the interstitial test rely on that. A toy
    // whose builder makes no group still adds an empty path, so the later ones keep their places.
    std::vector<std::string> paths;
    for (const Toy& t : toyTable()) {
        engine::Engine e;
        e.worker().setInline(true);
        game::ToyGroups g;
        e.LoadScene([&](engine::Engine& en) { t.build(en, g); });
        // t.group is a pointer to a member of ToyGroups, so this reads the field that the toy's
        // own builder filled. The object lives no longer than this round's engine, which is why
        // its path is kept and not the pointer.
        engine::SceneObject* group = g.*(t.group);
        EXPECT_NE(group, nullptr) << t.name << ": its builder makes no group";
        std::string path;
        // Climbs from the group to its root, putting each name in front: a group C under B under A
        // gives "C", then "B/C", then "A/B/C".
        for (engine::SceneObject* o = group; o; o = o->parent())
            path = o->name() + (path.empty() ? "" : "/" + path);
        paths.push_back(path);
    }
    return paths;
}

// The whole game scene, started with one toy and driven as a player would, by clicking buttons
// found by path. The screen size and the stored preference are set before the scene is built, and
// startScene comes last, so both building and starting see them.
struct GameScene {
    engine::Engine e;
    explicit GameScene(const std::string& toy) {
        engine::UiEvents::install(e);
        e.worker().setInline(true);
        e.screen() = {1080, 1920};
        e.prefs().SetInt("GDPR", 1);
        game::GameSettings settings;
        settings.toy = toy;
        game::buildGameScene(e, settings);
        e.startScene();
    }
    // The names of the toys whose groups are shown, in the table's order.
    std::vector<std::string> shown(const std::vector<std::string>& paths) {
        std::vector<std::string> out;
        for (size_t k = 0; k < paths.size(); ++k) {
            engine::SceneObject* g = e.FindPath(paths[k]);
            EXPECT_NE(g, nullptr) << paths[k];
            // Reads the group's own flag. A path that is not found fails the test but does not
            // stop the walk, so the remaining toys are still reported.
            if (g && g->activeSelf()) out.push_back(toyTable()[k].name);
        }
        return out;
    }
    bool click(const std::string& path) {
        engine::SceneObject* o = e.FindPath(path);
        auto* b = o ? o->GetComponent<engine::Button>() : nullptr;
        // False when the path leads nowhere, when the object has no button, or when the button
        // refuses the click; callers assert on it so that a press that did nothing is not taken
        // for a wrong toy.
        return b && b->Click();
    }
};

TEST(ToyTable, NamesAndCardsAreOneEachAndEveryToyHasASwitch) {
    ASSERT_FALSE(toyTable().empty());
    std::set<std::string> names, cards;
    for (const Toy& t : toyTable()) {
        EXPECT_TRUE(names.insert(t.name).second) << "two toys named " << t.name;
        EXPECT_TRUE(cards.insert(t.card).second) << "two cards named " << t.card;
        EXPECT_NE(t.build, nullptr) << t.name;
        EXPECT_NE(t.show, nullptr) << t.name;
        // Compares addresses, not names: findToy must return the table's own entry and not a copy
        // of it.
        EXPECT_EQ(game::findToy(t.name), &t);
        EXPECT_TRUE(game::hasToy(t.name));
    }
    std::vector<std::string> inOrder;
    for (const Toy& t : toyTable())
        inOrder.emplace_back(t.name);
    EXPECT_EQ(game::toys(), inOrder);
}

TEST(ToyTable, ANameNotInTheTableIsRefused) {
    // Near misses as well as strangers: the match must be exact, with no folding of case, no
    // trimming of a space or newline, and no default for the empty name.
    for (const char* name : {"", "shapes", "Slime", "slime ", "soap\n"}) {
        EXPECT_EQ(game::findToy(name), nullptr) << name;
        EXPECT_FALSE(game::hasToy(name)) << name;
    }
    GameScene s(toyTable().front().name);
    auto* gc = s.e.FindPath("GameController")->GetComponent<shell::GameController>();
    ASSERT_NE(gc, nullptr);
    EXPECT_FALSE(game::switchToToy(*gc, "shapes"));
}

TEST(ToyTable, ThePickerHasEachToysCardInTheTablesOrder) {
    GameScene s(toyTable().front().name);
    engine::SceneObject* buttons = s.e.FindPath("Canvas/BottomScroll/Buttons");
    ASSERT_NE(buttons, nullptr);
    // Stops the test on a mismatch, because the loop below asks for a child at each index of the
    // table. It also catches a card that belongs to no toy.
    ASSERT_EQ(static_cast<size_t>(buttons->childCount()), toyTable().size());
    // Left of the screen's edge, so a first card at x = 0 passes. The comparison is strict, so two
    // cards at the same place fail.
    float lastX = -1.0f;
    for (size_t k = 0; k < toyTable().size(); ++k) {
        const Toy& t = toyTable()[k];
        engine::SceneObject* card = &buttons->child(static_cast<int>(k));
        EXPECT_EQ(card->name(), t.card);
        EXPECT_NE(card->GetComponent<engine::Button>(), nullptr) << t.card;
        engine::SceneObject* caption = card->Find("Caption");
        ASSERT_TRUE(caption && caption->Find("Text")) << t.card;
        EXPECT_EQ(caption->Find("Text")->GetComponent<engine::Text>()->text, t.caption);
        // Left to right in the table's order.
        const float x = card->GetComponent<engine::RectTransform>()->screenRect().x;
        EXPECT_GT(x, lastX) << t.card;
        lastX = x;
    }
}

TEST(ToyTable, StartingWithEachToyShowsExactlyItsGroup) {
    const std::vector<std::string> paths = groupPaths();
    for (const Toy& t : toyTable()) {
        GameScene s(t.name);
        // Comparing the whole list checks two things at once: this toy's group is shown, and no
        // other toy's group is.
        EXPECT_EQ(s.shown(paths), std::vector<std::string>{t.name}) << "started with " << t.name;
    }
}

TEST(ToyTable, EachCardShowsItsToyFromEveryOther) {
    const std::vector<std::string> paths = groupPaths();
    // Pairs of a toy with itself are included, so pressing the card of the toy already on screen
    // must leave it there. Each pair gets a fresh scene; three toys would make nine.
    for (const Toy& from : toyTable())
        for (const Toy& to : toyTable()) {
            GameScene s(from.name);
            ASSERT_TRUE(s.click(std::string("Canvas/BottomScroll/Buttons/") + to.card));
            EXPECT_EQ(s.shown(paths), std::vector<std::string>{to.name})
                << "from " << from.name << " by the card of " << to.name;
        }
}

TEST(ToyTable, NextToyStepsThroughTheTableAndWrapsAround) {
    const std::vector<std::string> paths = groupPaths();
    GameScene s(toyTable().front().name);
    const size_t n = toyTable().size();
    // The scene starts at index 0, so k presses lead to k % n. With four toys, five presses visit
    // 1, 2, 3, 0, 1: the last goes one past the wrap to show that stepping carries on.
    for (size_t k = 1; k <= n + 1; ++k) {
        ASSERT_TRUE(s.click("Canvas/TopBar/NextButton"));
        EXPECT_EQ(s.shown(paths), std::vector<std::string>{toyTable()[k % n].name})
            << "after " << k << " presses";
    }
}

TEST(ToyTable, TheToysMarkedAskForAnInterstitialWhenTheyOpen) {
    const std::vector<std::string> paths = groupPaths();
    GameScene s(toyTable().front().name);
    for (size_t k = 0; k < paths.size(); ++k) {
        engine::SceneObject* g = s.e.FindPath(paths[k]);
        ASSERT_NE(g, nullptr);
        // Checked both ways: a marked toy must have the component on its group, and an unmarked
        // one must not. Hidden groups are examined too, as only the first toy is on screen.
        EXPECT_EQ(g->GetComponent<ads::InertEnable>() != nullptr, toyTable()[k].interstitial)
            << toyTable()[k].name;
    }
}

TEST(ToyTable, TheUsageListsTheToysItIsHanded) {
    struct Case {
        std::vector<std::string> toys;
        std::string item;
    };
    std::string all;
    for (const Toy& t : toyTable())
        all += (all.empty() ? "" : "|") + std::string(t.name);
    // The real table, one name, two names joined by a bar, and an empty list, which falls back to
    // the placeholder TOY.
    for (const Case& c : {Case{game::toys(), "[--toy " + all + "]"}, Case{{"kite"}, "[--toy kite]"},
                          Case{{"a", "b"}, "[--toy a|b]"}, Case{{}, "[--toy TOY]"}}) {
        const std::string text = platform::usage(c.toys);
        // The closing bracket is part of the text looked for, so a longer list fails: "[--toy
        // a|b]" is not found in "[--toy a|b|c]".
        EXPECT_NE(text.find(c.item), std::string::npos) << c.item << " in\n" << text;
    }
}

}  // namespace
