/*
 * Shows a small badge for as long as a simulated vibration lasts. onBuzz sets the time left and
 * shows the badge, a component on the overlay passes each frame's unscaled time to advance, and
 * advance or onCancel hides it again. Overlay and host may go in either order: the component
 * reaches the host through a shared cell that the destructor nulls, and the host looks the badge
 * up by id at each use.
 */
#include "platform/host/desktop_java.h"

#include <algorithm>

#include "engine/render/showcase.h"
#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"

namespace platform {

namespace {
// Runs the badge's clock from the overlay itself, so no loop needs to know about it.
class BadgeClock : public engine::Behaviour<BadgeClock> {
  public:
    static constexpr const char* kTypeName = "BadgeClock";
    // Shared with the host and emptied by its destructor, so Update does nothing once the host is
    // gone.
    std::shared_ptr<DesktopJava*> java;
    void Update() override {
        if (java && *java) (*java)->advance(engine().time().unscaledDeltaTime);
    }
};
}  // namespace

DesktopJava::~DesktopJava() {
    *self_ = nullptr;
}

DesktopJava::DesktopJava(engine::Engine& engine, bool hasVibrator)
    : SimulatedJava(hasVibrator), engine_(engine), self_(std::make_shared<DesktopJava*>(this)) {
    engine::SceneObject& root = engine::uiRect(engine, "VibrationOverlay", nullptr, {0, 0}, {1, 1},
                                               {0.5f, 0.5f}, {0, 0}, {0, 0});
    engine.DontDestroyOnLoad(root);
    // One above the ad overlay's 1000, so the badge also shows over ads and dialogs.
    root.AddComponent<engine::Canvas>()->sortingOrder = 1001;
    root.AddComponent<BadgeClock>()->java = self_;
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
    // The id is kept, not a pointer, so a destroyed badge is simply not found.
    badgeId_ = badge.id();
    badge.SetActive(false);
}

void DesktopJava::show(bool on) {
    if (engine::SceneObject* b = engine_.objectById(badgeId_)) b->SetActive(on);
}

bool DesktopJava::badgeShown() const {
    engine::SceneObject* b = engine_.objectById(badgeId_);
    return b && b->activeSelf();
}

void DesktopJava::onBuzz(int64_t ms, bool repeat, std::span<const int64_t>, int32_t) {
    // A 20 ms tick shows for 0.1 s, a 500 ms buzz for 0.5 s. A new buzz replaces the time left of
    // the last one.
    left_ = std::max(0.1f, static_cast<float>(ms) / 1000.0f);
    repeat_ = repeat;
    show(true);
}

void DesktopJava::onCancel() {
    repeat_ = false;
    left_ = 0.0f;
    show(false);
}

void DesktopJava::advance(float seconds) {
    // A repeating pattern never counts down; it ends with onCancel or a later buzz that doesn't
    // repeat.
    if (repeat_ || left_ <= 0.0f) return;
    left_ -= seconds;
    if (left_ <= 0.0f) show(false);
}

}  // namespace platform
