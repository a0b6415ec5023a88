#include <algorithm>
#include <cmath>
#include <string>

#include <glm/trigonometric.hpp>

#include "engine/audio/audio_source.h"
#include "engine/physics2d/collider2d.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "game/sounds/toy_sounds.h"
#include "game/toys/toy_pictures.h"
#include "game/toys/toy_scenes.h"
#include "toys/bubble_wrap.h"

namespace game {

WrapToy buildBubbleWrap(engine::Engine& e, engine::SceneObject* parent) {
    using L = ToyLayout;
    // The view at z = 0: its height from the camera's field of view, its width from the
    // screen's shape. Cells are square and as large as both directions allow.
    float viewH = 2.0f * L::kCameraDistance * std::tan(glm::radians(L::kFieldOfView * 0.5f));
    const engine::Screen& scr = e.screen();
    float aspect =
        scr.height > 0 ? static_cast<float>(scr.width) / static_cast<float>(scr.height) : 0.5625f;
    float viewW = viewH * aspect;
    float pitch = std::min(viewW / L::kWrapColumns, viewH / L::kWrapRows);

    engine::SpriteRef intact = makeWrapCellSprite(false);
    engine::SpriteRef popped = makeWrapCellSprite(true);

    // Sound sources beside the sheet, not under it: every child of the sheet must be a cell.
    engine::SceneObject& sounds = e.CreateObject("WrapPopSounds", parent);
    std::vector<engine::AudioSource*> pops;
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
            float x = (static_cast<float>(col) - 0.5f * (L::kWrapColumns - 1)) * pitch;
            float y = (static_cast<float>(row) - 0.5f * (L::kWrapRows - 1)) * pitch;
            cell.transform().setLocalPosition({x, y, 0.0f});
            cell.transform().setLocalScale({pitch, pitch, 1.0f});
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
    canvasObj.AddComponent<engine::Canvas>()->sortingOrder = 10;
    engine::SceneObject& button = e.CreateObject("ResetButton", &canvasObj);
    auto* rt = button.AddComponent<engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = {1.0f, 1.0f};
    rt->pivot = {1.0f, 1.0f};
    // Below the shell's 160 px top bar, whose canvas draws over this one.
    rt->anchoredPosition = {-36.0f, -196.0f};
    rt->sizeDelta = {240.0f, 120.0f};
    button.AddComponent<engine::Image>()->sprite = makeResetButtonSprite();
    auto* btn = button.AddComponent<engine::Button>();
    // By id: a click after the sheet is gone does nothing.
    uint64_t sheetId = sheet.id();
    engine::Engine* eng = &e;
    btn->addListener([eng, sheetId] {
        if (engine::SceneObject* s = eng->objectById(sheetId))
            if (auto* p = s->GetComponent<toys::BubbleWrapParent>()) p->Reset();
    });
    return {&sheet, &button};
}

}  // namespace game
