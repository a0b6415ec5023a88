/*
 * Hands a component's own object to the language manager for translation, once at start or on
 * every activation; while no manager is registered, the texts stay as they are.
 */
#include "language/translate_object.h"

#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"
#include "language/language_manager.h"

namespace language {

void TranslateObject::Start() {
    if (LanguageManager* m = LanguageManager::_instance) m->changeTextPart(&object());
}

void TranslateObject_enable::describeMethods(engine::MethodTable& t) {
    t.add("changetext", &TranslateObject_enable::changetext);
}

void TranslateObject_enable::OnEnable() {
    changetext();
}

void TranslateObject_enable::changetext() {
    auto* label = GetComponent<engine::Text>();
    if (!label) return;  // nothing to log, and nothing is translated
    // Logged before translating, so the log shows the text as it stood on activation.
    engine().log(label->text);
    if (LanguageManager* m = LanguageManager::_instance) m->changeTextPart(&object());
}

}  // namespace language
