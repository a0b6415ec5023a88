// The wrap's pops as a player sees them: a popped cell first squashes flat with its dome still
// whole, then bursts and springs back with its popped picture, at any frame rate; a cell
// reset mid-squash is simply at rest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics2d/collider2d.h"
#include "engine/ui/widgets.h"
#include "toy_world.h"
#include "toys/bubble_wrap.h"

namespace {

using engine::SceneObject;

engine::SpriteRef named(const char* name) {
    auto s = std::make_shared<engine::Sprite>();
    s->name = name;
    return s;
}

struct Sheet {
    toytest::ToyWorld w;
    engine::SpriteRef intact = named("intact"), popped = named("popped");
    toys::BubbleWrap* cell = nullptr;
    toys::WrapSquash* squash = nullptr;

    Sheet() {
        w.load([&](engine::Engine& e) {
            SceneObject& sheet = e.CreateObject("Sheet");
            sheet.AddComponent<toys::BubbleWrapParent>();
            squash = sheet.AddComponent<toys::WrapSquash>();
            SceneObject& c = e.CreateObject("Cell", &sheet);
            c.transform().setLocalScale({1.5f, 1.5f, 1.0f});
            auto* r = c.AddComponent<engine::SpriteRenderer>();
            r->sprite = intact;
            auto* col = c.AddComponent<engine::CircleCollider2D>();
            col->radius = 0.4f;
            cell = c.AddComponent<toys::BubbleWrap>();
            cell->renderer = r;
            cell->collider = col;
            cell->explodedBubble = popped;
        });
        w.frame();
    }
    glm::vec3 scale() const { return cell->transform().localScale(); }
    std::string sprite() const { return cell->renderer->sprite->name; }
    void pop() {
        w.pointer.touch(w.px({0, 0, 0}));
        w.frame(dt);
        w.pointer.lift();
    }
    float dt = 1.0f / 60.0f;
};

}  // namespace

TEST(WrapSquash, APopSquashesThenBurstsAndSettlesAtAnyFrameRate) {
    for (float fps : {30.0f, 60.0f, 144.0f}) {
        SCOPED_TRACE(fps);
        Sheet s;
        s.dt = 1.0f / fps;
        s.pop();
        ASSERT_TRUE(s.cell->popped());
        // The frame of the pop: pressed flat, the dome still whole.
        EXPECT_EQ(s.sprite(), "intact");
        EXPECT_LT(s.scale().y, 1.5f);
        EXPECT_GE(s.scale().x, 1.5f);
        // A twentieth of a second on: burst, the popped picture, still moving.
        int frames = static_cast<int>(0.07f * fps);
        s.w.frames(frames, s.dt);
        EXPECT_EQ(s.sprite(), "popped");
        EXPECT_EQ(s.squash->squashing(), 1);
        // A quarter of a second on: at rest, as the sheet laid it out.
        s.w.frames(static_cast<int>(0.25f * fps), s.dt);
        EXPECT_EQ(s.sprite(), "popped");
        EXPECT_EQ(s.scale(), glm::vec3(1.5f, 1.5f, 1.0f));
        EXPECT_EQ(s.squash->squashing(), 0);
    }
}

TEST(WrapSquash, ACellResetMidSquashIsAtRestAndWhole) {
    Sheet s;
    s.pop();
    ASSERT_EQ(s.squash->squashing(), 1);
    s.cell->Reset();
    s.w.frame();
    EXPECT_EQ(s.sprite(), "intact");
    EXPECT_EQ(s.scale(), glm::vec3(1.5f, 1.5f, 1.0f));
    EXPECT_EQ(s.squash->squashing(), 0);
    // Hidden mid-squash: back at rest with its popped picture.
    s.pop();
    ASSERT_EQ(s.sprite(), "intact");
    s.squash->object().SetActive(false);
    EXPECT_EQ(s.sprite(), "popped");
    EXPECT_EQ(s.scale(), glm::vec3(1.5f, 1.5f, 1.0f));
}
