// Start-up made ahead on other threads gives exactly what making each where the scene asks
// for it gives: every clip sample for sample, every icon pixel for pixel; a collider tree made
// ahead is taken once, and only for the very mesh it was made from, unchanged. (The game's
// runs through the binary press the slime through a tree made ahead.)
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/physics/mesh_tree.h"
#include "game/language/language_scene.h"
#include "game/language/word_pictures.h"
#include "game/prepared.h"
#include "game/shell/shell_pictures.h"
#include "game/slime/slime_catalogue.h"
#include "game/slime/slime_mesh.h"
#include "game/sound/slime_sounds.h"
#include "game/sound/toy_sounds.h"
#include "game/toys/toy_pictures.h"

namespace {

struct Made {
    std::vector<engine::AudioClipRef> clips;
    std::vector<engine::SpriteRef> pictures;
};

Made makeAll() {
    Made m;
    for (game::sounds::SlimeVoice v : game::sounds::kSlimeVoices) {
        game::sounds::SlimeSounds s = game::sounds::makeSlimeSounds(v);
        m.clips.push_back(s.loop);
        m.clips.push_back(s.release);
    }
    m.clips.push_back(game::sounds::makeSquishGrain());
    m.clips.push_back(game::sounds::makeMarbleLanding());
    for (int i = 0; i < game::sounds::kWrapPopVariants; ++i)
        m.clips.push_back(game::sounds::makeWrapPop(i));
    for (int i = 0; i < game::sounds::kBubblePopVariants; ++i)
        m.clips.push_back(game::sounds::makeBubblePop(i));
    m.clips.push_back(game::sounds::makeSoapScrape());
    m.clips.push_back(game::sounds::makeSoapCarve());
    for (const slime::Slime& s : game::makeSlimeCatalogue())
        m.pictures.push_back(s.icon);
    for (auto t :
         {game::ToyIcon::Slime, game::ToyIcon::Bubbles, game::ToyIcon::Wrap, game::ToyIcon::Soap})
        m.pictures.push_back(game::makeToyIconSprite(t));
    m.pictures.push_back(game::makeSoapBubbleSprite());
    for (int look = 0; look < game::kSoapLooks; ++look) {
        auto s = std::make_shared<engine::Sprite>();
        s->name = std::string("soap bar ") + game::soapLookName(look);
        s->texture = game::makeSoapBarTexture(look);
        m.pictures.push_back(s);
    }
    for (const char* words : {game::kGameName, game::kGameNameChinese}) {
        m.pictures.push_back(game::makeWordmarkSprite(words));
        m.pictures.push_back(game::makeNamedLogoSprite(words));
    }
    return m;
}

TEST(StartupPrepared, SoundsAndPicturesAreTheSameAsMadeInPlace) {
    const Made inPlace = makeAll();  // nothing started yet: made here
    game::prepareStartup();
    const Made ahead = makeAll();
    ASSERT_EQ(inPlace.clips.size(), ahead.clips.size());
    for (size_t i = 0; i < ahead.clips.size(); ++i) {
        SCOPED_TRACE(ahead.clips[i]->name);
        EXPECT_NE(inPlace.clips[i], ahead.clips[i]);  // really another clip
        EXPECT_EQ(inPlace.clips[i]->name, ahead.clips[i]->name);
        EXPECT_EQ(inPlace.clips[i]->samples, ahead.clips[i]->samples);
    }
    ASSERT_EQ(inPlace.pictures.size(), ahead.pictures.size());
    for (size_t i = 0; i < ahead.pictures.size(); ++i) {
        SCOPED_TRACE(ahead.pictures[i]->name);
        ASSERT_TRUE(ahead.pictures[i]->texture);
        EXPECT_EQ(inPlace.pictures[i]->texture->rgba, ahead.pictures[i]->texture->rgba);
    }
}

TEST(StartupPrepared, AValueMadeOnceIsMadeOnceForEachKeyWhoeverAsksFirst) {
    std::atomic<int> made{0};
    auto maker = [&made](int v) {
        return [&made, v] {
            ++made;
            return std::make_shared<const int>(v);
        };
    };
    game::MadeOnce<int, std::shared_ptr<const int>> once;
    // Asked for here first: made here, then handed out again.
    auto a = once.get(1, maker(10));
    EXPECT_EQ(once.get(1, maker(99)), a);
    EXPECT_EQ(*a, 10);
    // Started on the workers first: taken, and the asker's own maker never runs.
    once.start(2, maker(20));
    auto b = once.get(2, maker(99));
    EXPECT_EQ(*b, 20);
    // Started again, or started after it was made: nothing more is made.
    once.start(1, maker(99));
    once.start(2, maker(99));
    EXPECT_EQ(once.get(2, maker(99)), b);
    EXPECT_EQ(made.load(), 2);
    // Many threads asking for one key at once: one making, one value.
    std::vector<std::shared_ptr<const int>> got(8);
    std::vector<std::thread> askers;
    for (size_t i = 0; i < got.size(); ++i)
        askers.emplace_back([&, i] { got[i] = once.get(3, maker(30)); });
    for (auto& t : askers)
        t.join();
    for (const auto& g : got)
        EXPECT_EQ(g, got[0]);
    EXPECT_EQ(*got[0], 30);
    EXPECT_EQ(made.load(), 3);
}

TEST(StartupPrepared, TheShellsPanelsKeysAndIconsArePaintedOnceEach) {
    EXPECT_EQ(game::makePanelSprite(40), game::makePanelSprite(40));
    EXPECT_NE(game::makePanelSprite(40), game::makePanelSprite(28));
    EXPECT_NE(game::makePanelSprite(40), game::makePanelSprite(40, game::Corners::Top));
    EXPECT_EQ(game::makePanelSprite(40)->name, "panel");
    EXPECT_EQ(game::makePanelSprite(40, game::Corners::Bottom)->name, "panel_bottom");
    // The radius shows in the border that a sliced image keeps.
    EXPECT_NE(game::makePanelSprite(40)->border, game::makePanelSprite(28)->border);
    EXPECT_EQ(game::makeButtonSprite(), game::makeButtonSprite());
    EXPECT_EQ(game::makeIconSprite(game::ShellIcon::Close),
              game::makeIconSprite(game::ShellIcon::Close));
    EXPECT_NE(game::makeIconSprite(game::ShellIcon::Close),
              game::makeIconSprite(game::ShellIcon::Play));
    EXPECT_EQ(game::makeWrapCellSprite(true), game::makeWrapCellSprite(true));
    EXPECT_NE(game::makeWrapCellSprite(true), game::makeWrapCellSprite(false));
    EXPECT_EQ(game::makeResetButtonSprite(), game::makeResetButtonSprite());
}

TEST(StartupPrepared, APreparedColliderTreeIsTakenOnceAndOnlyForTheSameMesh) {
    engine::MeshRef blob = game::makeSlimeMesh(game::slimeShapeWithVertices(3000));
    engine::prepareMeshTree(blob);
    EXPECT_NE(engine::physics_detail::takePreparedMeshTree(*blob), nullptr);
    EXPECT_EQ(engine::physics_detail::takePreparedMeshTree(*blob), nullptr);  // once
    engine::prepareMeshTree(blob);
    blob->markChanged();  // changed since: built again where it is used
    EXPECT_EQ(engine::physics_detail::takePreparedMeshTree(*blob), nullptr);
    engine::Mesh broken = *blob;
    broken.triangles.back() = 1u << 30;
    auto bad = std::make_shared<engine::Mesh>(broken);
    engine::prepareMeshTree(bad);  // refused: the collider will say why
    EXPECT_EQ(engine::physics_detail::takePreparedMeshTree(*bad), nullptr);
}

}  // namespace
