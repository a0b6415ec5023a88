#include "language/language_manager.h"

#include "engine/core/log.h"
#include "engine/host/host_calls.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "language/language_config.h"
#include "language/region.h"

namespace language {

void LanguageManager::describeMethods(engine::MethodTable& t) {
    t.add("changeText", &LanguageManager::changeText);
}

std::string LanguageManager::describe() const {
    return "languagType=" + std::to_string(languagType) +
           " changeType=" + std::to_string(changeType) +
           " pictures=" + std::to_string(spriteArr.size());
}

void LanguageManager::Awake() {
    // The first manager serves the whole run. A duplicate destroys its own object once this
    // call has returned, and still runs every step below.
    if (!_instance)
        _instance = this;
    else
        engine().Destroy(object());
    engine().DontDestroyOnLoad(object());
    engine().log("==LanguageManager Awake==");
    if (isChinese) changeType = 1;  // for good: nothing sets it back
    ht.clear();
    // The host's own language code is kept only until the first query: the region decides.
    // A host that cannot answer (its failure is logged) leaves the picture set empty; texts
    // still translate.
    std::optional<int> answer = engine::queryHost(engine(), "getLanguageType");
    if (!answer) {
        engine().log("LanguageManager: no picture set without the host's language");
        return;
    }
    languagType = *answer;
    loadPictureSet();
}

void LanguageManager::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void LanguageManager::loadPictureSet() {
    for (const char* folder : kPictureFolders)
        for (const engine::SpriteRef& s : engine().resources().LoadAllSprites(folder)) {
            spriteArr.push_back(s);
            ht.try_emplace(s->name, s);  // the earlier folder's sprite keeps the name
        }
}

int LanguageManager::getLanguageType() {
    const bool chinese = homeRegion && homeRegion();
    if (_instance) _instance->languagType = chinese ? 1 : 0;
    return chinese ? 1 : 2;
}

std::string LanguageManager::getLanguageText(const std::string& str) {
    const int shown = getLanguageType();
    const LanguageConfig::Row* row = LanguageConfig::find(
        LanguageConfig::languageArray, LanguageConfig::rowCount, changeType, str);
    if (!row) return str;
    return std::string((*row)[static_cast<size_t>(shown)]);
}

void LanguageManager::changeTextPart(engine::SceneObject* gopart) {
    const int authored = changeType == 2 ? 2 : 1;
    const int shown = getLanguageType();
    engine().log(std::to_string(shown) + "+" + std::to_string(authored));
    if (shown == authored || !gopart) return;  // already in the shown language, fonts included
    // The walk visits inactive objects too; the rules change no children, as walk requires.
    gopart->walk([this](engine::SceneObject& o) {
        if (auto* label = o.GetComponent<engine::Text>()) {
            label->font = font;
            label->text = getLanguageText(label->text);
        } else if (auto* img = o.GetComponent<engine::Image>()) {
            changeEnglishImage(img);
        } else if (auto* b = o.GetComponent<engine::Button>();
                   b && b->transition == engine::Button::Transition::SpriteSwap) {
            changeButton(*b);
        }
    });
}

void LanguageManager::changeText() {
    engine::SceneObject* canvas = engine().Find("Canvas");
    if (!canvas) {
        engine().log("LanguageManager: no active object named Canvas to translate");
        return;
    }
    changeTextPart(canvas);
}

void LanguageManager::changeEnglishImage(engine::Image* img) {
    if (!img || !img->sprite) return;
    for (const engine::SpriteRef& s : spriteArr)
        if (s && s->name == img->sprite->name) {
            img->sprite = s;
            return;
        }
}

void LanguageManager::changeButton(engine::Button& button) {
    // The picture set carries state sprites under "name_width_height" (the state sprite's
    // rectangle in pixels), so one plain name can stand for pictures of several sizes.
    auto swap = [this](engine::SpriteRef& state) {
        if (!state) return;
        float w =
            static_cast<float>(state->w > 0 || !state->texture ? state->w : state->texture->width);
        float h =
            static_cast<float>(state->w > 0 || !state->texture ? state->h : state->texture->height);
        std::string key = state->name + "_" + engine::formatFloat(w) + "_" + engine::formatFloat(h);
        if (auto it = ht.find(key); it != ht.end()) state = it->second;
    };
    engine::Button::SpriteState states = button.spriteState();
    swap(states.highlightedSprite);
    swap(states.pressedSprite);
    swap(states.disabledSprite);  // the selected state is left as it is
    button.setSpriteState(std::move(states));
}

}  // namespace language
