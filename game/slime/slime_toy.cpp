#include "game/slime/slime_toy.h"

#include <memory>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "game/slime/marble_dropper.h"
#include "game/slime/picker_row.h"
#include "game/slime/slime_catalogue.h"
#include "game/slime/slime_mesh.h"
#include "slime/jellyfier.h"
#include "slime/raycaster.h"
#include "slime/slime_button.h"
#include "slime/slime_manager.h"

namespace game {

namespace {

const glm::vec4 kPanel{0.1f, 0.1f, 0.14f, 0.7f};
const glm::vec4 kCell{1.0f, 1.0f, 1.0f, 0.9f};
const glm::vec4 kKey{0.98f, 0.55f, 0.75f, 1.0f};

// The picker band sits on the shell's closed bottom strip, which ends 220 px up (a 160 px
// banner slot under a 60 px handle); the slime's lowest point is about 700 px up at 1080x1920.
constexpr float kBandY = 244.0f;
constexpr float kBandHeight = 220.0f;
constexpr float kCellSize = 150.0f;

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
    return buildSlimeToy(e, parent, makeSlimeCatalogue());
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
    t.jellyfier = t.slime->AddComponent<slime::Jellyfier>();
    t.jellyfier->controllable = true;  // marbles dent it

    // Touch input and its two sounds.
    engine::SceneObject& input = e.CreateObject("SlimeInput", t.root);
    t.raycaster = input.AddComponent<slime::Raycaster>();
    t.loopSound = e.CreateObject("LoopSound", &input).AddComponent<engine::AudioSource>();
    t.loopSound->loop = true;
    t.releaseSound = e.CreateObject("ReleaseSound", &input).AddComponent<engine::AudioSource>();
    t.raycaster->loopReleaseSounds = {t.loopSound, t.releaseSound};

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
    engine::SceneObject& marbles = e.CreateObject("Marbles", t.root);

    // The slime's interface: the picker band with the volume slider and the marble button.
    engine::SceneObject& canvas =
        rect(e, "SlimeCanvas", t.root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    canvas.AddComponent<engine::Canvas>()->sortingOrder = 5;  // under the shell's
    t.scrollView = &rect(e, "SlimeScrollView", &canvas, {0, 0}, {1, 0}, {0.5f, 0}, {0, kBandY},
                         {0, kBandHeight});
    image(*t.scrollView, kPanel);
    engine::SceneObject& viewport =
        rect(e, "Viewport", t.scrollView, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    t.content = &rect(e, "Content", &viewport, {0, 0}, {1, 1}, {0, 0.5f}, {0, 0}, {0, 0});
    auto* row = t.content->AddComponent<PickerRow>();
    row->cellWidth = kCellSize;

    engine::SceneObject& buttonHolder = e.CreateObject("Templates", t.scrollView);
    buttonHolder.SetActive(false);
    t.buttonTemplate = &rect(e, "SlimeButton", &buttonHolder, {0, 0.5f}, {0, 0.5f}, {0, 0.5f},
                             {0, 0}, {kCellSize, kCellSize});
    image(*t.buttonTemplate, kCell, "slime_button");
    t.buttonTemplate->AddComponent<engine::Button>();
    auto* slimeButton = t.buttonTemplate->AddComponent<slime::SlimeButton>();
    engine::SceneObject& icon =
        rect(e, "Icon", t.buttonTemplate, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-24, -24});
    slimeButton->slimeImage = &image(icon, glm::vec4(1.0f), "slime_unknown");
    engine::SceneObject& lock =
        rect(e, "Lock", t.buttonTemplate, {1, 1}, {1, 1}, {1, 1}, {-6, -6}, {52, 52});
    image(lock, glm::vec4(1.0f), "lock");
    slimeButton->vipButton = lock.AddComponent<engine::Button>();

    engine::SceneObject& sliderObject = rect(e, "VolumeSlider", t.scrollView, {0.5f, 1}, {0.5f, 1},
                                             {0.5f, 0}, {-60, 20}, {620, 56});
    image(sliderObject, kPanel, "slider_track");
    image(rect(e, "Handle", &sliderObject, {1, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {56, 56}),
          kKey, "slider_handle");
    t.volumeSlider = sliderObject.AddComponent<engine::Slider>();
    t.volumeSlider->minValue = 0.0f;
    t.volumeSlider->maxValue = 1.0f;
    // The sources start at full volume; the slider shows it.
    t.volumeSlider->setValueWithoutNotify(1.0f);
    t.raycaster->slimeSoundSlider = t.volumeSlider;

    t.marbleButton =
        &rect(e, "MarbleButton", t.scrollView, {1, 1}, {1, 1}, {1, 0}, {-24, 12}, {170, 72});
    image(*t.marbleButton, kKey, "button");
    auto* caption = rect(e, "Text", t.marbleButton, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})
                        .AddComponent<engine::Text>();
    caption->text = "Marble";
    caption->fontSize = 36;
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
