/*
 * Sets an object's active state from the language LanguageManager reports, on enable, at start or
 * when called by name.
 */
#include "language/chinese_show.h"

#include "engine/scene/scene_object.h"
#include "language/language_manager.h"

namespace language {

void Chinese_show::describeMethods(engine::MethodTable& t) {
    t.add("showorhide", &Chinese_show::showorhide);
}

void Chinese_show::OnEnable() {
    showorhide();
}
void Chinese_show::Start() {
    showorhide();
}

void Chinese_show::showorhide() {
    const bool chinese = LanguageManager::getLanguageType() == 1;
    // With type 2, an english_show object gets true and a chinese_show one false.
    object().SetActive(chinaShow == showType::chinese_show ? chinese : !chinese);
}

}  // namespace language
