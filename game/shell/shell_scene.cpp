#include "game/shell/shell_scene.h"

#include <algorithm>
#include <memory>
#include <string>

#include "ads/ad_manager.h"
#include "engine/anim/animator.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "game/language/language_scene.h"
#include "game/language/word_pictures.h"
#include "game/screen_canvas.h"
#include "game/shell/shell_pictures.h"
#include "game/toy_table.h"
#include "game/toys/toy_pictures.h"
#include "shell/bottom_scroll.h"
#include "shell/game_controller.h"
#include "shell/silent_ad_manager.h"

namespace game {

namespace {

using engine::AnimationClip;
using Prop = AnimationClip::Property;

// One palette for the whole shell: deep plum panels, slime-pink keys, white ink.
// The top bar is opaque: a bubble or a slime passing under it never shows through.
const glm::vec4 kBar{0.17f, 0.11f, 0.23f, 1.0f};
const glm::vec4 kKey{0.98f, 0.47f, 0.70f, 1.0f};  // slime pink
const glm::vec4 kPanel{0.17f, 0.11f, 0.23f, 0.96f};
const glm::vec4 kCard{0.30f, 0.21f, 0.40f, 1.0f};
const glm::vec4 kDim{0.05f, 0.02f, 0.08f, 0.70f};
const glm::vec4 kWhite{1.0f};

// Seconds of the shell's slides and fades; interface time is unscaled, so a paused game
// still opens its menu.
constexpr float kSlide = 0.3f;
// The picker's panel is 600 px high: the banner's strip at its foot, the toy cards, and its
// 160 px handle strip on top. Closed, the panel is below the screen and only its handle tab
// shows, lifted out of it to stand just above the banner, where a finger can reach it;
// opening slides the tab back onto the panel's top strip. The interface keeps to the safe
// rectangle, but what is drawn reaches the screen's edges: closed, the panel's top waits well
// below the safe rectangle's foot, so that none of it shows in a home bar's inset.
constexpr float kBannerSlot = kBannerStrip;
constexpr float kPickerHeight = 600.0f;
constexpr float kBelowInsets = 300.0f;
constexpr float kPickerClosedY = -kPickerHeight - kBelowInsets;
constexpr glm::vec2 kTab{280.0f, kMinKey};
constexpr glm::vec2 kTabOpen{0.0f, -80.0f};  // from the panel's top edge
constexpr glm::vec2 kTabClosed{0.0f, kBelowInsets + kBannerSlot + 8.0f + 0.5f * kMinKey};
// Closed, the menu waits more than one screen width off to the left, whatever the screen's
// shape, so that no part of it shows (nor in a notch's inset at the left) or takes a touch; it
// slides in by its anchors, from just beside the screen's edge (it leaves its waiting place
// at once, and reaches it at once at the end of a close).
constexpr glm::vec2 kMenuClosedAnchorsX{-1.25f, -0.25f}, kMenuOpenAnchorsX{0.0f, 1.0f};
constexpr glm::vec2 kMenuBesideAnchorsX{-1.0f, 0.0f};
constexpr float kMenuJump = 0.001f;  // seconds

// The pictures, drawn once per shell and shared by its images.
struct Looks {
    engine::SpriteRef panel = makePanelSprite(40);
    engine::SpriteRef panelTop = makePanelSprite(40, Corners::Top);
    engine::SpriteRef panelBottom = makePanelSprite(40, Corners::Bottom);
    engine::SpriteRef card = makePanelSprite(28);
    engine::SpriteRef key = makeButtonSprite();
};

engine::SceneObject& stretch(engine::Engine& e, const std::string& name,
                             engine::SceneObject* parent) {
    return engine::uiRect(e, name, parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
}

// A plain rectangle (no sprite) or a sliced picture.
engine::Image& image(engine::SceneObject& o, glm::vec4 color, engine::SpriteRef sprite = {}) {
    auto* im = o.AddComponent<engine::Image>();
    im->color = color;
    if (sprite) {
        im->sprite = std::move(sprite);
        im->type = engine::Image::Type::Sliced;
    }
    return *im;
}

// A picture that only decorates: it takes no pointers, so the button under it gets the press.
void icon(engine::Engine& e, engine::SceneObject* parent, engine::SpriteRef sprite,
          glm::vec2 anchor, glm::vec2 pos, float size, glm::vec4 color = kWhite) {
    engine::SceneObject& o =
        engine::uiRect(e, "Icon", parent, anchor, anchor, {0.5f, 0.5f}, pos, {size, size});
    auto* im = o.AddComponent<engine::Image>();
    im->sprite = std::move(sprite);
    im->color = color;
    im->preserveAspect = true;
    im->raycastTarget = false;
}

// A caption over the whole of `parent`, or over the strip of `height` at its bottom.
void text(engine::Engine& e, engine::SceneObject* parent, const std::string& caption, int size,
          float height = 0.0f, float lift = 0.0f) {
    engine::SceneObject& o = height > 0.0f ? engine::uiRect(e, "Text", parent, {0, 0}, {1, 0},
                                                            {0.5f, 0}, {0, lift}, {0, height})
                                           : stretch(e, "Text", parent);
    auto* t = o.AddComponent<engine::Text>();
    t->text = caption;
    t->fontSize = size;
    t->color = kWhite;
}

// A pink key: its caption alone, or an icon with a small caption under it.
engine::Button& button(engine::Engine& e, const Looks& looks, const std::string& name,
                       engine::SceneObject* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                       const std::string& caption, std::function<void()> onClick,
                       engine::SpriteRef iconSprite = {}) {
    engine::SceneObject& o =
        engine::uiRect(e, name, parent, anchor, anchor, {0.5f, 0.5f}, pos, size);
    image(o, kKey, looks.key);
    if (iconSprite) {
        float side = std::min(size.x, size.y) * 0.42f;
        icon(e, &o, std::move(iconSprite), {0.5f, 1.0f}, {0, -12 - 0.5f * side}, side);
        text(e, &o, caption, 30, 40.0f, 10.0f);
    } else {
        text(e, &o, caption, 44);
    }
    auto* b = o.AddComponent<engine::Button>();
    if (onClick) b->addListener(std::move(onClick));
    return *b;
}

AnimationClip slide(const std::string& path, glm::vec2 from, glm::vec2 to) {
    AnimationClip c;
    c.add(path, Prop::AnchoredPosition,
          {{0.0f, glm::vec3(from, 0.0f)}, {kSlide, glm::vec3(to, 0.0f)}});
    return c;
}

// Binds a button to a component's method through the component's id, so that a click after
// the component is gone does nothing.
template <class T>
std::function<void()> call(engine::Engine& e, uint64_t id, void (T::*fn)()) {
    return [&e, id, fn] {
        if (auto* c = dynamic_cast<T*>(e.componentById(id))) (c->*fn)();
    };
}

}  // namespace

ShellScene buildShell(engine::Engine& e, const ToyGroups& toys) {
    using shell::BottomScroll;
    using shell::GameController;
    ShellScene s;
    const Looks looks;

    engine::SceneObject& controllerObject = e.CreateObject("GameController");
    auto* controller = controllerObject.AddComponent<GameController>();
    controller->adManager = controllerObject.AddComponent<shell::AdManager>();
    s.controller = controller;
    const uint64_t cid = controller->id();

    engine::SceneObject& canvas = stretch(e, "Canvas", nullptr);
    game::addScreenCanvas(canvas, 10);
    s.canvas = &canvas;

    // The banner's strip, kept clear of keys: an empty rectangle, where a host that draws its
    // banner itself (the page) finds its place.
    engine::uiRect(e, "BannerStrip", &canvas, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, kBannerStrip});

