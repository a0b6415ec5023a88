#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "engine/net/downloads.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"

namespace engine {
class Image;
class SceneObject;
class Text;
}  // namespace engine

namespace ads {

// The native ad description as the host sends it: "key,value" entries separated by ";".
// Entries with an empty key (a trailing or doubled ";") are skipped, a value ending in
// ".short.webp" loses every ".short.webp" it holds (the network's thumbnail suffix; the
// address without it is the full picture). A key without "," has an empty value; a repeated
// key keeps its last value.
std::map<std::string, std::string> parseNativeDescription(const std::string& description);

// A self-rendered native ad: the host's ad network supplies the content (caption, logo and
// picture addresses) and the game draws it with its own widgets. On each activation the view
// hides its ad, measures where its ad area and click button sit on the screen and sends them
// to the host; the description that comes back shows the ad (hiding every other native view),
// and its pictures are downloaded into the view's images.
class Native_Selfad : public engine::Behaviour<Native_Selfad> {
  public:
    static constexpr const char* kTypeName = "Native_Selfad";

    // ---- settings
    engine::Ref<engine::Text> adtext;  // the description's caption
    engine::Ref<engine::Image> logo;   // the ad network's logo
    engine::Ref<engine::Image> bg;     // the ad area and its main picture; shown as a whole
    engine::Ref<engine::SceneObject> clickBtn;  // must be set; its image gets the background
    std::string posid = "0";
    int32_t adIndex = 0;
    std::string btnbgname;  // picture in the packaged raw-file folder, without ".png"

    // Every view ever activated, by its object's id (value: the view's component id). Entries
    // are never removed; a destroyed view is skipped because it is gone.
    static inline std::map<uint64_t, uint64_t> allAd;

    // ---- state
    float sw = 0.0f;  // root canvas size in canvas units, measured at each activation
    float sh = 0.0f;
    std::string adstr;
    std::optional<std::string> btnstr;

    void OnEnable() override;
    void iv();
    void flushAd();
    void onAdClick();
    // The description receiver handed to the ad manager.
    void onDescription(std::optional<std::string> description);

    static void describeMethods(engine::MethodTable& t);
    static void describeReferences(engine::ReferenceTable& r);
    std::string describe() const override;

    // "left;top;width;height" in screen pixels for an object with a rectangle, measured
    // against a root canvas of `canvasW` x `canvasH` canvas units.
    static std::string geometryString(engine::SceneObject& o, float canvasW, float canvasH);

  private:
    engine::Routine downloadInto(engine::Ref<engine::Image> target, engine::DownloadRef d,
                                 bool traceSprite);
    void startDownload(engine::Image* image, const std::string& url, bool traceSprite);
    engine::SceneObject* rootCanvas() const;
    // Each image's latest download, by the image's component id: an image that asks for
    // another picture gives up the one it was waiting for, and only its latest is shown.
    std::map<uint64_t, engine::DownloadRef> latest_;
};

}  // namespace ads
