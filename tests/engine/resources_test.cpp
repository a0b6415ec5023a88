// Packaged sprite folders: load order, makers run once at the first load, folders by exact name.
#include <gtest/gtest.h>

#include <memory>

#include "engine/resources/resources.h"

namespace {

engine::SpriteRef named(const char* name) {
    auto s = std::make_shared<engine::Sprite>();
    s->name = name;
    return s;
}

std::vector<std::string> names(const std::vector<engine::SpriteRef>& sprites) {
    std::vector<std::string> out;
    for (const auto& s : sprites)
        out.push_back(s->name);
    return out;
}

TEST(Resources, AFolderYieldsItsSpritesInRegistrationOrderMakingThemOnce) {
    engine::Resources r;
    int made = 0;
    r.addSprites("chinese/UI", {named("a"), nullptr, named("b")});
    r.addSprites("chinese/UI", [&] {
        ++made;
        return std::vector<engine::SpriteRef>{named("c"), nullptr};
    });
    r.addSprites("chinese/UI", {named("d")});  // after the maker's, though given before a load
    r.addSprites("chinese/UI/Sub", {named("sub")});
    EXPECT_EQ(made, 0);  // nothing is drawn before the folder is wanted
    EXPECT_EQ(names(r.LoadAllSprites("chinese/UI")),
              (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(names(r.LoadAllSprites("chinese/UI")),
              (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(names(r.LoadAllSprites("chinese/UI/Sub")), (std::vector<std::string>{"sub"}));
    EXPECT_TRUE(r.LoadAllSprites("chinese").empty());  // a parent is a folder of its own
    EXPECT_TRUE(r.LoadAllSprites("missing").empty());
    EXPECT_TRUE(r.hasFolder("chinese/UI/Sub"));
    EXPECT_FALSE(r.hasFolder("missing"));
}

}  // namespace
