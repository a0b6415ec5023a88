#pragma once
#include "engine/render/texture.h"
#include "engine/scene/component.h"

namespace engine {
class Button;
class Image;
}  // namespace engine

namespace slime {

// One button of the slime picker: shows its slime's icon; a lock badge lies over it until the
// button is configured or unlocked. The click itself is the Button's, with the manager's
// listener.
class SlimeButton : public engine::Behaviour<SlimeButton> {
  public:
    static constexpr const char* kTypeName = "SlimeButton";

    engine::Ref<engine::Image> slimeImage;  // shows the slime's icon
    engine::Ref<engine::Button> vipButton;  // the lock badge

    // Shows `slimeSprite`, then unlocks. `requiresVIP` is not looked at.
    void Configure(engine::SpriteRef slimeSprite, bool requiresVIP);
    // Hides the lock badge (deactivates its object).
    void Unlock();

    static void describeReferences(engine::ReferenceTable& r);
    static void describeMethods(engine::MethodTable& m);
};

}  // namespace slime
