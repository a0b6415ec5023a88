// The simulated host's own native ad speaks the phone's language: its key and its title are
// Chinese for a phone in Chinese, English otherwise, with or without its picture server.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ads/ad_manager.h"
#include "ads/native_selfad.h"
#include "engine/scene/engine.h"
#include "platform/host/ad_picture_server.h"
#include "platform/host/desktop_host.h"

namespace {

TEST(NativeAdWords, TheHostsOwnAdIsInThePhonesLanguage) {
    struct Case {
        int languageType;
        const char* key;
        const char* title;
    };
    const Case cases[] = {{1, "立即试玩", "奶茶大冲刺"}, {2, "Play now", "Bubble Tea Rush"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.languageType);
        engine::Engine e;
        ads::ADManager::_instance = nullptr;
        platform::DesktopHost host(e, platform::HostSettings{1, c.languageType}, {});
        e.setHost(&host);
        ads::ADManager* ad = nullptr;
        e.LoadScene([&](engine::Engine& en) {
            ad = en.CreateObject("ADManager").AddComponent<ads::ADManager>();
        });
        std::vector<std::string> got;
        ad->showNativeImage(ads::DescriptionCallback::make(
            0, [&](std::optional<std::string> d) { got.push_back(d.value_or("none")); }));
        host.deliverInbound(e);
        e.tick(0.1f);
        ASSERT_EQ(got.size(), 1u);
        auto fields = ads::parseNativeDescription(got[0]);
        EXPECT_EQ(fields["clickBnText"], c.key);
        EXPECT_EQ(fields["title"], c.title);
        EXPECT_NE(fields["img"].find("http://127.0.0.1:"), std::string::npos);
        ads::ADManager::_instance = nullptr;
    }
    // The server's own description, both ways.
    platform::AdPictureServer server;
    ASSERT_TRUE(server.running());
    EXPECT_NE(server.nativeDescription(true).find("clickBnText,立即试玩;"), std::string::npos);
    EXPECT_EQ(server.nativeDescription(true).find("Play"), std::string::npos);
    EXPECT_NE(server.nativeDescription(false).find("clickBnText,Play now;"), std::string::npos);
}

}  // namespace
