#pragma once
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/widgets.h"

namespace game {

// A screen canvas of the game's, drawn in `sortingOrder`: laid out inside the screen's safe
// rectangle at one of two reference sizes and shrunk to fit it whole. A screen taller than
// wide takes the portrait phone's reference; one wider than tall (a phone turned sideways, a
// tablet, a desktop window) the landscape reference, where the game's screen layout
// (game/screen_layout.h) arranges the panels beside the toys instead of under them. The two
// are each other's mirror, so that the scale does not jump where a window turns square.
inline constexpr glm::vec2 kReferenceScreen{1080.0f, 1920.0f};
inline constexpr glm::vec2 kLandscapeReferenceScreen{1920.0f, 1080.0f};

// The strip along the foot of every screen that the host's banner takes, in canvas units:
// the game puts no key there.
inline constexpr float kBannerStrip = 160.0f;

// Every key of the game is at least this large across its smaller side, in canvas units: at
// the smallest scale a phone gives (a 360 px wide portrait screen, 844 x 390 turned) it is
// more than 44 of the page's CSS pixels, the size a fingertip hits without a second try.
inline constexpr float kMinKey = 140.0f;

inline engine::Canvas& addScreenCanvas(engine::SceneObject& object, int sortingOrder) {
    auto* canvas = object.AddComponent<engine::Canvas>();
    canvas->sortingOrder = sortingOrder;
    canvas->shrinkToFit = true;
    canvas->referenceResolution = kReferenceScreen;
    canvas->landscapeReferenceResolution = kLandscapeReferenceScreen;
    return *canvas;
}

// The scale of the game's canvases on `screen` (canvas units to pixels), for layouts that
// place scene objects around them.
inline float screenCanvasScale(const engine::Screen& screen) {
    return engine::Canvas::shrinkFactor(screen, kReferenceScreen, kLandscapeReferenceScreen);
}

// The banner's strip on `screen`, in pixels from the bottom left: the foot of the safe
// rectangle, across its whole width.
inline engine::Screen::Rect bannerStrip(const engine::Screen& screen) {
    engine::Screen::Rect safe = screen.safeRect();
    return {safe.x, safe.y, safe.w, kBannerStrip * screenCanvasScale(screen)};
}

}  // namespace game
