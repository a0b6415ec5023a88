#include "game/shell/shell_scene.h"

#include <memory>
#include <string>

#include "ads/ad_manager.h"
#include "ads/old_ad_manager.h"
#include "engine/anim/animator.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "shell/bottom_scroll.h"
#include "shell/game_controller.h"

namespace game {

namespace {

using engine::AnimationClip;
using Prop = AnimationClip::Property;

const glm::vec4 kBar{0.12f, 0.12f, 0.16f, 0.85f};
const glm::vec4 kKey{0.98f, 0.55f, 0.75f, 1.0f};  // slime pink
const glm::vec4 kPanel{0.1f, 0.1f, 0.14f, 0.92f};
const glm::vec4 kWhite{1.0f};

// Seconds of the shell's slides and fades; interface time is unscaled, so a paused game
// still opens its menu.
constexpr float kSlide = 0.3f;
// The picker's panel is 360 px high; closed, only its 60 px handle strip shows.
constexpr float kPickerHeight = 360.0f;
constexpr float kPickerClosedY = -300.0f;
constexpr float kMenuClosedX = -1080.0f;

engine::SceneObject& rect(engine::Engine& e, const std::string& name, engine::SceneObject* parent,
                          glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot, glm::vec2 pos,
                          glm::vec2 size) {
    engine::SceneObject& o = e.CreateObject(name, parent);
    auto* rt = o.AddComponent<engine::RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return o;
}

engine::SceneObject& stretch(engine::Engine& e, const std::string& name,
                             engine::SceneObject* parent) {
    return rect(e, name, parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
}

engine::Image& image(engine::SceneObject& o, glm::vec4 color, const std::string& sprite = {}) {
    auto* im = o.AddComponent<engine::Image>();
    im->color = color;
    if (!sprite.empty()) {
        auto s = std::make_shared<engine::Sprite>();
        s->name = sprite;
        im->sprite = std::move(s);
    }
    return *im;
}

void text(engine::Engine& e, engine::SceneObject* parent, const std::string& caption, int size) {
    auto* t = stretch(e, "Text", parent).AddComponent<engine::Text>();
    t->text = caption;
    t->fontSize = size;
    t->color = kWhite;
}

engine::Button& button(engine::Engine& e, const std::string& name, engine::SceneObject* parent,
                       glm::vec2 anchor, glm::vec2 pos, glm::vec2 size, const std::string& caption,
                       std::function<void()> onClick) {
    engine::SceneObject& o = rect(e, name, parent, anchor, anchor, {0.5f, 0.5f}, pos, size);
    image(o, kKey, "button");
    text(e, &o, caption, 44);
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

    engine::SceneObject& controllerObject = e.CreateObject("GameController");
    auto* controller = controllerObject.AddComponent<GameController>();
    controller->adManager = controllerObject.AddComponent<ads::AdManager>();
    s.controller = controller;
    const uint64_t cid = controller->id();

    engine::SceneObject& canvas = stretch(e, "Canvas", nullptr);
    canvas.AddComponent<engine::Canvas>()->sortingOrder = 10;
    s.canvas = &canvas;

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
        image(rect(e, b.name, &frame, b.amin, b.amax, pivot, {0, 0}, b.size),
              glm::vec4(glm::vec3(kKey), 0.0f));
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
        rect(e, "TopBar", &canvas, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 160});
    image(top, kBar);
    button(e, "MenuButton", &top, {0, 0.5f}, {110, 0}, {160, 120}, "Menu",
           call(e, cid, &GameController::ShowMenu));
    button(e, "NextButton", &top, {0.5f, 0.5f}, {0, 0}, {220, 120}, "Next",
           call(e, cid, &GameController::NextGame));
    button(e, "FullscreenButton", &top, {1, 0.5f}, {-110, 0}, {160, 120}, "[ ]",
           call(e, cid, &GameController::FullscreenButton));

    // The bottom picker, closed: slid down to its handle strip.
    engine::SceneObject& picker = rect(e, "BottomScroll", &canvas, {0, 0}, {1, 0}, {0.5f, 0},
                                       {0, kPickerClosedY}, {0, kPickerHeight});
    image(picker, kPanel);
    auto* scroll = picker.AddComponent<BottomScroll>();
    auto* pickerAnim = picker.AddComponent<engine::Animator>();
    pickerAnim->updateMode = engine::Animator::UpdateMode::UnscaledTime;
    pickerAnim->AddState("Open", slide("", {0, kPickerClosedY}, {0, 0}));
    pickerAnim->AddState("Close", slide("", {0, 0}, {0, kPickerClosedY}));
    const uint64_t sid = scroll->id();
    button(e, "OpenButton", &picker, {0.5f, 1}, {0, -30}, {240, 56}, "Toys",
           call(e, sid, &BottomScroll::OpenBottomScroll));
    button(e, "CloseButton", &picker, {1, 1}, {-70, -30}, {100, 56}, "X",
           call(e, sid, &BottomScroll::CloseBottomScroll));
    engine::SceneObject& buttons =
        rect(e, "Buttons", &picker, {0, 0}, {1, 0}, {0.5f, 0}, {0, 20}, {0, 260});
    struct Toy {
        const char* name;
        const char* caption;
        float x;
    };
    // Positions 0 to 2 are the controller's toys; the soap, at 3, is shown by the game scene.
    for (Toy t : {Toy{"Slime", "Slime", 0.125f}, Toy{"Bubbles", "Bubbles", 0.375f},
                  Toy{"Wrap", "Bubble wrap", 0.625f}, Toy{"Soap", "Soap", 0.875f}})
        button(e, t.name, &buttons, {t.x, 0.5f}, {0, 0}, {240, 220}, t.caption, {});
    scroll->gameController = controller;
    scroll->bottomScrollPanelAnimator = pickerAnim;
    scroll->buttonsParent = &buttons.transform();
    s.bottomScroll = scroll;
    s.picker = pickerAnim;

    // The menu, closed: slid off to the left.
    engine::SceneObject& menu =
        rect(e, "Menu", &canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {kMenuClosedX, 0}, {0, 0});
    image(menu, kPanel);
    engine::SceneObject& panel =
        rect(e, "Panel", &menu, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 900});
    engine::SceneObject& title =
        rect(e, "Title", &panel, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -40}, {700, 120});
    text(e, &title, "Menu", 64);
    button(e, "ResumeButton", &panel, {0.5f, 0.5f}, {0, 0}, {420, 140}, "Resume",
           call(e, cid, &GameController::ShowGameFromMenu));
    auto* menuAnim = menu.AddComponent<engine::Animator>();
    menuAnim->updateMode = engine::Animator::UpdateMode::UnscaledTime;
    menuAnim->AddState("Open", slide("", {kMenuClosedX, 0}, {0, 0}));
    menuAnim->AddState("Close", slide("", {0, 0}, {kMenuClosedX, 0}));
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
    canvas.AddComponent<engine::Canvas>()->sortingOrder = 100;  // above the shell
    image(rect(e, "Image", &canvas, {0, 1}, {0, 1}, {0, 1}, {24, -184}, {240, 96}), kWhite, "logo");
    engine::SceneObject& test = stretch(e, "ADTest", &canvas);
    test.SetActive(false);  // test placeholders, never shown in the game
    for (const char* name :
         {"native", "nativeImg", "InsertTest", "videoTest", "InsertVideo", "gameCenterDialog"})
        stretch(e, name, &test);
    // Centred here; the manager moves it onto the bottom edge before its first frame.
    rect(e, "bannerTest", &test, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1080, 160});
    if (configure) configure(*ad);
    return *ad;
}

bool switchToToy(shell::GameController& controller, std::string_view toy) {
    if (toy == "slime")
        controller.BackToSlime();
    else if (toy == "bubbles")
        controller.SetSoapBubbles();
    else if (toy == "wrap")
        controller.SetBubblePop();
    else if (toy == "soap")
        controller.SetSoapCutting();
    else
        return false;
    return true;
}

}  // namespace game
