#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace engine {

// RGBA8 pixels, row 0 at the bottom.
struct Texture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    uint64_t version = 1;
};
using TextureRef = std::shared_ptr<const Texture>;

// A picture cut from a texture (whole texture when rect is empty), with its size in world units
// at `pixelsPerUnit`. `border` (pixels: left, bottom, right, top) marks the edges that a sliced
// image keeps unstretched, such as the rounded corners of a button.
struct Sprite {
    std::string name;
    TextureRef texture;
    int x = 0, y = 0, w = 0, h = 0;  // pixel rect from the bottom left; w == 0: whole texture
    float pixelsPerUnit = 100.0f;
    glm::vec4 border{0.0f};
    glm::vec2 pivot{0.5f};  // fraction of the rect; world sprites are placed around it
};
using SpriteRef = std::shared_ptr<const Sprite>;

}  // namespace engine