    // The view's frame: four bars that fade in for the windowed view.
    engine::SceneObject& view = stretch(e, "GameView", &canvas);
    engine::SceneObject& frame = stretch(e, "WindowFrame", &view);
    constexpr float kFrame = 24.0f;
    struct Bar {
        const char* name;
        glm::vec2 amin, amax, size;
    };
    for (Bar b :
         {Bar{"Top", {0, 1}, {1, 1}, {0, kFrame}}, Bar{"Bottom", {0, 0}, {1, 0}, {0, kFrame}},
          Bar{"Left", {0, 0}, {0, 1}, {kFrame, 0}}, Bar{"Right", {1, 0}, {1, 1}, {kFrame, 0}}}) {
        glm::vec2 pivot(b.amin.x == b.amax.x ? b.amin.x : 0.5f,
                        b.amin.y == b.amax.y ? b.amin.y : 0.5f);
        // Decoration only: a finger at the screen's edge still reaches the toy.
        image(engine::uiRect(e, b.name, &frame, b.amin, b.amax, pivot, {0, 0}, b.size),
              glm::vec4(glm::vec3(kKey), 0.0f))
            .raycastTarget = false;
    }
    auto* viewAnim = view.AddComponent<engine::Animator>();
    viewAnim->updateMode = engine::Animator::UpdateMode::UnscaledTime;
    AnimationClip windowed, fullscreen;
    for (const char* bar : {"Top", "Bottom", "Left", "Right"}) {
        std::string path = std::string("WindowFrame/") + bar;
        windowed.add(path, Prop::ImageAlpha, {{0.0f, glm::vec3(0.0f)}, {kSlide, glm::vec3(1.0f)}});
        fullscreen.add(path, Prop::ImageAlpha,
                       {{0.0f, glm::vec3(1.0f)}, {kSlide, glm::vec3(0.0f)}});
    }
    viewAnim->AddState("Windowed", std::move(windowed));
    viewAnim->AddState("Fullscreen", std::move(fullscreen));
    s.gameView = viewAnim;

