// The page's watches of the scene: each reports once at first, then only after a frame that
// changes it (found or gone, active or not, its rectangle moved), and the page's requests
// are bounded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"
#include "platform/web/object_watch.h"

namespace {

using platform::ObjectWatch;

// A screen of 1000 by 2000 with a Canvas root and one 400 by 300 Panel under it, so the tests can
// watch the path Canvas/Panel. The raw pointers point into the scene held by e and stay usable
// only while their objects live.
struct Stage {
    engine::Engine e;
    engine::SceneObject* canvas = nullptr;
    engine::RectTransform* panel = nullptr;
    Stage() {
        e.screen() = {1000, 2000};
        e.LoadScene([&](engine::Engine& en) {
            canvas = &engine::uiRect(en, "Canvas", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0},
                                     {0, 0});
            canvas->AddComponent<engine::Canvas>();
            panel = engine::uiRect(en, "Panel", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                                   {0, 0}, {400, 300})
                        .GetComponent<engine::RectTransform>();
        });
    }
};

TEST(ObjectWatch, ReportsAtFirstThenOnlyWhatChanges) {
    Stage s;
    ObjectWatch w;
    // A path that matches no object still gets an id, because the object may appear later; only a
    // request over the bounds is answered with -1.
    const int panel = w.add("Canvas/Panel"), missing = w.add("Canvas/Nothing");
    ASSERT_GT(panel, 0);
    ASSERT_GT(missing, 0);
    auto first = w.poll(s.e);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].id, panel);
    EXPECT_TRUE(first[0].state.found && first[0].state.active);
    EXPECT_EQ(first[0].state.rect, s.panel->screenRect());
    // Without this check, two empty rectangles would also pass the comparison above.
    EXPECT_GT(first[0].state.rect.z, 0.0f);
    EXPECT_EQ(first[1].id, missing);
    EXPECT_FALSE(first[1].state.found);

    struct Step {
        const char* what;
        std::function<void()> change;
        bool reported, found, active;
    };
    // The steps build on each other: every change starts from the scene the previous step left, so
    // their order matters. The shift of 0.1 stays silent, and the further 2.0 is reported.
    const Step steps[] = {
        {"nothing", [] {}, false, true, true},
        {"a tenth of a pixel", [&] { s.panel->anchoredPosition.x += 0.1f; }, false, true, true},
        {"two pixels", [&] { s.panel->anchoredPosition.x += 2.0f; }, true, true, true},
        {"its parent off", [&] { s.canvas->SetActive(false); }, true, true, false},
        {"still off", [] {}, false, true, false},
        {"on again", [&] { s.canvas->SetActive(true); }, true, true, true},
        {"gone", [&] { s.e.Destroy(s.panel->object()); }, true, false, false},
        {"made again",
         [&] {
             // The old pointer led into the destroyed object, so s.panel is set anew. The watch is
             // not added again: it finds the new object by its path under the same id.
             s.panel = engine::uiRect(s.e, "Panel", s.canvas, {0.5f, 0.5f}, {0.5f, 0.5f},
                                      {0.5f, 0.5f}, {0, 0}, {400, 300})
                           .GetComponent<engine::RectTransform>();
         },
         true, true, true},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        st.change();
        s.e.tick(1.0f / 60);
        const auto changes = w.poll(s.e);
        // The count covers both watches, so this also shows that the missing path stays silent
        // after its first report.
        ASSERT_EQ(changes.size(), st.reported ? 1u : 0u);
        if (!st.reported) continue;
        EXPECT_EQ(changes[0].id, panel);
        EXPECT_EQ(changes[0].state.found, st.found);
        EXPECT_EQ(changes[0].state.active, st.active);
    }
    // Switching the canvas off was reported in the table above, so silence now can only come from
    // the removal.
    w.remove(panel);
    s.canvas->SetActive(false);
    s.e.tick(1.0f / 60);
    EXPECT_TRUE(w.poll(s.e).empty()) << "a removed watch still reports";
}

TEST(ObjectWatch, ThePagesRequestsAreBounded) {
    Stage s;
    ObjectWatch w;
    EXPECT_EQ(w.add(""), -1);
    EXPECT_EQ(w.add(std::string(ObjectWatch::kMaxPath + 1, 'a')), -1);
    // The longest allowed path is accepted and takes the first place, which is why the loop below
    // starts at 1. The two refused requests took none.
    EXPECT_GT(w.add(std::string(ObjectWatch::kMaxPath, 'a')), 0);
    for (int i = 1; i < ObjectWatch::kMaxWatches; ++i)
        EXPECT_GT(w.add("Canvas/Panel"), 0) << i;
    EXPECT_EQ(w.add("Canvas/Panel"), -1) << "more watches than the bound";
    // Watches on the same path are not merged: each one gives its own first report, and so does
    // the one whose path finds nothing.
    EXPECT_EQ(w.poll(s.e).size(), static_cast<size_t>(ObjectWatch::kMaxWatches));
    EXPECT_FALSE(ObjectWatch::stateOf(s.e, std::string(5000, 'x')).found);
    EXPECT_TRUE(ObjectWatch::stateOf(s.e, "Canvas/Panel").active);
}

}  // namespace
