// The soap bars' pictures are put on when the soap toy is first shown, not before the first
// frame of a game that starts with another toy: every look then wears its own bar, pixel for
// pixel as painted on its own, whichever way the soap was shown (the picker's key, the next-toy
// key, a start at the soap), and stays on when the toy is hidden again. Built alone (as the
// toys' tests build it), the soap wears them at once. The soap bubbles' picture likewise comes
// with the bubbles' first frame on screen, the same as the bubbles built alone have.
#include <gtest/gtest.h>

#include <string>

#include "engine/prefs/prefs.h"
#include "engine/render/material.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_events.h"
#include "engine/ui/widgets.h"
#include "game/game.h"
#include "game/toys/toy_pictures.h"
#include "game/toys/toy_scenes.h"
#include "toys/soap_carver.h"

namespace {

const toys::SoapCarver& carverOf(engine::Engine& e) {
    engine::SceneObject* soap = e.FindPath("SoapCutting/Soap");
    EXPECT_NE(soap, nullptr);
    return *soap->GetComponent<toys::SoapCarver>();
}

// Every look wears its own bar (true), or none wears any (false).
void expectPictures(engine::Engine& e, bool on) {
    const toys::SoapCarver& carver = carverOf(e);
    ASSERT_EQ(carver.looks.size(), static_cast<size_t>(game::kSoapLooks));
    for (int k = 0; k < game::kSoapLooks; ++k) {
        SCOPED_TRACE(k);
        const engine::TextureRef& t = carver.looks[static_cast<size_t>(k)]->texture;
        if (!on) {
            EXPECT_EQ(t, nullptr);
            continue;
        }
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->rgba, game::makeSoapBarTexture(k)->rgba);
    }
}

void build(engine::Engine& e, const std::string& toy) {
    engine::UiEvents::install(e);
    e.worker().setInline(true);
    e.prefs().SetInt("GDPR", 1);
    game::GameSettings settings;
    settings.toy = toy;
    game::buildGameScene(e, settings);
    e.startScene();
}

bool click(engine::Engine& e, const char* path) {
    engine::SceneObject* o = e.FindPath(path);
    EXPECT_NE(o, nullptr) << path;
    engine::Button* b = o ? o->GetComponent<engine::Button>() : nullptr;
    return b && b->Click();
}

TEST(SoapPictures, PutOnWhenTheSoapIsFirstShownHoweverItIsShown) {
    struct Case {
        const char* name;
        const char* startToy;
        const char* key;  // clicked to show the soap; none: shown from the start
    } cases[] = {
        {"picker key", "slime", "Canvas/BottomScroll/Buttons/Soap"},
        {"next-toy key from the wrap", "wrap", "Canvas/TopBar/NextButton"},
        {"start at the soap", "soap", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Engine e;
        build(e, c.startToy);
        if (c.key) {
            expectPictures(e, false);
            ASSERT_TRUE(click(e, c.key));
        }
        ASSERT_TRUE(e.FindPath("SoapCutting")->activeSelf());
        expectPictures(e, true);
        // Hidden again (the slime's picker key): the pictures stay for the next showing.
        ASSERT_TRUE(click(e, "Canvas/BottomScroll/Buttons/Slime"));
        EXPECT_FALSE(e.FindPath("SoapCutting")->activeSelf());
        expectPictures(e, true);
    }
}

const engine::Sprite& bubblePicture(engine::Engine& e) {
    engine::SceneObject* t = e.FindPath("SoapBubbles/BubbleTemplates/SoapBubble");
    EXPECT_NE(t, nullptr);
    return *t->GetComponent<engine::SpriteRenderer>()->sprite;
}

TEST(SoapPictures, TheBubblesPictureComesWithTheBubblesFirstFrameOnScreen) {
    engine::Engine alone;
    alone.LoadScene([](engine::Engine& en) { game::buildSoapBubbles(en, nullptr); });
    alone.startScene();
    const engine::Sprite& want = bubblePicture(alone);
    ASSERT_NE(want.texture, nullptr);
    EXPECT_EQ(want.name, game::kSoapBubbleSpriteName);

    for (bool startThere : {false, true}) {
        SCOPED_TRACE(startThere ? "start at the bubbles" : "picker key");
        engine::Engine e;
        build(e, startThere ? "bubbles" : "slime");
        const engine::Sprite& got = bubblePicture(e);
        EXPECT_EQ(got.name, want.name);  // named from the start, as a dump shows it
        if (!startThere) {
            EXPECT_EQ(got.texture, nullptr);
            ASSERT_TRUE(click(e, "Canvas/BottomScroll/Buttons/Bubbles"));
        }
        e.tick(1.0f / 60.0f);
        ASSERT_NE(got.texture, nullptr);
        EXPECT_EQ(got.texture->rgba, want.texture->rgba);
        EXPECT_EQ(got.pixelsPerUnit, want.pixelsPerUnit);
        EXPECT_EQ(got.w, want.w);
        EXPECT_EQ(got.pivot, want.pivot);
    }
}

TEST(SoapPictures, TheSoapBuiltAloneWearsThemAtOnce) {
    engine::Engine e;
    e.LoadScene([](engine::Engine& en) { game::buildSoapCutting(en, nullptr); });
    expectPictures(e, true);
}

}  // namespace
