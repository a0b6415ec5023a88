#include "platform/host/desktop_host.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <variant>

#include "engine/render/sprite_makers.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"

namespace platform {

// Fits the overlay's cards to the screen's shape, portrait or landscape, whenever it turns.
class HostOverlayArrangement : public engine::Behaviour<HostOverlayArrangement> {
  public:
    static constexpr const char* kTypeName = "HostOverlayArrangement";
    std::shared_ptr<DesktopHost*> host;
    void Update() override {
        if (host && *host) (*host)->arrange(engine().screen().landscape());
    }
};

namespace {

using HostRef = std::shared_ptr<DesktopHost*>;

// The look of a phone's ad network: neutral greys and an ad network's blue, so that the
// simulated ads read as foreign to the game they cover.
const glm::vec4 kDim{0.0f, 0.0f, 0.0f, 0.6f};
const glm::vec4 kBlack{0.0f, 0.0f, 0.0f, 1.0f};
const glm::vec4 kPanel{0.97f, 0.97f, 0.98f, 1.0f};
const glm::vec4 kStrip{0.22f, 0.24f, 0.29f, 1.0f};
const glm::vec4 kAction{0.16f, 0.45f, 0.92f, 1.0f};
const glm::vec4 kBadge{0.98f, 0.76f, 0.18f, 1.0f};
const glm::vec4 kPicture{0.80f, 0.86f, 0.94f, 1.0f};
const glm::vec4 kWhite{1.0f};
const glm::vec4 kInk{0.1f, 0.1f, 0.1f, 1.0f};

// A white rounded plate, drawn Sliced: its 20 px corners keep their size on any box.
engine::SpriteRef roundedPlate() {
    constexpr int kRadius = 20;
    auto plate = engine::makeRoundedRectSprite(64, kRadius, "host_plate");
    auto sliced = std::make_shared<engine::Sprite>(*plate);
    sliced->border = glm::vec4(kRadius + 2.0f);
    return sliced;
}

void round(engine::SceneObject& o) {
    static const engine::SpriteRef plate = roundedPlate();
    if (auto* im = o.GetComponent<engine::Image>()) {
        im->sprite = plate;
        im->type = engine::Image::Type::Sliced;
    }
}

// A rectangle inside `parent`: anchors as fractions of the parent, then offset and size in
// pixels (size added to the anchored span).
engine::SceneObject& box(engine::Engine& e, const std::string& name, engine::SceneObject* parent,
                         glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pos, glm::vec2 size,
                         const glm::vec4* color) {
    engine::SceneObject& o =
        engine::uiRect(e, name, parent, anchorMin, anchorMax, {0.5f, 0.5f}, pos, size);
    if (color) o.AddComponent<engine::Image>()->color = *color;
    return o;
}

engine::SceneObject& fill(engine::Engine& e, const std::string& name, engine::SceneObject* parent,
                          const glm::vec4* color) {
    return box(e, name, parent, {0, 0}, {1, 1}, {0, 0}, {0, 0}, color);
}

engine::Text& label(engine::Engine& e, engine::SceneObject* parent, const std::string& text,
                    int fontSize, glm::vec4 color) {
    engine::SceneObject& o = fill(e, "Label", parent, nullptr);
    auto* t = o.AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    return *t;
}

void button(engine::Engine& e, const std::string& name, engine::SceneObject* parent,
            const std::string& caption, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
            HostRef host, void (DesktopHost::*action)()) {
    engine::SceneObject& o = box(e, name, parent, anchor, anchor, pos, size, &kStrip);
    round(o);
    label(e, &o, caption, 40, kWhite);
    o.AddComponent<engine::Button>()->addListener([host, action] {
        if (*host) ((*host)->*action)();
    });
}

// The yellow "Ad" tag that ad networks put in a corner.
void adBadge(engine::Engine& e, engine::SceneObject* parent, glm::vec2 anchor, glm::vec2 pos,
             const char* caption) {
    engine::SceneObject& o = box(e, "AdBadge", parent, anchor, anchor, pos, {84, 52}, &kBadge);
    round(o);
    auto* t = o.AddComponent<engine::Text>();
    t->text = caption;
    t->fontSize = 34;
    t->color = kInk;
}

// A button-looking pill that does nothing: the ad's own call to action.
void actionPill(engine::Engine& e, engine::SceneObject* parent, glm::vec2 anchor, glm::vec2 pos,
                glm::vec2 size, const std::string& caption) {
    engine::SceneObject& o = box(e, "Action", parent, anchor, anchor, pos, size, &kAction);
    round(o);
    auto* t = o.AddComponent<engine::Text>();
    t->text = caption;
    t->fontSize = 40;
    t->color = kWhite;
}

}  // namespace

namespace {

SimulatedAdOptions adOptions(const DesktopHostOptions& o) {
    SimulatedAdOptions a;
    a.rewardSeconds = o.rewardSeconds;
    a.toastSeconds = o.toastSeconds;
    if (!o.nativeDescription.empty()) a.nativeDescription = o.nativeDescription;
    return a;
}

}  // namespace

DesktopHost::DesktopHost(engine::Engine& engine, HostSettings settings, DesktopHostOptions options)
    : SimulatedAdHost(engine, settings, adOptions(options)),
      self_(std::make_shared<DesktopHost*>(this)) {
    // Without a description of its own, the host's own ad, whose pictures its loopback server
    // gives out.
    if (options.nativeDescription.empty() && options.servePictures) {
        pictures_ = std::make_unique<AdPictureServer>();
        options_.nativeDescription =
            pictures_->nativeDescription(this->settings().languageType == 1);
    }
    build();
}

DesktopHost::~DesktopHost() {
    *self_ = nullptr;
}

void DesktopHost::build() {
    engine::Engine& e = engine_;
    engine::SceneObject& root = e.CreateObject("HostOverlay");
    rootId_ = root.id();
    e.DontDestroyOnLoad(root);
    auto* canvas = root.AddComponent<engine::Canvas>();
    canvas->sortingOrder = 1000;  // above every game canvas
    // Shrunk to fit as the game's canvases are, portrait or landscape: the banner keeps to the
    // strip the game leaves it and the cards stay whole on the screen.
    canvas->shrinkToFit = true;
    canvas->referenceResolution = kHostReferenceScreen;
    canvas->landscapeReferenceResolution = kHostLandscapeReferenceScreen;
    auto* rt = root.AddComponent<engine::RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    root.AddComponent<HostOverlayArrangement>()->host = self_;

    auto& banner = box(e, "Banner", &root, {0, 0}, {1, 0}, {0, kBannerStripHeight / 2},
                       {0, kBannerStripHeight}, &kPanel);
    label(e, &banner, hostWord(settings(), "banner"), 44, kInk);
    adBadge(e, &banner, {0, 1}, {62, -36}, hostWord(settings(), "ad"));
    actionPill(e, &banner, {1, 0.5f}, {-130, 0}, {200, 90}, hostWord(settings(), "open"));

    auto& insert = fill(e, "Interstitial", &root, &kDim);
    auto& insertPanel =
        box(e, "Panel", &insert, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {860, 1200}, &kPanel);
    round(insertPanel);
    // The advertised picture: a pale block in the upper part of the card.
    round(box(e, "Picture", &insertPanel, {0.5f, 1}, {0.5f, 1}, {0, -340}, {740, 480}, &kPicture));
    label(e, &insertPanel, hostWord(settings(), "interstitial"), 56, kInk);
    adBadge(e, &insertPanel, {0, 1}, {72, -56}, hostWord(settings(), "ad"));
    actionPill(e, &insertPanel, {0.5f, 0}, {0, 150}, {520, 120}, hostWord(settings(), "install"));
    button(e, "Close", &insertPanel, "X", {1, 1}, {-70, -70}, {100, 100}, self_,
           &DesktopHost::closeInterstitial);

    auto& full = fill(e, "FullScreenVideo", &root, &kBlack);
    label(e, &full, hostWord(settings(), "fullscreen"), 56, kWhite);
    button(e, "Close", &full, "X", {1, 1}, {-80, -80}, {110, 110}, self_,
           &DesktopHost::closeFullScreenVideo);

    auto& video = fill(e, "RewardedVideo", &root, &kBlack);
    label(e, &video, hostWord(settings(), "rewarded"), 56, kWhite);
    auto& countdown =
        box(e, "Countdown", &video, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -160}, {900, 100}, nullptr);
    label(e, &countdown, "", 44, kWhite);
    button(e, "Close", &video, "X", {1, 1}, {-80, -80}, {110, 110}, self_,
           &DesktopHost::closeRewardedVideo);

