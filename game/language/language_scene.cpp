#include "game/language/language_scene.h"

#include <string>

#include "engine/render/font.h"
#include "engine/render/font_asset.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "game/language/word_pictures.h"
#include "game/screen_canvas.h"
#include "game/shell/shell_pictures.h"
#include "language/chinese_show.h"
#include "language/gdpr.h"
#include "language/item_transalte.h"
#include "language/language_manager.h"
#include "language/translate_object.h"

namespace game {

namespace {

const glm::vec4 kPanel{0.17f, 0.11f, 0.23f, 0.97f};
const glm::vec4 kKey{0.98f, 0.47f, 0.70f, 1.0f};
const glm::vec4 kDim{0.05f, 0.02f, 0.08f, 0.78f};
const glm::vec4 kWhite{1.0f};

// The packaged folder of the interface's Chinese pictures.
constexpr const char* kChineseUi = "chinese/UI 2.0";

engine::Text& label(engine::Engine& e, engine::SceneObject* parent, const std::string& name,
                    glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pos, glm::vec2 size,
                    const std::string& words, int fontSize) {
    engine::SceneObject& o =
        engine::uiRect(e, name, parent, anchorMin, anchorMax, {0.5f, 0.5f}, pos, size);
    auto* t = o.AddComponent<engine::Text>();
    t->text = words;
    t->fontSize = fontSize;
    t->color = kWhite;
    return *t;
}

void fixedAlternative(engine::Engine& e, const char* path, const char* words) {
    if (engine::SceneObject* o = e.FindPath(path))
        o->AddComponent<language::ItemTransalte>()->transstr = words;
}

}  // namespace

language::LanguageManager& buildLanguageManager(engine::Engine& e, bool printTexts) {
    engine::Resources& packaged = e.resources();
    if (!packaged.hasFolder(kChineseUi))
        packaged.addSprites(kChineseUi, [] {
            return std::vector<engine::SpriteRef>{makeWordmarkSprite(kGameNameChinese)};
        });
    engine::SceneObject& o = e.CreateObject("LanguageManager");
    auto* m = o.AddComponent<language::LanguageManager>();
    m->isChinese = false;
    m->font = engine::makeFontAsset(engine::Font::defaultPath());
    m->printTextArrr = printTexts;
    return *m;
}

void bindInterfaceLanguage(engine::Engine& e) {
    if (engine::SceneObject* canvas = e.FindPath("Canvas"))
        canvas->AddComponent<language::TranslateObject>();
    // The loading cover of the domestic build stands over the shell: its own root.
    if (engine::SceneObject* cover = e.FindPath("LoadingCover"))
        cover->AddComponent<language::TranslateObject>();
    // The mixer's panel, its own root too: translated when it first opens, rows included (the
    // mixer spawns them at start-up, before).
    if (engine::SceneObject* mixer = e.FindPath("MixerCanvas"))
        mixer->AddComponent<language::TranslateObject>();
    // Captions padded for the icon beside them: not table texts, each has its own alternative.
    fixedAlternative(e, "Canvas/BottomScroll/OpenButton/Text", "  玩具");
    fixedAlternative(e, "Canvas/Menu/Panel/ResumeButton/Text", "   继续");
    // The game's badge in the ad layer's corner carries the name: the Chinese one is its fixed
    // alternative.
    if (engine::SceneObject* logo = e.FindPath("ADManager/Canvas_AD/Image"))
        if (auto* im = logo->GetComponent<engine::Image>()) {
            im->sprite = makeNamedLogoSprite(kGameName);
            logo->AddComponent<language::ItemTransalte>()->trancsprite =
                makeNamedLogoSprite(kGameNameChinese);
        }
    // What only the Chinese region sees keeps to it whenever it is shown: the age badge (its
    // guoneishow decides once, before its first frame, and brings the loading cover) and that
    // cover.
    for (const char* path : {"Canvas/TopBar/AgeBadge", "LoadingCover"})
        if (engine::SceneObject* o = e.FindPath(path))
            o->AddComponent<language::Chinese_show>()->chinaShow = language::showType::chinese_show;
    // The slime's own keys show and hide with the slime.
    if (engine::SceneObject* marble = e.FindPath("SlimeToy/SlimeCanvas/SlimeScrollView/"
                                                 "MarbleButton/Text"))
        marble->AddComponent<language::TranslateObject_enable>();
}

void bindAdTestLanguage(engine::Engine& e) {
    if (engine::SceneObject* title = e.FindPath("Canvas/Title"))
        title->AddComponent<language::ItemTransalte>()->transstr = kAdTestTitleChinese;
    // The native ad card's words (its "Ad" tag), when the card is first shown.
    if (engine::SceneObject* card = e.FindPath("Canvas/NativeImg"))
        card->AddComponent<language::TranslateObject>();
    // The badge in the ad layer's corner (the Chinese region's only) names the game.
    if (engine::SceneObject* logo = e.FindPath("ADManager/Canvas_AD/Image"))
        if (auto* im = logo->GetComponent<engine::Image>()) {
            im->sprite = makeNamedLogoSprite(kGameName);
            logo->AddComponent<language::ItemTransalte>()->trancsprite =
                makeNamedLogoSprite(kGameNameChinese);
        }
}

language::GDPR& buildConsentPanel(engine::Engine& e) {
    engine::SceneObject& root =
        engine::uiRect(e, "GDPR", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    game::addScreenCanvas(root, 200);  // above the shell and the ad layer
    auto* gdpr = root.AddComponent<language::GDPR>();
    root.AddComponent<engine::ModalPanel>();  // shown, it takes every touch: no toy sees one
    gdpr->gameName = kGameName;

    // The backdrop is a control over the whole screen: presses land on it, not on the keys,
    // toys or slime behind it.
    engine::SceneObject& blocker =
        engine::uiRect(e, "Blocker", &root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    blocker.AddComponent<engine::Image>()->color = kDim;
    blocker.AddComponent<engine::Button>()->transition = engine::Button::Transition::None;

    engine::SceneObject& panel = engine::uiRect(e, "Panel", &root, {0.5f, 0.5f}, {0.5f, 0.5f},
                                                {0.5f, 0.5f}, {0, 0}, {940, 1320});
    auto* plate = panel.AddComponent<engine::Image>();
    plate->sprite = makePanelSprite(40);
    plate->type = engine::Image::Type::Sliced;
    plate->color = kPanel;
    gdpr->titleText = &label(e, &panel, "Title", {0, 1}, {1, 1}, {0, -90}, {-80, 110}, "", 56);
    engine::Text& consent =
        label(e, &panel, "Consent", {0, 0}, {1, 1}, {0, 60}, {-120, -460}, "", 40);
    consent.alignment = engine::Text::Align::Left;
    consent.verticalAlignment = engine::Text::VerticalAlign::Top;
    consent.lineSpacing = 1.15f;
    gdpr->consentText = &consent;

    engine::SceneObject& ok =
        engine::uiRect(e, "OKButton", &panel, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 70}, {380, 140});
    auto* key = ok.AddComponent<engine::Image>();
    key->sprite = makeButtonSprite();
    key->type = engine::Image::Type::Sliced;
    key->color = kKey;
    label(e, &ok, "Text", {0, 0}, {1, 1}, {0, 0}, {0, 0}, "OK", 52);
    ok.AddComponent<engine::Button>()->addListener(gdpr, &language::GDPR::ClosePanel);
    return *gdpr;
}

}  // namespace game
