#include <algorithm>
#include <cmath>
#include <string>

#include <glm/trigonometric.hpp>

#include "engine/audio/audio_source.h"
#include "engine/physics2d/collider2d.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "game/screen_canvas.h"
#include "game/sound/toy_sounds.h"
#include "game/toys/toy_pictures.h"
#include "game/toys/toy_scenes.h"
#include "toys/bubble_wrap.h"

namespace game {

namespace {

using L = ToyLayout;

// World units per screen pixel at z = 0, where the sheet lies, on a screen `height` px high.
float worldPerPixel(int height) {
    float viewH = 2.0f * L::kCameraDistance * std::tan(glm::radians(L::kFieldOfView * 0.5f));
    return viewH / static_cast<float>(std::max(height, 1));
}

// Puts the cells and the reset key where placeWrapSheet says for this screen.
void placeSheet(engine::SceneObject& sheet, engine::RectTransform* key, const engine::Screen& scr) {
    WrapPlacement at = placeWrapSheet(scr);
    float k = worldPerPixel(scr.height);
    glm::vec2 middle(0.5f * static_cast<float>(scr.width), 0.5f * static_cast<float>(scr.height));
    for (int i = 0; i < sheet.childCount(); ++i) {
        glm::vec2 c = at.cellCentre(i / L::kWrapColumns, i % L::kWrapColumns);
        engine::Transform& t = sheet.child(i).transform();
        t.setPosition({(c.x - middle.x) * k, (c.y - middle.y) * k, 0.0f});
        t.setLocalScale({at.pitch * k, at.pitch * k, 1.0f});
    }
    if (key) {
        key->anchorMin = key->anchorMax = key->pivot = at.keyAnchor;
        key->anchoredPosition = at.keyPosition;
        key->sizeDelta = {L::kResetKeyW, L::kResetKeyH};
    }
}

// Keeps the sheet in the free band of the screen when the screen changes size (a window
// resized, a phone turned).
class WrapSheetLayout : public engine::Behaviour<WrapSheetLayout> {
  public:
    static constexpr const char* kTypeName = "WrapSheetLayout";
    engine::Ref<engine::RectTransform> resetKey;

    void Start() override { apply(); }
    void Update() override {
        const engine::Screen& s = engine().screen();
        const engine::Screen::Insets& in = s.insets;
        if (s.width != width_ || s.height != height_ || in.left != insets_.left ||
            in.bottom != insets_.bottom || in.right != insets_.right || in.top != insets_.top)
            apply();
    }
    static void describeReferences(engine::ReferenceTable& r) { r.add(&WrapSheetLayout::resetKey); }

