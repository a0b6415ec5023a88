#pragma once
#include <string>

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

// A sheet of 8 x 14 cells that fills the screen at z = 0, four pop sources, and a reset
// button at the top right under its own canvas.
WrapToy buildBubbleWrap(engine::Engine& e, engine::SceneObject* parent);

// The soap-bubble group ("SoapBubbles"): a gun below the bottom edge of the screen, the bubble
// template (under an inactive holder, so only its copies run) with its burst puff, and three
// pop sources. Returns the group.
engine::SceneObject& buildSoapBubbles(engine::Engine& e, engine::SceneObject* parent);

// The soap-cutting group ("SoapCutting"): the cutter (SoapRaycast), a soap block tagged "Soap"
// in the middle of the screen, its flake particles, which land on the soap's base line and
// scrape, and the scrape sources. Returns the group.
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
};

}  // namespace game
