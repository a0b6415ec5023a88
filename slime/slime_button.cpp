/*
 * Sets a picker button's icon and hides its badge; an image or badge pointer that is null is
 * skipped.
 */
#include "slime/slime_button.h"

#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"

namespace slime {

void SlimeButton::Configure(engine::SpriteRef slimeSprite, bool /*requiresVIP*/) {
    if (slimeImage) slimeImage->sprite = std::move(slimeSprite);
    Unlock();
}

void SlimeButton::Unlock() {
    if (vipButton) vipButton->object().SetActive(false);
}

// Points a cloned button at its own image and badge, so configuring it leaves the template's
// alone.
void SlimeButton::remapReferences(const engine::CloneMap& map) {
    map.remap(slimeImage);
    map.remap(vipButton);
}

void SlimeButton::describeMethods(engine::MethodTable& m) {
    m.add("Unlock", &SlimeButton::Unlock);
}

}  // namespace slime
