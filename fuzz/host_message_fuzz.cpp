// Messages from the host: any method names and arguments reach the ad manager (with a native
// view's description receiver waiting) without a crash, and what the log echoes stays short.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ads/ad_manager.h"
#include "ads/native_selfad.h"
#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"
#include "platform/host/headless_host.h"

namespace {

// A receiver of native descriptions that parses each as the view does.
struct Receiver : engine::Behaviour<Receiver> {
    static constexpr const char* kTypeName = "Receiver";
    void description(std::optional<std::string> d) {
        if (!d) return;
        for (const auto& [key, value] : ads::parseNativeDescription(*d))
            if (key.empty()) std::abort();  // empty keys are skipped
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ads::ADManager::_instance = nullptr;
    engine::Engine e;
    platform::HeadlessHost host;
    e.setHost(&host);
    size_t longest = 0;
    e.log().addSink([&](std::string_view line) { longest = std::max(longest, line.size()); });
    Receiver* receiver = nullptr;
    e.LoadScene([&](engine::Engine& en) {
        auto& o = en.CreateObject("ADManager");
        o.AddComponent<ads::ADManager>();
        auto& canvas = en.CreateObject("Canvas_AD", &o);
        canvas.AddComponent<engine::Canvas>();
        en.CreateObject("ADTest", &canvas);
        receiver = en.CreateObject("Receiver").AddComponent<Receiver>();
    });
    e.tick(0.0f);
    if (ads::ADManager::_instance)
        ads::ADManager::_instance->showNativeImage(
            ads::DescriptionCallback::of(*receiver, &Receiver::description));
    // Messages: "method\nargument" records, split at zero bytes.
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    size_t from = 0;
    for (int n = 0; from <= all.size() && n < 16; ++n) {
        size_t end = all.find('\0', from);
        if (end == std::string_view::npos) end = all.size();
        std::string_view record = all.substr(from, end - from);
        size_t nl = record.find('\n');
        std::string method(record.substr(0, nl));
        std::string arg(nl == std::string_view::npos ? std::string_view() : record.substr(nl + 1));
        host.post(std::move(method), std::move(arg));
        from = end + 1;
    }
    host.deliverInbound(e);
    e.tick(1.0f / 60.0f);
    // Lines that echo a message stay within their cut (the name and argument at 200 bytes
    // each, the address at 2048) whatever came in.
    if (longest > 4096) std::abort();
    e.setHost(nullptr);
    return 0;
}
