/*
 * Forwards test keys to the ad manager and plays a short start-up sequence of game events. The
 * handlers that need the manager fetch it through ads() on each press and do nothing when it is
 * absent, so the panel can stand in a scene without it. Callbacks handed over are bound to the
 * panel, which lets the manager skip them once the panel is destroyed. A rectangle logger and a
 * lazily made singleton stand beside it, independent of the ads.
 */
#include "ads/ad_test_panel.h"

#include <cstdio>

#include "ads/ad_manager.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/widgets.h"

namespace ads {

namespace {
// Null until a manager's Awake has run and again after that manager is destroyed, so the result is
// checked at each use and not kept.
ADManager* ads() {
    return ADManager::_instance;
}

// The engine's default text of a vector: "(x, y, z)" with two decimals.
std::string vectorText(const glm::vec3& v) {
    // For example (1, 2.5, -3) becomes "(1.00, 2.50, -3.00)". Very large values are cut at the
    // buffer's end, as snprintf does not write past the size given.
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", static_cast<double>(v.x),
                  static_cast<double>(v.y), static_cast<double>(v.z));
    return buf;
}
}  // namespace

void Demo::describeMethods(engine::MethodTable& t) {
    t.add("hide", &Demo::hide);
    t.add("show", &Demo::show);
    t.add("showInsert", &Demo::showInsert);
    t.add("showInsertid", &Demo::showInsertid);
    t.add("showInsertSize", &Demo::showInsertSize);
    t.add("showInsertVideo", &Demo::showInsertVideo);
    t.add("showVideo", &Demo::showVideo);
    t.add("showBanner", &Demo::showBanner);
    t.add("hideBanner", &Demo::hideBanner);
    t.add("showNative", &Demo::showNative);
    t.add("hidNative", &Demo::hidNative);
    t.add("nativeImageBtnClicked", &Demo::nativeImageBtnClicked);
    t.add("onEvent", &Demo::onEvent);
    t.add("adaction", &Demo::adaction);
    t.add("haoping", &Demo::haoping);
    t.add("slts", &Demo::slts);
    t.add("more", &Demo::more);
    t.add("yszc", &Demo::yszc);
    t.add("exitgame", &Demo::exitgame);
    t.add("enterGameCenter", &Demo::enterGameCenter);
    t.add("showNativeImg", &Demo::showNativeImg);
}

void Demo::describeReferences(engine::ReferenceTable& r) {
    r.add(&Demo::menu);
    r.add(&Demo::nativeImg);
}

void Demo::Awake() {
    engine().screen().orientation = engine::Screen::Orientation::AutoRotation;
}

void Demo::Start() {
    // The methods are named by string, so keep these two in step with the entries in
    // describeMethods.
    Invoke("hide", 2.0f);
    Invoke("show", 4.0f);
    if (ADManager* ad = ads()) ad->enterGame();
}

void Demo::hide() {
    if (menu) menu->SetActive(false);
}

void Demo::show() {
    if (menu) menu->SetActive(true);
    if (ADManager* ad = ads()) ad->gameOver();
}

void Demo::showInsert() {
    if (ADManager* ad = ads()) ad->showInsert();
}
void Demo::showInsertid(const std::string& id) {
    if (ADManager* ad = ads()) ad->showInsertId(id);
}
void Demo::showInsertSize() {
    if (ADManager* ad = ads()) ad->showInsertCloseSize(50);
}
void Demo::showInsertVideo() {
    if (ADManager* ad = ads()) ad->showFullScreenVideo();
}
void Demo::showVideo() {
    // The failure callback is empty, so a failed or closed video runs nothing of this panel. With
    // ads off the reward can run before this call returns.
    if (ADManager* ad = ads())
        ad->showVideo(Callback<>::of(*this, [this] { engine().log("这里写获得奖励的方法"); }),
                      Callback<>());
}
void Demo::showBanner() {
    // The manager keeps this callback for later closings too, until another showBanner with a
    // callback replaces it.
    if (ADManager* ad = ads())
        ad->showBanner(Callback<>::of(*this, [this] { engine().log("=onclose=="); }));
}
void Demo::hideBanner() {
    if (ADManager* ad = ads()) ad->hideBanner();
}
void Demo::showNative() {
    if (ADManager* ad = ads()) ad->showNative(30, 10, 40);
}
void Demo::hidNative() {
    if (ADManager* ad = ads()) ad->hideNative();
}
void Demo::nativeImageBtnClicked() {
    if (ADManager* ad = ads()) ad->nativeImageBtnClicked();
}
void Demo::onEvent() {
    if (ADManager* ad = ads()) ad->onEvent("enterGame");
}
void Demo::adaction() {
    if (ADManager* ad = ads()) ad->sendAdAction("1");
}
void Demo::haoping() {
    if (ADManager* ad = ads()) ad->haoping();
}
void Demo::slts() {
    // No content: the host's argument cannot be null, so it gets an empty text.
    if (ADManager* ad = ads()) ad->showslts(16, std::string());
}
void Demo::more() {
    if (ADManager* ad = ads()) ad->more();
}
void Demo::yszc() {
    if (ADManager* ad = ads()) ad->yizc();
}
void Demo::exitgame() {
    if (ADManager* ad = ads()) ad->exitGame();
}
void Demo::enterGameCenter() {
    if (ADManager* ad = ads())
        ad->enterVivoGameCenter(Callback<>::of(*this, [this] { engine().log("获得奖励"); }));
}
void Demo::showNativeImg() {
    // Only shows the object; no request goes to the manager.
    if (nativeImg) nativeImg->SetActive(true);
}

SDKPlatformManager* SDKPlatformManager::getInstance() {
    static SDKPlatformManager instance;  // lives for the whole run
    // A pointer already set in the public _instance wins over the local object.
    if (!_instance) _instance = &instance;
    return _instance;
}

void NewBehaviourScript::Start() {
    auto* rt = object().GetComponent<engine::RectTransform>();
    if (!rt) return;
    for (const glm::vec3& corner : rt->GetWorldCorners())
        engine().log(vectorText(corner));
}

}  // namespace ads
