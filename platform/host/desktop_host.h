#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/ref.h"
#include "platform/host/ad_picture_server.h"
#include "platform/host/simulated_ad_host.h"

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine

namespace platform {

class HostOverlayArrangement;

struct DesktopHostOptions {
    float rewardSeconds = 5.0f;  // a rewarded video pays after this many unscaled seconds
    float toastSeconds = 2.5f;
    // What the native ad network "delivers" for a self-rendered native ad. Empty: the host's
    // own ad, whose pictures its loopback picture server gives out.
    std::string nativeDescription;
    bool servePictures = true;  // start the loopback picture server
};

// The simulated host (simulated_ad_host.h) drawn with the engine's interface objects, so that
// every ad flow can be seen on the desktop. The overlay is one persistent root object,
// "HostOverlay", drawn above the game's canvases. It may outlive this host or die before it:
// both sides check.
class DesktopHost : public SimulatedAdHost {
  public:
    explicit DesktopHost(engine::Engine& engine, HostSettings settings = {},
                         DesktopHostOptions options = {});
    ~DesktopHost() override;
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    engine::SceneObject* overlay() const;
    // A named part of the overlay ("Banner", "Interstitial", "FullScreenVideo", "RewardedVideo",
    // "Native", "Message", "Toast"), or nothing when the overlay is gone.
    engine::SceneObject* part(const std::string& name) const;
    bool showing(const std::string& name) const override;

  protected:
    void show(const std::string& name, bool on) override;
    void caption(Caption part, const std::string& text) override;

  private:
    friend class HostOverlayArrangement;
    void build();
    // Fits the cards to the screen's shape (true: wider than tall), when it changed.
    void arrange(bool landscape);
    void setText(const std::string& name, const std::string& text);

    engine::Ref<engine::SceneObject> root_;
    int arranged_ = -1;  // the shape arranged last: 0 portrait, 1 landscape, -1 none yet
    // The overlay's link back to this host; cleared by the overlay when it goes, which may be
    // with the engine.
    engine::Ref<HostOverlayArrangement> link_;
    std::unique_ptr<AdPictureServer> pictures_;
};

}  // namespace platform