    auto& native =
        box(e, "Native", &root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 500}, {700, 300}, &kPanel);
    round(native);
    label(e, &native, hostWord(settings(), "native"), 44, kInk);
    adBadge(e, &native, {0, 1}, {62, -36}, hostWord(settings(), "ad"));

    auto& msg = fill(e, "Message", &root, &kDim);
    auto& msgPanel = box(e, "Panel", &msg, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {860, 600}, &kPanel);
    round(msgPanel);
    label(e, &msgPanel, "", 44, kInk);
    button(e, "OK", &msgPanel, hostWord(settings(), "ok"), {0.5f, 0}, {0, 90}, {300, 110}, self_,
           &DesktopHost::confirmMessage);

    const glm::vec4 toastColor{0.12f, 0.12f, 0.14f, 0.88f};
    auto& toastBox =
        box(e, "Toast", &root, {0.5f, 0}, {0.5f, 0}, {0, 360}, {900, 110}, &toastColor);
    round(toastBox);
    label(e, &toastBox, "", 40, kWhite);

    // As on a phone: a full-screen ad or a dialog takes every touch while it is up, the banner
    // and the native ad take those on them, and a toast takes none.
    for (const char* name : {"Interstitial", "FullScreenVideo", "RewardedVideo", "Message"})
        part(name)->AddComponent<engine::ModalPanel>();
    toastBox.GetComponent<engine::Image>()->raycastTarget = false;

    for (const char* name : {"Banner", "Interstitial", "FullScreenVideo", "RewardedVideo", "Native",
                             "Message", "Toast"})
        show(name, false);
}

