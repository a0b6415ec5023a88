#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/ad_manager.h"
#include "engine/render/font_asset.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "game/subsystem_links.h"
#include "language/language_manager.h"
#include "platform/host/headless_host.h"
#include "tools/file_manager.h"

namespace langtest {

inline engine::SpriteRef sprite(const std::string& name, int w = 0, int h = 0, int texW = 64,
                                int texH = 32) {
    auto tex = std::make_shared<engine::Texture>();
    tex->name = name;
    tex->width = texW;
    tex->height = texH;
    tex->rgba.assign(static_cast<size_t>(texW * texH * 4), 255);
    auto s = std::make_shared<engine::Sprite>();
    s->name = name;
    s->texture = tex;
    s->w = w;
    s->h = h;
    return s;
}

// A host whose getLanguageType fails (as a host that lacks the method).
struct SilentHost : platform::HeadlessHost {
    std::optional<int> queryInt(std::string_view method) override {
        if (method == "getLanguageType") return std::nullopt;
        return HeadlessHost::queryInt(method);
    }
};

// An engine with the recording host, an ad manager of a region and a language manager with a
// font of its own. The statics that outlive a manager are set back for every test.
struct LanguageFixture : ::testing::Test {
    engine::Engine e;
    platform::HeadlessHost host;
    ads::ADManager* ad = nullptr;
    language::LanguageManager* lm = nullptr;
    engine::FontRef managerFont = std::make_shared<engine::FontAsset>(
        engine::FontAsset{"manager", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"});
    engine::FontRef authoredFont =
        std::make_shared<engine::FontAsset>(engine::FontAsset{"authored", "authored.ttf"});

    void SetUp() override {
        ads::ADManager::_instance = nullptr;
        language::LanguageManager::_instance = nullptr;
        language::LanguageManager::changeType = 2;
        tools::FileManager::addht.clear();
        game::linkSubsystems();  // the manager reads the ad manager's region, as in the game
        e.setHost(&host);
    }
    void TearDown() override { language::LanguageManager::changeType = 2; }

    // Builds the two managers (and `more` inside the same scene), then runs the start-up frame.
    void make(ads::gnhw region, bool isChinese = false,
              const std::function<void(engine::Engine&)>& more = {}) {
        e.LoadScene([&](engine::Engine& en) {
            ad = en.CreateObject("ADManager").AddComponent<ads::ADManager>();
            ad->Locale_area = region;
            lm = en.CreateObject("LanguageManager").AddComponent<language::LanguageManager>();
            lm->isChinese = isChinese;
            lm->font = managerFont;
            if (more) more(en);
        });
        e.tick(0.0f);
    }

    // A label with an authored text and font, under `parent`.
    engine::Text& label(const std::string& name, engine::SceneObject* parent,
                        const std::string& text) {
        auto* t = e.CreateObject(name, parent).AddComponent<engine::Text>();
        t->text = text;
        t->font = authoredFont;
        return *t;
    }
    int logCount(const std::string& line) {
        int n = 0;
        for (const auto& l : e.log().history())
            n += l == line;
        return n;
    }
};

}  // namespace langtest