    engine::SceneObject& top =
        engine::uiRect(e, "TopBar", &canvas, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 160});
    image(top, kBar, looks.panelBottom);
    button(e, looks, "MenuButton", &top, {0, 0.5f}, {110, 0}, {170, kMinKey}, "Menu",
           call(e, cid, &GameController::ShowMenu), makeIconSprite(ShellIcon::Menu));
    button(e, looks, "NextButton", &top, {0.5f, 0.5f}, {0, 0}, {240, kMinKey}, "Next toy",
           call(e, cid, &GameController::NextGame), makeIconSprite(ShellIcon::Next));
    button(e, looks, "FullscreenButton", &top, {1, 0.5f}, {-110, 0}, {170, kMinKey}, "View",
           call(e, cid, &GameController::FullscreenButton), makeIconSprite(ShellIcon::Fullscreen));

    // The bottom picker, closed: slid down to its handle strip.
    engine::SceneObject& picker =
        engine::uiRect(e, "BottomScroll", &canvas, {0, 0}, {1, 0}, {0.5f, 0}, {0, kPickerClosedY},
                       {0, kPickerHeight});
    image(picker, kPanel, looks.panelTop);
    auto* scroll = picker.AddComponent<BottomScroll>();
    auto* pickerAnim = picker.AddComponent<engine::Animator>();
    pickerAnim->updateMode = engine::Animator::UpdateMode::UnscaledTime;
    AnimationClip openPicker = slide("", {0, kPickerClosedY}, {0, 0});
    openPicker.add("OpenButton", Prop::AnchoredPosition,
                   {{0.0f, glm::vec3(kTabClosed, 0.0f)}, {kSlide, glm::vec3(kTabOpen, 0.0f)}});
    AnimationClip closePicker = slide("", {0, 0}, {0, kPickerClosedY});
    closePicker.add("OpenButton", Prop::AnchoredPosition,
                    {{0.0f, glm::vec3(kTabOpen, 0.0f)}, {kSlide, glm::vec3(kTabClosed, 0.0f)}});
    pickerAnim->AddState("Open", std::move(openPicker));
    pickerAnim->AddState("Close", std::move(closePicker));
    const uint64_t sid = scroll->id();
    // The handle strip: a tab that opens the picker and a round key that closes it.
    {
        engine::Button& open = button(e, looks, "OpenButton", &picker, {0.5f, 1}, kTabClosed, kTab,
                                      "", call(e, sid, &BottomScroll::OpenBottomScroll));
        engine::SceneObject& o = open.object();
        icon(e, &o, makeIconSprite(ShellIcon::Up), {0, 0.5f}, {60, 0}, 48);
        o.Find("Text")->GetComponent<engine::Text>()->text = "  Toys";
        o.Find("Text")->GetComponent<engine::Text>()->fontSize = 48;
        engine::Button& close =
            button(e, looks, "CloseButton", &picker, {1, 1}, {-94, -80}, {kMinKey, kMinKey}, "",
                   call(e, sid, &BottomScroll::CloseBottomScroll));
        icon(e, &close.object(), makeIconSprite(ShellIcon::Close), {0.5f, 0.5f}, {0, 0}, 48);
    }
    engine::SceneObject& buttons = engine::uiRect(e, "Buttons", &picker, {0, 0}, {1, 0}, {0.5f, 0},
                                                  {0, kBannerSlot + 20}, {0, 260});
    // One card per toy, evenly across the row in the table's order; each shows its toy, the
    // caption on a pink strip along its foot.
    const std::span<const Toy> table = toyTable();
    for (size_t k = 0; k < table.size(); ++k) {
        const Toy& t = table[k];
        const float x = (static_cast<float>(k) + 0.5f) / static_cast<float>(table.size());
        engine::SceneObject& card = engine::uiRect(e, t.card, &buttons, {x, 0.5f}, {x, 0.5f},
                                                   {0.5f, 0.5f}, {0, 0}, {240, 220});
        image(card, kCard, looks.card);
        icon(e, &card, makeToyIconSprite(t.picture), {0.5f, 1.0f}, {0, -84}, 140);
        engine::SceneObject& strip =
            engine::uiRect(e, "Caption", &card, {0, 0}, {1, 0}, {0.5f, 0}, {0, 8}, {-16, 56});
        image(strip, kKey, looks.key).raycastTarget = false;
        text(e, &strip, t.caption, 32);
        card.AddComponent<engine::Button>();
    }
    scroll->gameController = controller;
    scroll->bottomScrollPanelAnimator = pickerAnim;
    scroll->buttonsParent = &buttons.transform();
    s.bottomScroll = scroll;
    s.picker = pickerAnim;

