#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/font_asset.h"
#include "engine/render/texture.h"
#include "engine/scene/component.h"

namespace engine {
class Button;
class Image;
class SceneObject;
}  // namespace engine

namespace language {

// Decides whether the interface shows Chinese or English, and translates interface subtrees
// into that language: texts through the language table, images and button state sprites
// through the language's picture set. The language follows the ad manager's region flag
// (`isGuoNei`: Chinese) at every query. One manager lives for the whole run (`_instance`);
// a later one destroys its own object.
class LanguageManager : public engine::Behaviour<LanguageManager> {
  public:
    static constexpr const char* kTypeName = "LanguageManager";
    // The packaged folders of the picture set, in load order: the first sprite of a name wins.
    static constexpr std::array<const char*, 4> kPictureFolders = {
        "chinese/Textures", "chinese/Textures/LevelIcon", "chinese/UI 2.0", "chinese/UI 2.0/2.0"};

    // ---- fields, in order
    static inline LanguageManager* _instance = nullptr;
    // Raw language code: 1 when made, the host's answer at creation, then 1 or 0 (region flag
    // set or clear) after every language query.
    int32_t languagType = 1;
    bool isChinese = false;                    // setting: the scenes' texts are authored in Chinese
    engine::FontRef font;                      // setting: given to every label a translation visits
    bool printTextArrr = false;                // setting: the text collection tool writes its file
    std::vector<engine::SpriteRef> spriteArr;  // the picture set, in load order
    // The scenes' authoring language as a table column: 2 (English) from the start, 1 once a
    // manager with isChinese set has been made. Never set back.
    static inline int32_t changeType = 2;
    std::unordered_map<std::string, engine::SpriteRef> ht;  // picture set by name; first wins

    void Awake() override;
    void OnDestroy() override;
    std::string describe() const override;
    static void describeMethods(engine::MethodTable& t);

    // 1 (Chinese) or 2 (English), from the player's region read now (language/region.h):
    // Chinese in the home region. Without an answer the region counts as overseas (2).
    static int getLanguageType();
    // The text to show for an authored text: its row's text in the shown language, or the
    // text itself when no row has it in the authoring column.
    static std::string getLanguageText(const std::string& str);
    // Translates `gopart` and everything under it, active or not (see the .cpp for the rules).
    void changeTextPart(engine::SceneObject* gopart);
    // Translates the subtree of the active object named "Canvas"; logs and does nothing when
    // there is none.
    void changeText();
    // The picture set's sprite of the same name as the image's, if there is one.
    void changeEnglishImage(engine::Image* img);

  private:
    void loadPictureSet();
    void changeButton(engine::Button& button);
};

}  // namespace language
