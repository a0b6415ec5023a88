#include "game/slime/slime_toy.h"

#include "engine/render/fill_view.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <glm/common.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/audio/audio_source.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/physics/collider.h"
#include "engine/physics/mesh_tree.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sprite_makers.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "game/screen_canvas.h"
#include "game/slime/impact_sound.h"
#include "game/slime/marble_dropper.h"
#include "game/slime/picker_row.h"
#include "game/slime/slime_catalogue.h"
#include "game/slime/slime_mesh.h"
#include "game/sound/slime_sounds.h"
#include "slime/jellyfier.h"
#include "slime/raycaster.h"
#include "slime/slime_button.h"
#include "slime/slime_manager.h"
#include "slime/squish_motion.h"

namespace game {

namespace {

const glm::vec4 kPanel{0.1f, 0.1f, 0.14f, 0.7f};
const glm::vec4 kCell{1.0f, 1.0f, 1.0f, 0.9f};
const glm::vec4 kKey{0.98f, 0.55f, 0.75f, 1.0f};
// The slider sits on the light studio wall: a dusky plum track and speaker, a deeper pink handle.
const glm::vec4 kTrack{0.32f, 0.24f, 0.4f, 0.3f};
const glm::vec4 kSpeaker{0.36f, 0.27f, 0.45f, 0.9f};
const glm::vec4 kHandle{0.93f, 0.36f, 0.6f, 1.0f};

// The picker band sits on the shell's closed bottom strip, which ends 308 px up (the 160 px
// banner strip under the picker's handle tab); the slime's lowest point is about 700 px up at
// 1080x1920, over the volume slider and the marble key on the band.
constexpr float kBandY = 316.0f;
constexpr float kBandHeight = 190.0f;
constexpr float kCellSize = 150.0f;
constexpr float kSliderWidth = 560.0f;
constexpr float kTrackHeight = 20.0f;
constexpr float kTiltDegrees = 50.0f;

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

// A white speaker with two sound waves on a transparent square (tinted by the image's colour).
engine::SpriteRef makeSpeakerSprite(int size = 64) {
    const float s = static_cast<float>(size);
    auto tex = engine::pictures::paint("speaker", size, size, [s](glm::vec2 p) {
        // Units of the picture's width, centre at (0.5, 0.5), y up.
        float u = (p.x + 1.0f) * 0.5f, v = (p.y + 1.0f) * 0.5f;
        float dy = std::fabs(v - 0.5f);
        // Coverage over about a pixel: positive inside.
        auto cover = [s](float inside) { return std::clamp(inside * s + 0.5f, 0.0f, 1.0f); };
        // The box (u 0.1..0.3, half height 0.12) and the cone widening to 0.3 at u 0.52.
        float box = std::min(std::min(u - 0.1f, 0.3f - u), 0.12f - dy);
        float coneHalf = 0.12f + (u - 0.3f) / 0.22f * 0.18f;
        float cone = std::min(std::min(u - 0.28f, 0.52f - u), coneHalf - dy);
        // Two arcs around (0.5, 0.5), 0.045 thick, within 50 degrees of the axis.
        float r = std::hypot(u - 0.5f, v - 0.5f);
        float ang = std::atan2(std::fabs(v - 0.5f), u - 0.5f);
        float arcs = -1.0f;
        for (float radius : {0.2f, 0.34f})
            arcs =
                std::max(arcs, std::min(0.0225f - std::fabs(r - radius), (0.87f - ang) * radius));
        return glm::vec4(1.0f, 1.0f, 1.0f, std::max({cover(box), cover(cone), cover(arcs)}));
    });
    return engine::pictures::sprite("speaker", std::move(tex));
}

// The studio wall behind the slime: light in the middle, lavender above, pink below, so that
// a clear jelly has something to show through it and the gloss has a bright world to reflect.
engine::SpriteRef makeBackdropSprite() {
    return engine::makeBackdropSprite("slime_backdrop", {0.8f, 0.78f, 0.93f}, {0.96f, 0.84f, 0.88f},
                                      {1.0f, 0.97f, 0.97f});
}

engine::MaterialRef marbleMaterial() {
    auto m = std::make_shared<engine::Material>();
    m->name = "Marble";
    m->shader = "gel";
    m->color = {0.55f, 0.8f, 1.0f, 1.0f};
    m->params["surface"] = {0.05f, 0.0f, 1.0f, 0.02f};
    m->params["translucency"] = {0.85f, 0.2f, 0.1f, 0.5f};
    return m;
}

}  // namespace

SlimeToy buildSlimeToy(engine::Engine& e, engine::SceneObject* parent) {
    // The first slime's voice is heard from the first frame; the others are made on the
    // start-up workers after everything the first frame needs, and taken when picked.
    return buildSlimeToy(e, parent, makeSlimeCatalogue(CatalogueSounds::WhenChosen));
}

SlimeToy buildSlimeToy(engine::Engine& e, engine::SceneObject* parent,
                       std::vector<slime::Slime> catalogue) {
    SlimeToy t;
    t.root = &e.CreateObject("SlimeToy", parent);

    // The blob. Its collider keeps the rest shape (the touch ray needs the surface, not the
    // dent), from the same mesh that the filter copies for the Jellyfier to shape.
    engine::MeshRef blob = makeSlimeMesh();
    t.slime = &e.CreateObject("Slime", t.root);
    t.slime->AddComponent<engine::MeshFilter>()->sharedMesh = blob;
    auto* renderer = t.slime->AddComponent<engine::MeshRenderer>();
    t.slime->AddComponent<engine::MeshCollider>()->sharedMesh = blob;
    engine::prepareMeshTree(blob);  // built on another thread while the rest is made
    t.jellyfier = t.slime->AddComponent<slime::Jellyfier>();
    t.jellyfier->controllable = true;  // marbles dent it
    // The puck lies on the studio floor, its face tipped 50 degrees up from the camera's view,
    // so that its local +z, the way a press pushes, points down and away: a dent, a press and
    // the wobble after it show in the outline and the highlights, not only toward the camera.
    const glm::quat tilt(glm::radians(glm::vec3(kTiltDegrees, 0.0f, 0.0f)));
    t.slime->transform().setLocalRotation(tilt);
    const glm::quat untilt = glm::inverse(tilt);  // for what stands upright behind it
    // Behind the blob, shown and hidden with it: the wall and the blob's soft shadow on it
    // (down and to the right, away from the key light). Sprites have no collider: touches
    // still find only the blob.
    engine::SceneObject& backdrop = e.CreateObject("Backdrop", t.slime);
    backdrop.transform().setLocalPosition(untilt * glm::vec3(0.0f, 0.0f, 8.0f));
    backdrop.transform().setLocalRotation(untilt);
    // 48 x 38 world units: covers the view at 23 units from the camera on a phone; stretched
    // wider for a landscape window or a wide browser tab.
    backdrop.transform().setLocalScale({3.0f, 1.2f, 1.0f});
    auto* wall = backdrop.AddComponent<engine::SpriteRenderer>();
    wall->sprite = makeBackdropSprite();
    wall->sortingOrder = -10;
    backdrop.AddComponent<engine::FillView>();
    engine::SceneObject& shadow = e.CreateObject("Shadow", t.slime);
    // The shadow on the floor: a flat ellipse under the puck's back, down and to the right.
    shadow.transform().setLocalPosition(untilt * glm::vec3(0.35f, -1.2f, 1.6f));
    shadow.transform().setLocalRotation(untilt);
    shadow.transform().setLocalScale({4.8f, 2.4f, 1.0f});
    auto* shade = shadow.AddComponent<engine::SpriteRenderer>();
    shade->sprite = engine::makeDiscSprite(128, 40.0f, "slime_shadow");
    shade->color = {0.3f, 0.18f, 0.35f, 0.5f};
    shade->sortingOrder = -5;

    // Touch input and its two sounds.
    // Under the slime, so that they are shown and hidden with it: no squish plays and no marble
    // falls while another toy is on screen.
    engine::SceneObject& input = e.CreateObject("SlimeInput", t.slime);
    t.raycaster = input.AddComponent<slime::Raycaster>();
    t.loopSound = e.CreateObject("LoopSound", &input).AddComponent<engine::AudioSource>();
    t.loopSound->loop = true;
    t.releaseSound = e.CreateObject("ReleaseSound", &input).AddComponent<engine::AudioSource>();
    t.raycaster->loopReleaseSounds = {t.loopSound, t.releaseSound};
    // The wet grain over the loop that follows the fingers' speed and number.
    auto* grain = e.CreateObject("GrainSound", &input).AddComponent<engine::AudioSource>();
    grain->clip = sounds::makeSquishGrain();
    grain->loop = true;
    auto* motion = input.AddComponent<slime::SquishMotion>();
    motion->loopSound = t.loopSound;
    motion->grainSound = grain;

    // Marbles: an inactive template, spawned copies fall under "Marbles".
    engine::SceneObject& templates = e.CreateObject("Templates", t.root);
    templates.SetActive(false);
    engine::SceneObject& marble = e.CreateObject("Marble", &templates);
    SlimeMeshShape ball;
    ball.radius = ball.depth = 0.3f;
    ball.bottomFlattening = 1.0f;
    ball.segments = 24;
    ball.rings = 16;
    marble.AddComponent<engine::MeshFilter>()->sharedMesh = makeSlimeMesh(ball);
    marble.AddComponent<engine::MeshRenderer>()->material = marbleMaterial();
    marble.AddComponent<engine::SphereCollider>()->radius = ball.radius;
    marble.AddComponent<engine::Rigidbody>()->mass = 0.2f;
    auto* landing = marble.AddComponent<engine::AudioSource>();
    landing->clip = sounds::makeMarbleLanding();
    landing->randomPitch = 0.08f;
    auto* impact = marble.AddComponent<ImpactSound>();
    impact->sound = landing;
    engine::SceneObject& marbles = e.CreateObject("Marbles", t.slime);

    // The slime's interface: the picker band with the volume slider and the marble button.
    engine::SceneObject& canvas =
        engine::uiRect(e, "SlimeCanvas", t.root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    game::addScreenCanvas(canvas, 5);  // under the shell's
    t.scrollView = &engine::uiRect(e, "SlimeScrollView", &canvas, {0, 0}, {1, 0}, {0.5f, 0},
                                   {0, kBandY}, {0, kBandHeight});
    // The band's shade is its viewport's: on a portrait screen the two are one rectangle, on a
    // landscape one the viewport is a column of its own beside the slime.
    engine::SceneObject& viewport =
        engine::uiRect(e, "Viewport", t.scrollView, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    image(viewport, kPanel);
    t.content = &engine::uiRect(e, "Content", &viewport, {0, 0}, {1, 1}, {0, 0.5f}, {0, 0}, {0, 0});
    auto* row = t.content->AddComponent<PickerRow>();
    row->cellWidth = kCellSize;

    engine::SceneObject& buttonHolder = e.CreateObject("Templates", t.scrollView);
    buttonHolder.SetActive(false);
    t.buttonTemplate = &engine::uiRect(e, "SlimeButton", &buttonHolder, {0, 0.5f}, {0, 0.5f},
                                       {0, 0.5f}, {0, 0}, {kCellSize, kCellSize});
    image(*t.buttonTemplate, kCell, "slime_button");
    t.buttonTemplate->AddComponent<engine::Button>();
    auto* slimeButton = t.buttonTemplate->AddComponent<slime::SlimeButton>();
    engine::SceneObject& icon = engine::uiRect(e, "Icon", t.buttonTemplate, {0, 0}, {1, 1},
                                               {0.5f, 0.5f}, {0, 0}, {-24, -24});
    slimeButton->slimeImage = &image(icon, glm::vec4(1.0f), "slime_unknown");
    engine::SceneObject& lock =
        engine::uiRect(e, "Lock", t.buttonTemplate, {1, 1}, {1, 1}, {1, 1}, {-6, -6}, {52, 52});
    image(lock, glm::vec4(1.0f), "lock");
    slimeButton->vipButton = lock.AddComponent<engine::Button>();

    // The volume slider: a speaker, then a rounded track whose fill and round handle show the
    // value. The slider's own rectangle (taller than the track) takes the finger.
    engine::SceneObject& sliderObject =
        engine::uiRect(e, "VolumeSlider", t.scrollView, {0.5f, 1}, {0.5f, 1}, {0.5f, 0}, {-40, 8},
                       {kSliderWidth, kMinKey});
    t.volumeSlider = sliderObject.AddComponent<engine::Slider>();
    engine::SpriteRef rounded = engine::makeRoundedRectSprite(48, 12, "slider_track");
    engine::SceneObject& speaker = engine::uiRect(e, "Speaker", &sliderObject, {0, 0.5f}, {0, 0.5f},
                                                  {1, 0.5f}, {-18, 0}, {60, 60});
    image(speaker, kSpeaker).sprite = makeSpeakerSprite();
    speaker.GetComponent<engine::Image>()->raycastTarget = false;
    auto stretched = [&](const std::string& name, engine::SceneObject* holder, float height) {
        return &engine::uiRect(e, name, holder, {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0},
                               {0, height});
    };
    engine::Image& track = image(*stretched("Background", &sliderObject, kTrackHeight), kTrack);
    track.sprite = rounded;
    track.type = engine::Image::Type::Sliced;
    track.raycastTarget = false;
    engine::SceneObject& fillArea = *stretched("Fill Area", &sliderObject, kTrackHeight);
    engine::SceneObject& fill =
        engine::uiRect(e, "Fill", &fillArea, {0, 0}, {1, 1}, {0, 0.5f}, {0, 0}, {0, 0});
    engine::Image& fillImage = image(fill, kKey);
    fillImage.sprite = rounded;
    fillImage.type = engine::Image::Type::Sliced;
    fillImage.raycastTarget = false;
    t.volumeSlider->fillRect = fill.GetComponent<engine::RectTransform>();
    // The handle travels the track's length; its height follows the slider's (72 - 12).
    engine::SceneObject& handleArea = *stretched("Handle Slide Area", &sliderObject, 72);
    engine::SceneObject& handle =
        engine::uiRect(e, "Handle", &handleArea, {1, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {60, -12});
    engine::Image& knob = image(handle, kHandle);
    knob.sprite = engine::makeDiscSprite(96, 2.0f, "slider_handle");
    knob.preserveAspect = true;
    knob.raycastTarget = false;
    t.volumeSlider->handleRect = handle.GetComponent<engine::RectTransform>();
    t.volumeSlider->minValue = 0.0f;
    t.volumeSlider->maxValue = 1.0f;
    // The sources start at full volume; the slider shows it.
    t.volumeSlider->setValueWithoutNotify(1.0f);
    t.volumeSlider->layoutVisuals();
    t.raycaster->slimeSoundSlider = t.volumeSlider;
    motion->volumeSlider = t.volumeSlider;
    impact->volumeSlider = t.volumeSlider;  // the marbles are the slime toy's sounds too

    t.marbleButton = &engine::uiRect(e, "MarbleButton", t.scrollView, {1, 1}, {1, 1}, {1, 0},
                                     {-24, 8}, {240, kMinKey});
    engine::Image& marbleImage = image(*t.marbleButton, kKey);
    marbleImage.sprite = engine::makeRoundedRectSprite(96, 28, "button");  // as the shell's keys
    marbleImage.type = engine::Image::Type::Sliced;
    auto* caption =
        engine::uiRect(e, "Text", t.marbleButton, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})
            .AddComponent<engine::Text>();
    caption->text = "Marble";
    caption->fontSize = 44;
    caption->color = glm::vec4(1.0f);
    t.marbleDropper = t.marbleButton->AddComponent<MarbleDropper>();
    t.marbleDropper->marbleTemplate = &marble;
    t.marbleDropper->marbleParent = &marbles;
    t.marbleButton->AddComponent<engine::Button>()->addListener([&e, id = t.marbleDropper->id()] {
        if (auto* d = dynamic_cast<MarbleDropper*>(e.componentById(id))) d->Drop();
    });

    engine::SceneObject& managerObject = e.CreateObject("SlimeManager", t.root);
    t.manager = managerObject.AddComponent<slime::SlimeManager>();
    t.manager->slime = t.jellyfier;
    t.manager->slimeRenderer = renderer;
    t.manager->raycaster = t.raycaster;
    t.manager->slimes = std::move(catalogue);
    t.manager->slimeContentParent = t.content;
    t.manager->slimeButtonTemplate = t.buttonTemplate;
    return t;
}

}  // namespace game
