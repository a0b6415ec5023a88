/*
 * Shows a badge on the screen while the simulated phone vibrates. The constructor builds the
 * overlay once, hidden, and keeps a reference that is checked before each use. onBuzz sets the
 * time left and shows the badge, advance counts that time down and then hides it, and onCancel
 * hides it at once.
 */
#include "platform/host/desktop_java.h"

#include <algorithm>

#include "engine/render/sprite_makers.h"
#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"

namespace platform {

DesktopJava::DesktopJava(engine::Engine& engine, bool hasVibrator)
    : SimulatedJava(hasVibrator), engine_(engine) {
    engine::SceneObject& root = engine::uiRect(engine, "VibrationOverlay", nullptr, {0, 0}, {1, 1},
                                               {0.5f, 0.5f}, {0, 0}, {0, 0});
    engine.DontDestroyOnLoad(root);
    // One above the host overlay's 1000, so ads do not cover the badge.
    root.AddComponent<engine::Canvas>()->sortingOrder = 1001;
    engine::SceneObject& badge = engine::uiRect(engine, "Badge", &root, {0.5f, 1}, {0.5f, 1},
                                                {0.5f, 1}, {0, -176}, {320, 72});
    auto* im = badge.AddComponent<engine::Image>();
    im->sprite = engine::makeRoundedRectSprite(72, 36, "vibration_badge");
    im->type = engine::Image::Type::Sliced;
    im->color = {0.1f, 0.1f, 0.12f, 0.85f};
    im->raycastTarget = false;
    engine::SceneObject& text =
        engine::uiRect(engine, "Text", &badge, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* t = text.AddComponent<engine::Text>();
    t->text = "Vibrating";
    t->fontSize = 36;
    t->color = glm::vec4(1.0f);
    badge_ = &badge;
    badge.SetActive(false);
}

void DesktopJava::show(bool on) {
    if (engine::SceneObject* b = badge_) b->SetActive(on);
}

bool DesktopJava::badgeShown() const {
    engine::SceneObject* b = badge_;
    return b && b->activeSelf();
}

void DesktopJava::onBuzz(int64_t ms, bool repeat, std::span<const int64_t>, int32_t) {
    // A new buzz replaces the time left and does not add to it: 20 ms gives 0.1, 500 ms gives 0.5.
    left_ = std::max(0.1, static_cast<double>(ms) / 1000.0);
    repeat_ = repeat;
    shownIn_ = engine_.schedulingFrame();
    show(true);
}

void DesktopJava::onCancel() {
    repeat_ = false;
    left_ = 0.0;
    show(false);
}

void DesktopJava::advance(double seconds) {
    // A buzz felt in this frame counts from the next one, as the host's countdowns do.
    const int64_t now = engine_.schedulingFrame();
    // A repeating buzz is not counted down. The frame test needs now to be 0 or more, so a buzz
    // stamped -1 starts counting at the next call.
    if (repeat_ || left_ <= 0.0 || (now >= 0 && shownIn_ == now)) return;
    left_ -= seconds;
    if (left_ <= 0.0) show(false);
}

}  // namespace platform