void DesktopHost::arrange(bool landscape) {
    if (arranged_ == static_cast<int>(landscape)) return;
    arranged_ = static_cast<int>(landscape);
    // The cards that are taller than a landscape screen's 1080 units turn wide and low there.
    auto set = [this](const std::string& path, glm::vec2 pos, glm::vec2 size) {
        engine::SceneObject* o = part(path);
        if (auto* rt = o ? o->GetComponent<engine::RectTransform>() : nullptr) {
            rt->anchoredPosition = pos;
            rt->sizeDelta = size;
        }
    };
    if (landscape) {
        set("Interstitial/Panel", {0, 0}, {1300, 900});
        set("Interstitial/Panel/Picture", {0, -250}, {900, 340});
        set("Native", {0, 250}, {700, 300});
    } else {
        set("Interstitial/Panel", {0, 0}, {860, 1200});
        set("Interstitial/Panel/Picture", {0, -340}, {740, 480});
        set("Native", {0, 500}, {700, 300});
    }
}

engine::SceneObject* DesktopHost::overlay() const {
    return engine_.objectById(rootId_);
}

engine::SceneObject* DesktopHost::part(const std::string& name) const {
    engine::SceneObject* root = overlay();
    return root ? root->Find(name) : nullptr;
}

bool DesktopHost::showing(const std::string& name) const {
    engine::SceneObject* o = part(name);
    return o && o->activeSelf();
}

void DesktopHost::show(const std::string& name, bool on) {
    if (engine::SceneObject* o = part(name)) o->SetActive(on);
}

void DesktopHost::setText(const std::string& path, const std::string& text) {
    engine::SceneObject* o = part(path + "/Label");
    if (auto* t = o ? o->GetComponent<engine::Text>() : nullptr) t->text = text;
}

void DesktopHost::caption(Caption part, const std::string& text) {
    switch (part) {
        case Caption::Interstitial:
            setText("Interstitial/Panel", text);
            break;
        case Caption::RewardedVideo:
            setText("RewardedVideo/Countdown", text);
            break;
        case Caption::Message:
            setText("Message/Panel", text);
            break;
        case Caption::Toast:
            setText("Toast", text);
            break;
    }
}

}  // namespace platform
