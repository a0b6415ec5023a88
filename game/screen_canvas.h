#pragma once
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/widgets.h"

namespace game {

// A screen canvas of the game's, drawn in `sortingOrder`: laid out at the phone's reference
// size and shrunk to fit whole on any screen, so that a phone turned to landscape (or a wide
// browser window) shows the portrait layout whole instead of piling the panels over the toys.
inline constexpr glm::vec2 kReferenceScreen{1080.0f, 1920.0f};

inline engine::Canvas& addScreenCanvas(engine::SceneObject& object, int sortingOrder) {
    auto* canvas = object.AddComponent<engine::Canvas>();
    canvas->sortingOrder = sortingOrder;
    canvas->shrinkToFit = true;
    return *canvas;
}

// The scale of the game's canvases on `screen` (canvas units to pixels), for layouts that
// place scene objects around them.
inline float screenCanvasScale(const engine::Screen& screen) {
    return engine::Canvas::shrinkFactor(screen, kReferenceScreen);
}

}  // namespace game
