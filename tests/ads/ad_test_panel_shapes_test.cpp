// The ad test panel on phones held either way: every key is on the screen, inside its safe
// rectangle and clear of the banner's strip, a fingertip high, apart from the others, and
// the native ad view it brings up covers none of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_events.h"
#include "engine/ui/widgets.h"
#include "game/ads/ad_scenes.h"
#include "game/screen_canvas.h"

namespace {

struct Phone {
    int w, h;
    engine::Screen::Insets insets{};
};

bool overlap(glm::vec4 a, glm::vec4 b) {
    return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
}

TEST(AdTestPanelShapes, EveryKeyIsOnTheScreenAFingertipHighAndClearOfTheNativeView) {
    // 360x800, 390x844 and 412x915 CSS pixels at ratio 3, the last two turned, and a turned
    // one with a notch at the sides and a home bar.
    const Phone phones[] = {{1080, 2400}, {1170, 2532}, {1236, 2745},
                            {2532, 1170}, {2745, 1236}, {2532, 1170, {141, 63, 141, 0}}};
    for (const Phone& phone : phones) {
        SCOPED_TRACE(std::to_string(phone.w) + "x" + std::to_string(phone.h) +
                     (phone.insets.left > 0 ? " with insets" : ""));
        engine::Engine e;
        engine::UiEvents::install(e);
        e.worker().setInline(true);
        e.screen() = {phone.w, phone.h};
        e.screen().insets = phone.insets;
        game::buildAdTestScene(e, "EN");
        e.tick(1.0f / 60);
        engine::SceneObject* keys = e.FindPath("Canvas/Menu/Keys");
        ASSERT_NE(keys, nullptr);
        const engine::Screen::Rect s = e.screen().safeRect();
        const engine::Screen::Rect b = game::bannerStrip(e.screen());
        const glm::vec4 banner(b.x, b.y, b.w, b.h);
        std::vector<std::pair<std::string, glm::vec4>> found;
        for (int i = 0; i < keys->childCount(); ++i) {
            engine::SceneObject& k = keys->child(i);
            if (!k.GetComponent<engine::Button>()) continue;
            found.emplace_back(k.name(), k.GetComponent<engine::RectTransform>()->screenRect());
        }
        ASSERT_EQ(found.size(), 19u);
        // The native ad view, as "showNativeImg" brings it up.
        engine::Button* show =
            e.FindPath("Canvas/Menu/Keys/showNativeImg")->GetComponent<engine::Button>();
        ASSERT_TRUE(show->Click());
        e.tick(1.0f / 60);
        engine::SceneObject* view = e.FindPath("Canvas/NativeImg");
        ASSERT_TRUE(view && view->activeSelf());
        const glm::vec4 card = view->GetComponent<engine::RectTransform>()->screenRect();
        EXPECT_TRUE(card.x >= s.x - 0.5f && card.x + card.z <= s.x + s.w + 0.5f &&
                    card.y + card.w <= s.y + s.h + 0.5f && !overlap(card, banner))
            << "the native view runs off the screen or onto the banner";
        for (size_t i = 0; i < found.size(); ++i) {
            const auto& [name, r] = found[i];
            EXPECT_GE(std::min(r.z, r.w) / 3.0f, 44.0f) << name;
            EXPECT_GE(r.x, s.x - 0.5f) << name;
            EXPECT_LE(r.x + r.z, s.x + s.w + 0.5f) << name;
            EXPECT_LE(r.y + r.w, s.y + s.h + 0.5f) << name;
            EXPECT_FALSE(overlap(r, banner)) << name << " runs onto the banner or off the foot";
            EXPECT_GE(r.y, s.y) << name << " is off the foot";
            EXPECT_FALSE(overlap(r, card)) << name << " lies under the native view";
            for (size_t j = i + 1; j < found.size(); ++j)
                EXPECT_FALSE(overlap(r, found[j].second)) << name << " and " << found[j].first;
        }
    }
}

}  // namespace
