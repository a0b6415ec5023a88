#pragma once
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/engine.h"

namespace game {

// Builders of the small toys, called inside Engine::LoadScene by the game scene. Each puts its
// toy under `parent` (nullptr: a root) and assumes the game's main camera: at (0, 0, -15),
// looking along +z, vertical field of view 60 degrees.
// Their sounds are synthesised by the game's toy sound set as they are built.

struct WrapToy {
    engine::SceneObject* sheet;        // "BubbleWrapSheet": BubbleWrapParent, one child per cell
    engine::SceneObject* resetButton;  // "WrapCanvas/ResetButton": its click resets the sheet
};

// A sheet of 8 x 14 cells at z = 0, four pop sources, and a reset button under its own canvas.
// The sheet (its WrapSheetLayout) fills the band of the screen the shell leaves free, and
// follows the screen's size: see placeWrapSheet.
WrapToy buildBubbleWrap(engine::Engine& e, engine::SceneObject* parent);

// The soap-bubble group ("SoapBubbles"): a gun below the bottom edge of the screen, the bubble
// template (under an inactive holder, so only its copies run) with its burst puff, and three
// pop sources. Returns the group.
engine::SceneObject& buildSoapBubbles(engine::Engine& e, engine::SceneObject* parent);

// The soap-cutting group ("SoapCutting"): the cutter (SoapRaycast), a soap block tagged "Soap"
// that the carver (SoapCarver) carves, scaled and placed to fit the screen's free band (see
// placeSoapBar) and again whenever the screen changes, its flake particles, which land on the
// soap's base line and scrape, its curls (SoapCurls), which lie there, the scrape sources and
// the new bar key. Returns the group.
engine::SceneObject& buildSoapCutting(engine::Engine& e, engine::SceneObject* parent);

// A soft wall far behind a toy (sRGB colours), shown and hidden with `parent`.
engine::SceneObject& addToyBackdrop(engine::Engine& e, engine::SceneObject* parent,
                                    const std::string& name, glm::vec3 top, glm::vec3 bottom,
                                    glm::vec3 glow);

// Sizes the builders lay out with, for tests and the lead's layout.
struct ToyLayout {
    static constexpr int kWrapColumns = 8;
    static constexpr int kWrapRows = 14;
    static constexpr float kCameraDistance = 15.0f;
    static constexpr float kFieldOfView = 60.0f;  // degrees, vertical
    // The shell's bars, in canvas units (pixels at 1080 x 1920): the top bar, and the bottom
    // strip of the banner under the closed picker's handle tab. On a landscape screen the tab
    // stands at the left end of the toy's band, beside the sheet: the strip is the banner's.
    static constexpr float kTopBar = 160.0f;
    static constexpr float kBottomStrip = 310.0f;
    static constexpr float kLandscapeBottomStrip = 160.0f;
    static constexpr float kResetKeyW = 280.0f, kResetKeyH = 140.0f;
    static constexpr float kGap = 12.0f;  // between the sheet, the key and the bars
};

// Where the wrap sheet stands on a screen of `width` x `height` pixels: square cells as large
// as they can be in the band between the shell's bars, less a place for the reset key (a strip
// above the sheet, or a column beside it on a wide screen, whichever leaves larger cells). On a
// screen wider than that band is tall, the sheet's rows run across (14 wide, 8 high). On a
// landscape screen the sheet keeps a column free at either side, the picker's tab in the left
// one and the reset key at the foot of the right one.
struct WrapPlacement {
    float pitch = 0.0f;       // screen pixels per cell
    glm::vec2 centre{0.0f};   // the sheet's middle, screen pixels (origin bottom left)
    bool transposed = false;  // rows run across the screen
    // The reset key: its anchor (its pivot too) on the screen, and its offset in canvas units.
    glm::vec2 keyAnchor{1.0f, 1.0f};
    glm::vec2 keyPosition{0.0f};
    // Screen pixels of the middle of the cell at (row, col).
    glm::vec2 cellCentre(int row, int col) const;
};
WrapPlacement placeWrapSheet(int width, int height);
// The same inside the safe rectangle of `screen` (its insets kept clear).
WrapPlacement placeWrapSheet(const engine::Screen& screen);

// Where the soap bar may stand on `screen`: the band between the shell's bars (inside the safe
// rectangle) less the new bar key's place, a strip above the bar on a portrait screen, a
// column either side on a landscape one (the key at the foot of the right column). The bar's
// outline takes the middle of the band with a margin round it, as large as it fits.
struct SoapBarPlacement {
    engine::Screen::Rect band{};      // screen pixels, origin bottom left
    glm::vec2 keyAnchor{1.0f, 1.0f};  // the key's anchor and pivot on the screen
    glm::vec2 keyPosition{0.0f};      // its offset from there, canvas units
};
SoapBarPlacement placeSoapBar(const engine::Screen& screen);

}  // namespace game