    // The menu, closed: slid off to the left.
    engine::SceneObject& menu =
        engine::uiRect(e, "Menu", &canvas, {kMenuClosedAnchorsX.x, 0}, {kMenuClosedAnchorsX.y, 1},
                       {0.5f, 0.5f}, {0, 0}, {0, 0});
    image(menu, kDim);
    menu.AddComponent<engine::ModalPanel>();  // open, it takes every touch: no toy sees one
    engine::SceneObject& panel = engine::uiRect(e, "Panel", &menu, {0.5f, 0.5f}, {0.5f, 0.5f},
                                                {0.5f, 0.5f}, {0, 0}, {800, 900});
    image(panel, kPanel, looks.panel);
    // The game's name as a picture, and the slime on the card, as the game's face.
    engine::SceneObject& title = engine::uiRect(e, "Wordmark", &panel, {0.5f, 1}, {0.5f, 1},
                                                {0.5f, 1}, {0, -36}, {720, 180});
    auto* wordmark = title.AddComponent<engine::Image>();
    wordmark->sprite = makeWordmarkSprite(kGameName);
    wordmark->raycastTarget = false;
    icon(e, &panel, makeToyIconSprite(ToyIcon::Slime), {0.5f, 0.5f}, {0, 100}, 240);
    engine::Button& resume =
        button(e, looks, "ResumeButton", &panel, {0.5f, 0.5f}, {0, -160}, {420, 140}, "",
               call(e, cid, &GameController::ShowGameFromMenu));
    icon(e, &resume.object(), makeIconSprite(ShellIcon::Play), {0, 0.5f}, {80, 0}, 56);
    resume.object().Find("Text")->GetComponent<engine::Text>()->text = "   Resume";
    auto* menuAnim = menu.AddComponent<engine::Animator>();
    menuAnim->updateMode = engine::Animator::UpdateMode::UnscaledTime;
    auto anchorsAt = [](float t, glm::vec2 x) { return AnimationClip::Key{t, glm::vec3(x, 0.0f)}; };
    AnimationClip openMenu, closeMenu;
    openMenu.add("", Prop::AnchorsX,
                 {anchorsAt(0.0f, kMenuClosedAnchorsX), anchorsAt(kMenuJump, kMenuBesideAnchorsX),
                  anchorsAt(kSlide, kMenuOpenAnchorsX)});
    closeMenu.add(
        "", Prop::AnchorsX,
        {anchorsAt(0.0f, kMenuOpenAnchorsX), anchorsAt(kSlide - kMenuJump, kMenuBesideAnchorsX),
         anchorsAt(kSlide, kMenuClosedAnchorsX)});
    menuAnim->AddState("Open", std::move(openMenu));
    menuAnim->AddState("Close", std::move(closeMenu));
    s.menu = menuAnim;

    controller->GAME = viewAnim;
    controller->MENU = menuAnim;
    controller->slimeObject = toys.slimeObject;
    controller->slimeScrollView = toys.slimeScrollView;
    controller->soapBubblesParent = toys.soapBubblesParent;
    controller->wrapBubblesParent = toys.wrapBubblesParent;
    controller->resetWrapButton = toys.resetWrapButton;
    return s;
}

ads::ADManager& buildAdManager(engine::Engine& e,
                               const std::function<void(ads::ADManager&)>& configure) {
    engine::SceneObject& root = e.CreateObject("ADManager");
    auto* ad = root.AddComponent<ads::ADManager>();
    engine::SceneObject& canvas = stretch(e, "Canvas_AD", &root);
    game::addScreenCanvas(canvas, 100);  // above the shell
    // The badge stands over everything of the shell: in the top bar's room between the "Next
    // toy" and "View" keys, where no panel the player opens reaches and it covers no key.
    engine::SceneObject& logo =
        engine::uiRect(e, "Image", &canvas, {1, 1}, {1, 1}, {1, 0.5f}, {-205, -80}, {210, 84});
    auto* logoImage = logo.AddComponent<engine::Image>();
    logoImage->sprite = makeLogoSprite();
    logoImage->raycastTarget = false;
    engine::SceneObject& test = stretch(e, "ADTest", &canvas);
    test.SetActive(false);  // test placeholders, never shown in the game
    for (const char* name :
         {"native", "nativeImg", "InsertTest", "videoTest", "InsertVideo", "gameCenterDialog"})
        stretch(e, name, &test);
    // Centred here; the manager moves it onto the bottom edge before its first frame.
    engine::uiRect(e, "bannerTest", &test, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},
                   {1080, 160});
    if (configure) configure(*ad);
    return *ad;
}

bool switchToToy(shell::GameController& controller, std::string_view toy) {
    const Toy* t = findToy(toy);
    if (!t) return false;
    (controller.*(t->show))();
    return true;
}

}  // namespace game