  private:
    void apply() {
        const engine::Screen& s = engine().screen();
        width_ = s.width;
        height_ = s.height;
        insets_ = s.insets;
        placeSheet(object(), resetKey, s);
    }
    int width_ = 0, height_ = 0;
    engine::Screen::Insets insets_;
};

}  // namespace

glm::vec2 WrapPlacement::cellCentre(int row, int col) const {
    float r = static_cast<float>(row) - 0.5f * (L::kWrapRows - 1);
    float c = static_cast<float>(col) - 0.5f * (L::kWrapColumns - 1);
    return transposed ? centre + glm::vec2(r, c) * pitch : centre + glm::vec2(c, r) * pitch;
}

WrapPlacement placeWrapSheet(int width, int height) {
    return placeWrapSheet(engine::Screen(width, height));
}

WrapPlacement placeWrapSheet(const engine::Screen& screen) {
    const engine::Screen::Rect safe = screen.safeRect();
    const float w = std::max(safe.w, 1.0f);
    const float h = std::max(safe.h, 1.0f);
    const bool landscape = screen.landscape();
    // The shell's interface scales with the screen as every canvas of the game does.
    const float s = game::screenCanvasScale(screen);
    const float gap = L::kGap * s;
    const float bottom = ((landscape ? L::kLandscapeBottomStrip : L::kBottomStrip) + L::kGap) * s;
    const float top = h - (L::kTopBar + L::kGap) * s;
    const float bandW = std::max(w - 2.0f * gap, 0.0f);
    const float bandH = std::max(top - bottom, 0.0f);
    WrapPlacement p;
    p.transposed = bandW > bandH;
    const float across = p.transposed ? L::kWrapRows : L::kWrapColumns;
    const float up = p.transposed ? L::kWrapColumns : L::kWrapRows;
    // The key under the top bar at the right: a strip of its own above the sheet, or a column
    // beside it (mirrored on the left, so that the sheet stays in the middle).
    const float keyW = L::kResetKeyW * s, keyH = L::kResetKeyH * s;
    const float stripH = std::max(bandH - keyH - gap, 0.0f);
    const float pitchStrip = std::min(bandW / across, stripH / up);
    const float columnW = std::max(bandW - 2.0f * (keyW + gap), 0.0f);
    const float pitchColumn = std::min(columnW / across, bandH / up);
    const bool strip = !landscape && pitchStrip >= pitchColumn;
    p.pitch = strip ? pitchStrip : pitchColumn;
    p.centre = {safe.x + 0.5f * w, safe.y + bottom + 0.5f * (strip ? stripH : bandH)};
    if (landscape) {
        // At the foot of the right column, as the picker's tab stands at the foot of the left.
        p.keyAnchor = {1.0f, 0.0f};
        p.keyPosition = {-L::kGap, L::kLandscapeBottomStrip + L::kGap};
    } else {
        p.keyAnchor = {1.0f, 1.0f};
        p.keyPosition = {-L::kGap, -(L::kTopBar + L::kGap)};
    }
    return p;
}

WrapToy buildBubbleWrap(engine::Engine& e, engine::SceneObject* parent) {
    engine::SpriteRef intact = makeWrapCellSprite(false);
    engine::SpriteRef popped = makeWrapCellSprite(true);

    // Sound sources beside the sheet, not under it: every child of the sheet must be a cell.
    engine::SceneObject& sounds = e.CreateObject("WrapPopSounds", parent);
    std::vector<engine::Ref<engine::AudioSource>> pops;
    // One source per variant, so that quick pops overlap and do not all sound alike.
    for (int i = 0; i < sounds::kWrapPopVariants; ++i) {
        engine::SceneObject& s = e.CreateObject("Pop" + std::to_string(i), &sounds);
        auto* src = s.AddComponent<engine::AudioSource>();
        src->clip = sounds::makeWrapPop(i);
        // No two pops alike: a little higher or lower, a little softer, each time.
        src->randomPitch = 0.07f;
        src->randomVolume = 0.3f;
        pops.push_back(src);
    }

    // A soft lilac cloth under the plastic, lighter in the middle.
    addToyBackdrop(e, parent, "wrap_backdrop", {0.6f, 0.57f, 0.72f}, {0.47f, 0.44f, 0.58f},
                   {0.8f, 0.78f, 0.88f});
    engine::SceneObject& sheet = e.CreateObject("BubbleWrapSheet", parent);
    auto* wrap = sheet.AddComponent<toys::BubbleWrapParent>();
    sheet.AddComponent<toys::WrapSquash>();
    wrap->popSounds = pops;
    for (int row = 0; row < L::kWrapRows; ++row)
        for (int col = 0; col < L::kWrapColumns; ++col) {
            engine::SceneObject& cell =
                e.CreateObject("Cell_" + std::to_string(row) + "_" + std::to_string(col), &sheet);
            auto* r = cell.AddComponent<engine::SpriteRenderer>();
            r->sprite = intact;
            auto* c = cell.AddComponent<engine::CircleCollider2D>();
            c->radius = 0.46f;  // a little beyond the drawn dome, which ends at 0.42
            auto* b = cell.AddComponent<toys::BubbleWrap>();
            b->renderer = r;
            b->collider = c;
            b->explodedBubble = popped;
        }

    engine::SceneObject& canvasObj = e.CreateObject("WrapCanvas", parent);
    game::addScreenCanvas(canvasObj, 10);
    engine::SceneObject& button = e.CreateObject("ResetButton", &canvasObj);
    // Below the shell's top bar, at the right, on no cell (placeSheet puts it there).
    auto* rt = button.AddComponent<engine::RectTransform>();
    button.AddComponent<engine::Image>()->sprite = makeResetButtonSprite();
    auto* btn = button.AddComponent<engine::Button>();
    // A click after the sheet is gone does nothing.
    btn->addListener(wrap, &toys::BubbleWrapParent::Reset);
    // In place before the first frame, and again whenever the screen changes.
    placeSheet(sheet, rt, e.screen());
    sheet.AddComponent<WrapSheetLayout>()->resetKey = rt;
    return {&sheet, &button};
}

}  // namespace game
