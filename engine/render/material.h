#pragma once
#include <memory>
#include <string>
#include <unordered_map>

#include <glm/vec4.hpp>

namespace engine {

struct Texture;

// How a surface is drawn: a shader by name and its parameters.
struct Material {
    std::string name;
    std::string shader = "standard";
    glm::vec4 color{1.0f};
    std::shared_ptr<const Texture> texture;
    std::unordered_map<std::string, glm::vec4> params;  // shader-specific values
    // Its shader reads per-vertex tangents (a normal map): a mesh drawn with it has them
    // uploaded, and one rebuilt every frame (the soft body) is asked to make them.
    bool needsTangents = false;
};
using MaterialRef = std::shared_ptr<const Material>;

}  // namespace engine
