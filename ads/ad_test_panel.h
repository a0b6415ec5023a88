#pragma once
#include <string>

#include "engine/scene/component.h"

namespace engine {
class SceneObject;
}

namespace ads {

// The ad test panel: one key per request of the ad manager, so that the host's ad SDKs can be
// tried on a device, and a start-up sequence of game events (entered at once; the menu hides
// at 2 s and comes back at 4 s with the end of a game).
class Demo : public engine::Behaviour<Demo> {
  public:
    static constexpr const char* kTypeName = "Demo";
    engine::Ref<engine::SceneObject> menu;
    engine::Ref<engine::SceneObject> nativeImg;

    void Awake() override;
    void Start() override;

    void showInsert();
    void showInsertid(const std::string& id);
    void showInsertSize();
    void showInsertVideo();
    void showVideo();
    void showBanner();
    void hideBanner();
    void showNative();
    void hidNative();
    void nativeImageBtnClicked();
    void onEvent();
    void adaction();
    void haoping();
    void slts();
    void more();
    void yszc();
    void exitgame();
    void enterGameCenter();
    void showNativeImg();

    static void describeMethods(engine::MethodTable& t);
    static void describeReferences(engine::ReferenceTable& r);

  private:
    void hide();
    void show();
};

// The platform SDK's entry point: one instance, made at first use. Nothing calls it yet.
class SDKPlatformManager {
  public:
    static SDKPlatformManager* getInstance();
    void SDKInit() {}
    static inline SDKPlatformManager* _instance = nullptr;
};

// Kept for the scenes that carry it; it does nothing.
class ImageDownloadHelper : public engine::Behaviour<ImageDownloadHelper> {
  public:
    static constexpr const char* kTypeName = "ImageDownloadHelper";
};

// Writes the four corners of its object's rectangle to the log before its first frame.
class NewBehaviourScript : public engine::Behaviour<NewBehaviourScript> {
  public:
    static constexpr const char* kTypeName = "NewBehaviourScript";
    void Start() override;
};

}  // namespace ads
