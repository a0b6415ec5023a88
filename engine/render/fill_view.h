#pragma once
#include <glm/vec3.hpp>

#include "engine/scene/component.h"

namespace engine {

// Keeps a wall (its object's SpriteRenderer) filling the main camera's view: every frame the
// object is stretched, in its own x and y, just enough that the view's corners land on the
// sprite, and never shrunk below the scale it was given. A backdrop authored for a phone held
// upright so still fills a landscape window or a wide browser tab, with no bare stripes
// beside it, and looks exactly as authored where it already filled the view.
class FillView final : public Behaviour<FillView> {
  public:
    static constexpr const char* kTypeName = "FillView";
    float margin = 1.02f;  // a little beyond the corners, for the edge pixels

    void Start() override;
    void Update() override;

  private:
    glm::vec3 authored_{1.0f};
};

}  // namespace engine
