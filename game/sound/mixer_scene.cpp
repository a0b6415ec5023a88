#include "game/sound/mixer_scene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/anim/animator.h"
#include "engine/audio/mixer.h"
#include "engine/render/sprite_makers.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "game/screen_canvas.h"
#include "game/shell/shell_pictures.h"
#include "game/sound/ambient_content.h"
#include "game/sound/ambient_loops.h"
#include "game/sound/ambient_tasks.h"
#include "game/sound/mixer_presets.h"
#include "shell/game_state.h"
#include "sound/ambient_manager.h"
#include "sound/sleep_timer.h"
#include "sound/sound_container.h"
#include "sound/vibration_switch.h"

namespace game {

namespace {

using engine::AnimationClip;
using Prop = AnimationClip::Property;

// The shell's palette.
const glm::vec4 kPanel{0.17f, 0.11f, 0.23f, 0.97f};
const glm::vec4 kKey{0.98f, 0.47f, 0.70f, 1.0f};
const glm::vec4 kDim{0.05f, 0.02f, 0.08f, 0.6f};
const glm::vec4 kWhite{1.0f};
constexpr float kRowWidth = 900.0f;
constexpr float kPanelClosedY = -1800.0f;

engine::Image& image(engine::SceneObject& o, glm::vec4 color, engine::SpriteRef sprite = {},
                     bool sliced = true) {
    auto* im = o.AddComponent<engine::Image>();
    im->color = color;
    if (sprite) {
        im->sprite = std::move(sprite);
        if (sliced) im->type = engine::Image::Type::Sliced;
    }
    return *im;
}

engine::Text& label(engine::Engine& e, engine::SceneObject* parent, const std::string& name,
                    const std::string& caption, int size, glm::vec2 anchorMin = {0, 0},
                    glm::vec2 anchorMax = {1, 1}, glm::vec2 pos = {0, 0},
                    glm::vec2 sizeDelta = {0, 0}) {
    engine::SceneObject& o =
        engine::uiRect(e, name, parent, anchorMin, anchorMax, {0.5f, 0.5f}, pos, sizeDelta);
    auto* t = o.AddComponent<engine::Text>();
    t->text = caption;
    t->fontSize = size;
    t->color = kWhite;
    return *t;
}

// A pink key as the shell draws them.
engine::Button& key(engine::Engine& e, engine::SceneObject* parent, const std::string& name,
                    glm::vec2 anchor, glm::vec2 pos, glm::vec2 size, const std::string& caption,
                    const engine::SpriteRef& look) {
    engine::SceneObject& o =
        engine::uiRect(e, name, parent, anchor, anchor, {0.5f, 0.5f}, pos, size);
    image(o, kKey, look);
    if (!caption.empty()) label(e, &o, "Text", caption, 44);
    return *o.AddComponent<engine::Button>();
}

// A padlock, white on clear (the image's colour tints it).
engine::SpriteRef makeLockSprite() {
    auto tex = engine::pictures::paint("mixer_lock", 64, 64, [](glm::vec2 p) {
        using engine::pictures::inside;
        // Body: a rounded box in the lower half; shackle: a ring above it.
        float box = engine::pictures::roundedBox(p - glm::vec2(0.0f, -0.3f), {0.67f, 0.52f}, 0.12f);
        float a = inside(box, 0.0f, 0.06f);
        float ring = std::fabs(glm::length(p - glm::vec2(0.0f, 0.2f)) - 0.38f);
        if (p.y > 0.1f) a = std::max(a, inside(ring, 0.1f, 0.06f));
        // The keyhole.
        a *= 1.0f - inside(glm::length(p - glm::vec2(0.0f, -0.28f)), 0.12f, 0.06f);
        return glm::vec4(1.0f, 1.0f, 1.0f, a);
    });
    return engine::pictures::sprite("mixer_lock", std::move(tex));
}

// A picture the shell already drew, found on one of its images, or drawn afresh without one.
engine::SpriteRef shellSprite(engine::Engine& e, const char* path, engine::SpriteRef (*draw)()) {
    if (engine::SceneObject* o = e.FindPath(path))
        if (auto* im = o->GetComponent<engine::Image>(); im && im->sprite) return im->sprite;
    return draw();
}

// A slider as the mixer draws them: a pale track, a pink fill and a white knob, 0 to 1.
engine::Slider* buildSlider(engine::Engine& e, engine::SceneObject& sliderObject) {
    auto* slider = sliderObject.AddComponent<engine::Slider>();
    auto stretched = [&](const std::string& n, engine::SceneObject* parent, float height) {
        return &engine::uiRect(e, n, parent, {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0},
                               {0, height});
    };
    engine::SpriteRef track = engine::makeRoundedRectSprite(48, 12, "mixer_track");
    image(*stretched("Background", &sliderObject, 22), glm::vec4(1, 1, 1, 0.55f), track)
        .raycastTarget = false;
    engine::SceneObject& fillArea = *stretched("Fill Area", &sliderObject, 22);
    engine::SceneObject& fill =
        engine::uiRect(e, "Fill", &fillArea, {0, 0}, {1, 1}, {0, 0.5f}, {0, 0}, {0, 0});
    image(fill, kKey, track).raycastTarget = false;
    slider->fillRect = fill.GetComponent<engine::RectTransform>();
    engine::SceneObject& handleArea = *stretched("Handle Slide Area", &sliderObject, 96);
    engine::SceneObject& handle =
        engine::uiRect(e, "Handle", &handleArea, {0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {66, -30});
    engine::Image& knob =
        image(handle, kWhite, engine::makeDiscSprite(96, 2.0f, "mixer_knob"), false);
    knob.preserveAspect = true;
    knob.raycastTarget = false;
    slider->handleRect = handle.GetComponent<engine::RectTransform>();
    slider->minValue = 0.0f;
    slider->maxValue = 1.0f;
    return slider;
}

// The row template: the sound's picture over the whole row, its name on a plate at the top
// left, the volume slider along the bottom and, in front of the slider, the lock.
sound::SoundContainer& buildRowTemplate(engine::Engine& e, engine::SceneObject* holder,
                                        const engine::SpriteRef& lockSprite) {
    // Top and bottom anchors coincide: the row's vertical size setting is its height, which the
    // row sets from its picture's aspect one frame after it starts.
    engine::SceneObject& row = engine::uiRect(e, "SoundRow", holder, {0.5f, 1}, {0.5f, 1},
                                              {0.5f, 1}, {0, 0}, {kRowWidth, 240});
    auto* rowImage = &image(row, kWhite, {}, false);
    auto* c = row.AddComponent<sound::SoundContainer>();
    c->soundImage = rowImage;

    engine::SpriteRef rounded = engine::makeRoundedRectSprite(48, 16, "mixer_plate");
    engine::SceneObject& plate =
        engine::uiRect(e, "NamePlate", &row, {0, 1}, {0, 1}, {0, 1}, {20, -18}, {440, 72});
    image(plate, glm::vec4(0.0f, 0.0f, 0.0f, 0.45f), rounded).raycastTarget = false;
    engine::Text& name = label(e, &plate, "Name", "", 40, {0, 0}, {1, 1}, {0, 0}, {-32, 0});
    name.alignment = engine::Text::Align::Left;
    c->soundNameText = &name;

    engine::SceneObject& sliderObject =
        engine::uiRect(e, "Slider", &row, {0, 0}, {1, 0}, {0.5f, 0}, {0, 8}, {-130, kMinKey});
    engine::Slider* slider = buildSlider(e, sliderObject);
    // What the template shows; no loop hears it until its slider first moves.
    slider->setValueWithoutNotify(0.0f);
    slider->layoutVisuals();
    c->volumeSlider = slider;

    // The lock lies over the slider (drawn after it, a little larger), so a finger on it
    // reaches the lock and never the slider.
    engine::SceneObject& lock =
        engine::uiRect(e, "Lock", &row, {0, 0}, {1, 0}, {0.5f, 0}, {0, 8}, {-24, kMinKey});
    image(lock, glm::vec4(0.08f, 0.05f, 0.12f, 0.86f), rounded);
    engine::SceneObject& icon =
        engine::uiRect(e, "Icon", &lock, {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {60, 0}, {60, 60});
    engine::Image& iconImage = image(icon, kKey, lockSprite, false);
    iconImage.raycastTarget = false;
    iconImage.preserveAspect = true;
    label(e, &lock, "Text", "Watch a video to unlock", 38, {0, 0}, {1, 1}, {40, 0}, {-120, 0});
    c->vipAccessButton = lock.AddComponent<engine::Button>();
    return *c;
}

}  // namespace

void MixerPanel::describeMethods(engine::MethodTable& t) {
    t.add("Open", &MixerPanel::Open);
    t.add("Close", &MixerPanel::Close);
}

void MixerPanel::describeReferences(engine::ReferenceTable& r) {
    r.add(&MixerPanel::panel);
    r.add(&MixerPanel::menu);
    r.add(&MixerPanel::slide);
    r.add(&MixerPanel::content);
    r.add(&MixerPanel::list);
}

bool MixerPanel::isOpen() const {
    return panel && panel->activeSelf();
}

void MixerPanel::Start() {
    // The rows are spawned by the mixer's own start (it comes first on this object); names of
    // their own let a script or a test reach each one.
    if (!list) return;
    for (int i = 1; i < list->childCount(); ++i)
        list->child(i).setName("Row_" + std::to_string(i - 1));
}

void MixerPanel::Open() {
    if (content) content->Prepare();
    if (menu) menu->Play("Close");
    if (panel) panel->SetActive(true);
    if (slide) slide->Play("Open");
    // The mixer is part of the menu: the toys wait until it closes.
    shell::gameState = shell::GameState::MENU;
}

void MixerPanel::Close() {
    if (panel) panel->SetActive(false);
    shell::gameState = shell::GameState::GAME;
}

MixerScene buildMixer(engine::Engine& e, engine::Animator* menuAnimator) {
    MixerScene m;
    // Loops layered under the toys sum past full scale: the master's limiter holds them all.
    e.audio().setLimiter(true);
    AmbientAssets assets = makeAmbientAssets();
    // The shell's own panel, key and close pictures, drawn once for the whole game.
    engine::SpriteRef panelLook =
        shellSprite(e, "Canvas/Menu/Panel", [] { return makePanelSprite(40); });
    engine::SpriteRef keyLook =
        shellSprite(e, "Canvas/Menu/Panel/ResumeButton", [] { return makeButtonSprite(); });
    engine::SpriteRef closeLook = shellSprite(e, "Canvas/BottomScroll/CloseButton/Icon",
                                              [] { return makeIconSprite(ShellIcon::Close); });

    // The loops live on this object: they play under every toy, panel open or not.
    engine::SceneObject& root = e.CreateObject("Mixer");
    auto* mixer = root.AddComponent<sound::AmbientManager>();
    auto* content = root.AddComponent<AmbientContent>();
    addNamedTasks(e.worker().tasks());  // what it asks the worker for, by name
    auto* panelCtl = root.AddComponent<MixerPanel>();
    auto* timer = root.AddComponent<sound::SleepTimer>();
    content->mixer = mixer;
    content->clips = assets.clips;
    content->pictures = assets.pictures;
    for (int k = 0; k < sounds::kAmbientCount; ++k) {
        mixer->clips.push_back(assets.clips[static_cast<size_t>(k)]);
        mixer->clipsNames.emplace_back(sounds::ambientInfo(k).label);
    }
    mixer->soundSprites = assets.sprites;

    // The row template waits under a hidden holder: never shown, never started.
    engine::SceneObject& templates =
        engine::uiRect(e, "MixerTemplates", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    templates.SetActive(false);
    mixer->soundContainerTemplate = &buildRowTemplate(e, &templates, makeLockSprite());

    engine::SceneObject& canvas =
        engine::uiRect(e, "MixerCanvas", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    game::addScreenCanvas(canvas, 20);  // over the shell, under the ads
    // A tap beside the panel closes it; the backdrop also keeps fingers off the toy below.
    engine::SceneObject& backdrop =
        engine::uiRect(e, "Backdrop", &canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    image(backdrop, kDim);
    backdrop.AddComponent<engine::Button>()->addListener(panelCtl, &MixerPanel::Close);

    engine::SceneObject& panel = engine::uiRect(e, "Panel", &canvas, {0.5f, 0.5f}, {0.5f, 0.5f},
                                                {0.5f, 0.5f}, {0, -40}, {1000, 1640});
    image(panel, kPanel, panelLook);
    label(e, &panel, "Title", "Sounds", 64, {0.5f, 1}, {0.5f, 1}, {0, -70}, {600, 110});
    // Kept clear of keys for a Share key of the host's own (the page's): an empty rectangle.
    engine::uiRect(e, "ShareSlot", &panel, {0, 1}, {0, 1}, {0.5f, 0.5f}, {150, -80},
                   {240, kMinKey});
    engine::Button& close =
        key(e, &panel, "CloseButton", {1, 1}, {-80, -70}, {110, 100}, "", keyLook);
    close.addListener(panelCtl, &MixerPanel::Close);
    engine::SceneObject& x = engine::uiRect(e, "Icon", &close.object(), {0.5f, 0.5f}, {0.5f, 0.5f},
                                            {0.5f, 0.5f}, {0, 0}, {44, 44});
    image(x, kWhite, closeLook, false).raycastTarget = false;

    // From the top: the title, the rows, the mixes, the master volume, Clear and the timer.
    engine::SceneObject& list =
        engine::uiRect(e, "List", &panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 170}, {-50, -660});
    image(list, glm::vec4(0.0f, 0.0f, 0.0f, 0.18f), panelLook);
    auto* scroll = list.AddComponent<engine::ScrollRect>();
    scroll->horizontal = false;
    scroll->vertical = true;
    engine::SceneObject& rows = engine::uiRect(e, "Content", &list, {0.5f, 1}, {0.5f, 1}, {0.5f, 1},
                                               {0, 0}, {kRowWidth + 20, 0});
    rows.AddComponent<engine::VerticalLayoutGroup>()->paddingTop = 16.0f;
    scroll->content = rows.GetComponent<engine::RectTransform>();
    // The one child ahead of the rows.
    engine::Text& hint = label(e, &rows, "Hint", "Unlock a sound by watching a short video", 34,
                               {0.5f, 1}, {0.5f, 1}, {0, 0}, {kRowWidth, 64});
    hint.color = glm::vec4(1.0f, 1.0f, 1.0f, 0.75f);
    mixer->soundsParentContent = &rows;

    engine::Button& clear =
        key(e, &panel, "ClearButton", {0.5f, 0}, {-250, 100}, {380, 130}, "Clear", keyLook);
    clear.addListener(mixer, &sound::AmbientManager::ClearSounds);
    engine::Button& sleep =
        key(e, &panel, "TimerButton", {0.5f, 0}, {210, 100}, {460, 130}, "", keyLook);
    label(e, &sleep.object(), "Caption", "Sleep timer", 36, {0, 0.5f}, {1, 1}, {0, -8}, {0, 0});
    timer->valueText =
        &label(e, &sleep.object(), "Value", "Off", 40, {0, 0}, {1, 0.5f}, {0, 10}, {0, 0});
    timer->mixer = mixer;
    sleep.addListener(timer, &sound::SleepTimer::Cycle);

    // The mixes: a strip that scrolls sideways, one tap a mix.
    mixer->presets = builtInMixes();
    auto* presets = root.AddComponent<MixerPresets>();
    presets->mixer = mixer;
    presets->keyLook = keyLook;
    engine::SceneObject& strip = engine::uiRect(e, "Mixes", &panel, {0, 0}, {1, 0}, {0.5f, 0},
                                                {0, 340}, {-50, kMinKey + 10});
    auto* stripScroll = strip.AddComponent<engine::ScrollRect>();
    engine::SceneObject& keys = engine::uiRect(e, "Content", &strip, {0, 0.5f}, {0, 0.5f},
                                               {0, 0.5f}, {0, 0}, {0, kMinKey + 10});
    auto* row = keys.AddComponent<engine::HorizontalLayoutGroup>();
    row->spacing = 16.0f;
    row->paddingLeft = row->paddingRight = 8.0f;
    stripScroll->content = keys.GetComponent<engine::RectTransform>();
    for (size_t i = 0; i < mixer->presets.size(); ++i)
        presetKey(e, &keys, "Preset_" + std::to_string(i), mixer->presets[i].name, keyLook)
            .addListener(
                [target = engine::Ref<sound::AmbientManager>(mixer), k = static_cast<int>(i)] {
                    if (sound::AmbientManager* am = target) am->ApplyPreset(k);
                });
    engine::SceneObject& mine = engine::uiRect(e, "UserPresets", &keys, {0.5f, 0.5f}, {0.5f, 0.5f},
                                               {0.5f, 0.5f}, {0, 0}, {0, kMinKey});
    auto* mineRow = mine.AddComponent<engine::HorizontalLayoutGroup>();
    mineRow->spacing = 16.0f;
    mineRow->paddingLeft = mineRow->paddingRight = 0.0f;
    presets->userKeys = &mine;
    presetKey(e, &keys, "SaveButton", "Save", keyLook).addListener(presets, &MixerPresets::Save);
    presets->renameKey = &presetKey(e, &keys, "RenameButton", "Rename", keyLook);
    presets->renameKey->addListener(presets, &MixerPresets::Rename);
    presets->deleteKey = &presetKey(e, &keys, "DeleteButton", "Delete", keyLook);
    presets->deleteKey->addListener(presets, &MixerPresets::Delete);

    // The master volume of the loops: its caption, then a slider as the rows have.
    engine::SceneObject& masterRow =
        engine::uiRect(e, "Master", &panel, {0, 0}, {1, 0}, {0.5f, 0}, {0, 185}, {-50, kMinKey});
    engine::Text& masterCaption =
        label(e, &masterRow, "Caption", "Volume", 38, {0, 0}, {0, 1}, {85, 0}, {150, 0});
    masterCaption.alignment = engine::Text::Align::Left;
    engine::SceneObject& masterSlider =
        engine::uiRect(e, "Slider", &masterRow, {0, 0}, {1, 1}, {0.5f, 0.5f}, {75, 0}, {-190, 0});
    presets->master = buildSlider(e, masterSlider);

    auto* anim = panel.AddComponent<engine::Animator>();
    anim->updateMode = engine::Animator::UpdateMode::UnscaledTime;
    AnimationClip open;
    open.add("", Prop::AnchoredPosition,
             {{0.0f, glm::vec3(0, kPanelClosedY, 0)}, {0.3f, glm::vec3(0, -40, 0)}});
    anim->AddState("Open", std::move(open));
    canvas.SetActive(false);

    panelCtl->panel = &canvas;
    panelCtl->menu = menuAnimator;
    panelCtl->slide = anim;
    panelCtl->content = content;
    panelCtl->list = &rows;

    m.mixer = mixer;
    m.panel = panelCtl;
    m.content = content;
    m.timer = timer;
    return m;
}

void addSoundsToMenu(engine::Engine& e, engine::SceneObject& menuPanel, MixerPanel& mixer) {
    // Room for a row of two more keys under Resume: the panel grows by 200 and sits 80 lower
    // (its top just under the top bar), the slime and Resume move up, and whatever the menu
    // holds below Resume (the ad keys and the native card) stays where it was on the screen.
    auto* panelRect = menuPanel.GetComponent<engine::RectTransform>();
    if (panelRect) {
        panelRect->sizeDelta.y += 200.0f;
        panelRect->anchoredPosition.y -= 80.0f;
    }
    float resumeY = 0.0f;
    for (int i = 0; i < menuPanel.childCount(); ++i) {
        engine::SceneObject& c = menuPanel.child(i);
        auto* rt = c.GetComponent<engine::RectTransform>();
        if (!rt || rt->anchorMin.y != 0.5f) continue;  // the title hangs from the top edge
        if (c.name() == "Icon") {
            rt->anchoredPosition.y += 160.0f;
        } else if (c.name() == "ResumeButton") {
            rt->anchoredPosition.y += 190.0f;
            resumeY = rt->anchoredPosition.y;
        } else {
            rt->anchoredPosition.y += 80.0f;  // the same place on the screen
        }
    }
    const float rowY = resumeY - 150.0f;
    engine::SpriteRef keyLook =
        shellSprite(e, "Canvas/Menu/Panel/ResumeButton", [] { return makeButtonSprite(); });
    key(e, &menuPanel, "SoundsButton", {0.5f, 0.5f}, {-205, rowY}, {390, 110}, "Sounds", keyLook)
        .addListener(&mixer, &MixerPanel::Open);

    // The switch row: its caption, then a pill with a round knob; the whole row is the button.
    engine::SceneObject& row = engine::uiRect(e, "VibrationSwitch", &menuPanel, {0.5f, 0.5f},
                                              {0.5f, 0.5f}, {0.5f, 0.5f}, {205, rowY}, {390, 110});
    image(row, glm::vec4(1, 1, 1, 0.06f), engine::makeRoundedRectSprite(48, 20, "menu_row"));
    engine::Text& caption =
        label(e, &row, "Text", "Vibration", 42, {0, 0}, {1, 1}, {-70, 0}, {-180, 0});
    caption.alignment = engine::Text::Align::Left;
    engine::SceneObject& pill =
        engine::uiRect(e, "Track", &row, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-24, 0}, {150, 76});
    auto* sw = row.AddComponent<sound::VibrationSwitch>();
    sw->track = &image(pill, kKey, engine::makeRoundedRectSprite(76, 38, "switch_track"));
    sw->track->raycastTarget = false;
    engine::SceneObject& knob =
        engine::uiRect(e, "Knob", &pill, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {0, 0}, {76, 76});
    engine::Image& k = image(knob, kWhite, engine::makeDiscSprite(96, 2.0f, "switch_knob"), false);
    k.raycastTarget = false;
    k.preserveAspect = true;
    sw->knob = knob.GetComponent<engine::RectTransform>();
    row.AddComponent<engine::Button>()->addListener(sw, &sound::VibrationSwitch::Toggle);
    sw->caption = &caption;
    // Under the switch, for a phone without a vibrator: shown by the switch.
    engine::Text& note = label(e, &row, "Note", "This phone has no vibrator", 28, {0, 0}, {1, 0},
                               {0, -30}, {80, 44});
    note.color = glm::vec4(1.0f, 1.0f, 1.0f, 0.7f);
    sw->note = &note.object();
    note.object().SetActive(false);
    // The phone is asked when the menu first opens.
    if (engine::SceneObject* open = e.FindPath("Canvas/TopBar/MenuButton"))
        if (auto* b = open->GetComponent<engine::Button>())
            b->addListener(sw, &sound::VibrationSwitch::CheckVibrator);
}

}  // namespace game
