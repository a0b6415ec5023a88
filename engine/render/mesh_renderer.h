#pragma once
#include "engine/render/material.h"
#include "engine/scene/component.h"

namespace engine {

// Draws its object's MeshFilter mesh with a material.
class MeshRenderer final : public Behaviour<MeshRenderer> {
  public:
    static constexpr const char* kTypeName = "MeshRenderer";
    MaterialRef material;
};

}  // namespace engine
