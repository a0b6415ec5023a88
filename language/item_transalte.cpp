/*
 * Replaces an object's text or picture once, at start, when the shown language is not the authored
 * one.
 */
#include "language/item_transalte.h"

#include "engine/scene/scene_object.h"
#include "engine/ui/widgets.h"
#include "language/language_manager.h"

namespace language {

void ItemTransalte::Start() {
    const LanguageManager* m = LanguageManager::_instance;
    if (!m) return;
    const int shown = LanguageManager::getLanguageType();
    // With isChinese set, shown type 2 differs and 1 does not; with it clear, 1 differs and 2 does
    // not.
    const bool differs = m->isChinese ? shown != 1 : shown == 1;
    if (!differs) return;
    if (auto* label = GetComponent<engine::Text>()) {
        if (m->font && label->font != m->font) label->font = m->font;
        label->text = transstr;
    }
    if (auto* img = GetComponent<engine::Image>(); img && trancsprite) img->sprite = trancsprite;
    if (auto* raw = GetComponent<engine::RawImage>(); raw && trancsprite)
        raw->texture = trancsprite->texture;
}

}  // namespace language
