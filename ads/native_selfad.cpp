/*
 * Carries one native ad view from activation to drawn pictures. OnEnable measures the canvas,
 * hides the ad area and schedules iv, which sends the measured rectangles to the ad manager with
 * onDescription as receiver. The reply shows the ad area and starts downloads, and downloadInto
 * puts each finished picture into its image. latest_ is shared by startDownload and downloadInto
 * to decide which result may still be shown. OnEnable has to come before iv, since sw and sh are 0
 * until then and would give rectangles of zero size.
 */
#include "ads/native_selfad.h"

#include <memory>

#include "ads/ad_manager.h"
#include "engine/core/log.h"
#include "engine/net/downloads.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/widgets.h"

namespace ads {

namespace {

constexpr std::string_view kShortWebp = ".short.webp";
// The description's addresses come from the ad network: a log line shows this much of one.
constexpr size_t kLoggedAddressBytes = 2048;

// Empty parts are kept and there is at least one part even for empty input, so callers may read
// element 0 unchecked: "a,b;" split at ";" gives "a,b" and "".
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        size_t at = s.find(sep, from);
        parts.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

}  // namespace

std::map<std::string, std::string> parseNativeDescription(const std::string& description) {
    std::map<std::string, std::string> out;
    for (const std::string& piece : split(description, ';')) {
        std::vector<std::string> kv = split(piece, ',');
        if (kv[0].empty()) continue;
        // Only the first two comma parts count, so a value ends at its own first comma: "img,a,b"
        // gives "a".
        std::string value = kv.size() > 1 ? kv[1] : std::string();
        // The ending is tested once, before anything is cut. The search then restarts from the
        // front after each cut, so an occurrence formed by joining the two sides goes too.
        if (value.size() >= kShortWebp.size() &&
            value.compare(value.size() - kShortWebp.size(), kShortWebp.size(), kShortWebp) == 0)
            for (size_t at; (at = value.find(kShortWebp)) != std::string::npos;)
                value.erase(at, kShortWebp.size());
        out[kv[0]] = std::move(value);
    }
    return out;
}

void Native_Selfad::describeMethods(engine::MethodTable& t) {
    t.add("iv", &Native_Selfad::iv);
    t.add("flushAd", &Native_Selfad::flushAd);
    t.add("onAdClick", &Native_Selfad::onAdClick);
}

void Native_Selfad::describeReferences(engine::ReferenceTable& r) {
    r.add(&Native_Selfad::adtext);
    r.add(&Native_Selfad::logo);
    r.add(&Native_Selfad::bg);
    r.add(&Native_Selfad::clickBtn);
}

std::string Native_Selfad::describe() const {
    bool shown = bg && bg->object().activeSelf();
    return std::string(shown ? "shown" : "hidden") + " posid=" + posid;
}

// Climbs to the topmost ancestor and searches down from there, so the result may be a canvas that
// is not above this view. Null when no active object in the tree has one.
engine::SceneObject* Native_Selfad::rootCanvas() const {
    engine::SceneObject* top = &object();
    while (top->parent())
        top = top->parent();
    engine::SceneObject* found = nullptr;
    top->walk([&](engine::SceneObject& o) {
        // The walk goes on after a match; testing `found` first keeps the earliest canvas.
        if (found || !o.activeInHierarchy()) return;
        if (o.GetComponent<engine::Canvas>()) found = &o;
    });
    return found;
}

void Native_Selfad::OnEnable() {
    // The canvas in canvas units: the screen divided by the canvas's scale.
    if (engine::SceneObject* canvas = rootCanvas()) {
        float k = canvas->GetComponent<engine::Canvas>()->scaleFactor();
        // Guards the divisions below. With a scale of 1.5, a screen 1080 wide gives sw = 720.
        if (k <= 0.0f) k = 1.0f;
        sw = static_cast<float>(engine().screen().width) / k;
        sh = static_cast<float>(engine().screen().height) / k;
    }
    engine().log(engine::formatFloat(sw) + ":" + engine::formatFloat(sh));
    engine().log("Native_Selfad OnEnable");
    // A repeated activation leaves the existing entry as it is.
    allAd.try_emplace(object().id(), id());
    if (bg) bg->object().SetActive(false);
    if (ADManager* ad = ADManager::_instance)
        ad->setTimeOut(Callback<>::of(*this, &Native_Selfad::iv), 0.01f);
    else
        Invoke("iv", 0.01f);
}

// Position comes from the world corners and size from the rectangle's own units. On a 1080-wide
// screen with a 720-unit canvas at scale 1.5, a rectangle 450 pixels wide is 300 units, sent as
// 1080 / 720 * 300 = 450. An object without a rectangle gives four zeros.
std::string Native_Selfad::geometryString(engine::SceneObject& o, float canvasW, float canvasH) {
    auto* rt = o.GetComponent<engine::RectTransform>();
    if (!rt) return "0;0;0;0";
    const engine::Screen& screen = o.engine().screen();
    const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
    auto corners = rt->GetWorldCorners();
    const glm::vec3& topLeft = corners[1];
    // The rectangle's own size, in canvas units: without the canvas's scale and its own.
    glm::vec4 r = rt->screenRect();
    float k = rt->canvasScale();
    glm::vec3 s = o.transform().localScale();
    // A local scale of 0 counts as 1, which avoids dividing by zero.
    float ownW = r.z / (k * (s.x != 0.0f ? s.x : 1.0f));
    float ownH = r.w / (k * (s.y != 0.0f ? s.y : 1.0f));
    float left = topLeft.x;
    // World y grows upwards but the result counts from the top edge: a corner at y 1800 on a
    // screen 1920 high gives 120.
    float top = h - topLeft.y;
    float width = canvasW != 0.0f ? w / canvasW * ownW : 0.0f;
    float height = canvasH != 0.0f ? h / canvasH * ownH : 0.0f;
    return engine::formatFloat(left) + ";" + engine::formatFloat(top) + ";" +
           engine::formatFloat(width) + ";" + engine::formatFloat(height);
}

void Native_Selfad::iv() {
    if (!clickBtn) {
        engine().log("Native_Selfad: no click button; nothing requested");
        return;
    }
    // A picture of the packaged raw files, by its name in the package.
    startDownload(clickBtn->GetComponent<engine::Image>(), "raw/" + btnbgname + ".png", false);
    engine().log(std::to_string(engine().screen().width) + "," +
                 std::to_string(engine().screen().height));
    // A view without an ad area still sends its request, with a zero rectangle.
    adstr = bg ? geometryString(bg->object(), sw, sh) : "0;0;0;0";
    // The button's string has a fifth field, the picture name, after the four numbers.
    btnstr = geometryString(*clickBtn, sw, sh) + ";" + btnbgname;
    engine().log(adstr);
    engine().log(*btnstr);
    if (ADManager* ad = ADManager::_instance)
        ad->showNativeImageId(DescriptionCallback::of(*this, &Native_Selfad::onDescription), posid,
                              adstr, *btnstr, adIndex);
}

void Native_Selfad::flushAd() {
    iv();
}

// No description leaves everything as it was: hidden after an activation, but still showing the
// previous ad after a flushAd.
void Native_Selfad::onDescription(std::optional<std::string> description) {
    if (!description || description->empty()) return;
    if (bg) bg->object().SetActive(true);
    std::map<std::string, std::string> ad = parseNativeDescription(*description);
    // One native ad at a time: every other view that shows one hides it.
    for (const auto& [objectId, viewId] : allAd) {
        if (viewId == id()) continue;
        // Entries hold ids, not pointers, and outlive their views, so each link from the id to the
        // ad area is checked before use.
        auto* other = engine::componentCast<Native_Selfad>(engine().componentById(viewId));
        if (!other || other->destroyed() || !other->bg || other->bg->destroyed()) continue;
        engine::SceneObject& otherBg = other->bg->object();
        if (otherBg.activeSelf()) otherBg.SetActive(false);
    }
    auto value = [&](const char* key) {
        auto it = ad.find(key);
        return it == ad.end() ? std::string() : it->second;
    };
    // A caption key with an empty value clears the text, while a missing key keeps the old one.
    if (adtext && ad.count("clickBnText")) adtext->text = value("clickBnText");
    if (std::string logoUrl = value("logo"); !logoUrl.empty()) {
        engine().log(engine::cutText(logoUrl, kLoggedAddressBytes));
        startDownload(logo, logoUrl, true);
    }
    // "img" is preferred and "icon" is the fallback. With neither, the area stays visible with the
    // picture it had, and the caption and logo above are already applied.
    std::string picture = value("img");
    if (!picture.empty()) {
        engine().log("img：" + engine::cutText(picture, kLoggedAddressBytes));
    } else {
        picture = value("icon");
        if (picture.empty()) return;
        engine().log("icon:" + engine::cutText(picture, kLoggedAddressBytes));
    }
    startDownload(bg, picture, true);
}

void Native_Selfad::onAdClick() {
    if (ADManager* ad = ADManager::_instance) ad->nativeImageBtnClicked();
    if (bg) bg->object().SetActive(false);
}

// A null image is ignored, so callers can pass references that were not set in the scene.
void Native_Selfad::startDownload(engine::Image* image, const std::string& url, bool traceSprite) {
    if (!image) return;
    // The picture is kept no larger than twice the image's size on the screen each way.
    engine::PictureCap cap;
    if (auto* rt = image->object().GetComponent<engine::RectTransform>()) {
        const glm::vec4 r = rt->screenRect();
        cap = engine::PictureCap::forView(r.z, r.w);
    }
    engine::Downloads& downloads = engine().downloads();
    // This is a reference into the map, so assigning to it below records the new download. The old
    // one's coroutine then finds a different entry and shows nothing.
    engine::DownloadRef& latest = latest_[image->id()];
    if (latest) downloads.cancel(latest);
    latest = downloads.get(url, cap);
    StartCoroutine(downloadInto(image, latest, traceSprite));
}

// The image and the download are taken by value because the coroutine outlives the call that
// started it.
engine::Routine Native_Selfad::downloadInto(engine::Ref<engine::Image> target,
                                            engine::DownloadRef d, bool traceSprite) {
    // A named awaitable: g++ 12 destroys a temporary holding a std::function twice when it is
    // awaited in place.
    engine::WaitUntil finished{[d] { return d->done(); }};
    co_await finished;
    // A failed download has been logged and traced; the image keeps the picture it had.
    if (!d->ok()) co_return;
    // A picture that is no longer the image's latest is not shown over the newer one's place.
    auto latest = latest_.find(target.id());
    if (latest == latest_.end() || latest->second != d) co_return;
    // Erased before the image is checked, so the entry goes even if the image was destroyed during
    // the wait.
    latest_.erase(latest);
    engine::Image* image = target;
    if (!image || image->destroyed()) co_return;
    engine::SpriteRef sprite = engine::spriteFromTexture(d->texture());
    if (traceSprite)
        engine().log(sprite->name + " (Sprite " + std::to_string(sprite->w) + "x" +
                     std::to_string(sprite->h) + ")");
    // Stays after the log, which still reads the sprite that is moved from here.
    image->sprite = std::move(sprite);
}

}  // namespace ads
