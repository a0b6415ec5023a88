#pragma once

namespace engine {
class Engine;
}

namespace language {
class GDPR;
class LanguageManager;
}  // namespace language

namespace game {

// The game's display name, as the consent panel and the wordmark show it, and its Chinese name.
inline constexpr const char* kGameName = "Slime Toys";
inline constexpr const char* kGameNameChinese = "解压史莱姆";

// The root "LanguageManager": the scenes are authored in English, labels it translates get the
// game's CJK face, and its picture set is the Chinese versions of the pictures that carry
// words, packaged in "chinese/UI 2.0" (registered in the engine's resources once per engine).
// `printTexts` switches the text collection tool's file on. Inside Engine::LoadScene, after
// the ad manager.
language::LanguageManager& buildLanguageManager(engine::Engine& engine, bool printTexts);

// The ad test panel's title in the Chinese region.
inline constexpr const char* kAdTestTitleChinese = "广告测试面板";

// Marks what follows the language in the built shell and toys: the shell's canvas translates
// once before its first frame, labels whose panel shows and hides translate on every showing,
// padded captions get their fixed alternatives, and the age badge and the loading cover
// (Chinese_show) show only in the Chinese region, whenever something shows them. Inside
// Engine::LoadScene, after the shell and the toys.
void bindInterfaceLanguage(engine::Engine& engine);

// The same for the ad test panel's scene: its title, its native ad card's words and the
// corner badge in the region's language. Inside Engine::LoadScene, after the panel.
void bindAdTestLanguage(engine::Engine& engine);

// The consent panel, root "GDPR" (its own canvas above everything): a dimmed backdrop that
// takes every touch, the panel with "Title", "Consent" and "OKButton" (-> ClosePanel).
// Inside Engine::LoadScene.
language::GDPR& buildConsentPanel(engine::Engine& engine);

}  // namespace game
