#pragma once
#include <array>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/texture.h"
#include "engine/scene/component.h"

namespace engine {

// Root of a screen-space interface tree. Children with RectTransforms lay out inside it;
// higher sortingOrder draws later (on top).
class Canvas : public Behaviour<Canvas> {
  public:
    static constexpr const char* kTypeName = "Canvas";
    int sortingOrder = 0;
};

// Layout rectangle of an interface object, relative to its parent rectangle (the screen for a
// canvas). Anchors are fractions of the parent; sizeDelta is added to the anchored span.
class RectTransform : public Behaviour<RectTransform> {
  public:
    static constexpr const char* kTypeName = "RectTransform";
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchoredPosition{0.0f};  // pixels
    glm::vec2 sizeDelta{100.0f};       // pixels

    // Screen rectangle in pixels: x, y of the bottom-left corner, width, height.
    glm::vec4 screenRect() const;
    // Corners in screen pixels (z 0): bottom left, top left, top right, bottom right.
    std::array<glm::vec3, 4> GetWorldCorners() const;
    bool contains(const glm::vec2& screenPoint) const;
};

class Image : public Behaviour<Image> {
  public:
    static constexpr const char* kTypeName = "Image";
    SpriteRef sprite;
    glm::vec4 color{1.0f};
    bool raycastTarget = true;
};

// Shows a texture directly (downloaded pictures).
class RawImage : public Behaviour<RawImage> {
  public:
    static constexpr const char* kTypeName = "RawImage";
    TextureRef texture;
    glm::vec4 color{1.0f};
};

class Text : public Behaviour<Text> {
  public:
    static constexpr const char* kTypeName = "Text";
    enum class Align { Left, Center, Right };
    std::string text;   // UTF-8
    int fontSize = 32;  // pixels
    glm::vec4 color{0.0f, 0.0f, 0.0f, 1.0f};
    Align alignment = Align::Center;
};

// Draws a sprite in the world (2D toys), facing the camera in the plane of its object.
class SpriteRenderer : public Behaviour<SpriteRenderer> {
  public:
    static constexpr const char* kTypeName = "SpriteRenderer";
    SpriteRef sprite;
    glm::vec4 color{1.0f};
    int sortingOrder = 0;
};

}  // namespace engine
