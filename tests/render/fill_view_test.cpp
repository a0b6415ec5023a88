// A backdrop that must fill the camera's view on any screen: stretched for wide ones, as
// authored where it already fills the view, and back to as authored when the screen turns back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/render/camera.h"
#include "engine/render/fill_view.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/widgets.h"

namespace {

struct FillViewTest : ::testing::Test {
    engine::Engine e;
    engine::Camera* cam = nullptr;
    engine::SceneObject* wall = nullptr;

    void SetUp() override {
        e.LoadScene([this](engine::Engine& en) {
            engine::SceneObject& c = en.CreateObject("Main Camera");
            c.setTag("MainCamera");
            c.transform().setLocalPosition({0.0f, 1.0f, -15.0f});
            cam = c.AddComponent<engine::Camera>();
            // A tilted parent, scaled, as the slime's wall stands behind the tilted blob.
            engine::SceneObject& holder = en.CreateObject("Holder");
            holder.transform().setLocalEulerDegrees({20.0f, 0.0f, 0.0f});
            holder.transform().setLocalScale({1.5f, 1.5f, 1.5f});
            wall = &en.CreateObject("Wall", &holder);
            wall->transform().setLocalRotation(glm::quat(glm::radians(glm::vec3(-20.0f, 0, 0))));
            wall->transform().setLocalPosition({0.0f, 0.0f, 5.0f});
            wall->transform().setLocalScale({1.4f, 1.2f, 1.0f});
            auto sprite = std::make_shared<engine::Sprite>();
            auto texture = std::make_shared<engine::Texture>();
            texture->width = 800;  // 8 x 16 units at 100 pixels a unit
            texture->height = 1600;
            sprite->texture = texture;
            wall->AddComponent<engine::SpriteRenderer>()->sprite = sprite;
            wall->AddComponent<engine::FillView>();
        });
    }
    // How far the view's corners reach across the wall, as fractions of its half-sizes: at
    // most 1 everywhere means the wall fills the view.
    glm::vec2 reach() {
        glm::vec2 most(0.0f);
        const engine::Transform& t = wall->transform();
        const glm::vec3 n = t.TransformDirection({0, 0, 1});
        for (glm::vec2 c : {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(0, 1), glm::vec2(1, 1)}) {
            auto r = cam->ScreenPointToRay(
                {c.x * float(e.screen().width), c.y * float(e.screen().height), 0.0f});
            float d = glm::dot(t.position() - r.origin, n) / glm::dot(r.direction, n);
            glm::vec3 p = t.InverseTransformPoint(r.GetPoint(d));
            most = glm::max(most, glm::abs(glm::vec2(p.x / 4.0f, p.y / 8.0f)));
        }
        return most;
    }
};

TEST_F(FillViewTest, TheWallFillsTheViewOnEveryScreenAndIsAsAuthoredWhereItAlreadyDid) {
    struct Case {
        int width, height;
        bool stretched;  // wider than authored
    } cases[] = {
        {1080, 1920, false},  // the phone held upright: as authored
        {1920, 1080, true},   // turned over
        {3440, 1080, true},   // an ultra-wide browser window
        {1080, 1920, false},  // and back upright: as authored again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        e.screen().width = c.width;
        e.screen().height = c.height;
        e.tick(1.0f / 60.0f);
        const glm::vec3 s = wall->transform().localScale();
        EXPECT_EQ(s.x > 1.4f + 1e-4f, c.stretched) << s.x;
        EXPECT_GE(s.y, 1.2f - 1e-6f);
        const glm::vec2 r = reach();
        EXPECT_LE(r.x, 1.0f) << "the view runs off the wall's sides";
        EXPECT_LE(r.y, 1.0f) << "the view runs off the wall's top or bottom";
        if (c.stretched) {
            EXPECT_GT(r.x, 0.9f) << "stretched far more than needed";
        }
        e.tick(1.0f / 60.0f);  // a second frame on the same screen changes nothing
        EXPECT_NEAR(wall->transform().localScale().x, s.x, 1e-4f);
    }
}

}  // namespace
