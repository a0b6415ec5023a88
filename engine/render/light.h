#pragma once
#include <glm/vec3.hpp>

#include "engine/scene/component.h"

namespace engine {

// A directional light: parallel rays travelling along its object's forward axis (local +z),
// like sunlight. The renderer uses up to four active lights; with none in the scene it falls
// back to a built-in key and fill light so that nothing renders black.
class Light final : public Behaviour<Light> {
  public:
    static constexpr const char* kTypeName = "Light";
    enum class Type { Directional };

    Type type = Type::Directional;
    glm::vec3 color{1.0f};  // sRGB, as picked by an author
    float intensity = 1.0f;
};

}  // namespace engine
