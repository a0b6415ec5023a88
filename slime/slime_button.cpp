/*
 * Puts a slime's icon on its picker button and hides the lock badge; Configure ends in Unlock,
 * which is also registered by name, and either reference may be unset, its step then being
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

void SlimeButton::describeReferences(engine::ReferenceTable& r) {
    r.add(&SlimeButton::slimeImage);
    r.add(&SlimeButton::vipButton);
}

void SlimeButton::describeMethods(engine::MethodTable& m) {
    m.add("Unlock", &SlimeButton::Unlock);
}

}  // namespace slime
