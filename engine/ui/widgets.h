#pragma once
#include <array>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/font_asset.h"
#include "engine/render/texture.h"
#include "engine/scene/component.h"

namespace engine {

class Engine;
class SceneObject;

// An interface object laid out inside its parent's rectangle, for scene builders: anchors as
// fractions of the parent, pivot as a fraction of itself, position and size in pixels (size
// added to the anchored span).
SceneObject& uiRect(Engine& engine, const std::string& name, SceneObject* parent,
                    glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot, glm::vec2 position,
                    glm::vec2 size);

struct Screen;
class RectTransform;

// Root of a screen-space interface tree. Children with RectTransforms lay out inside it;
// higher sortingOrder draws later (on top).
//
// Interfaces are authored in pixels of the reference resolution (the default phone screen,
// 1080x1920). On another screen every size and offset below the canvas is multiplied by
// scaleFactor(): the geometric blend of the width and height ratios, weighted by
// matchWidthOrHeight (0 follows the width, 1 the height). At the reference size it is exactly 1.
class Canvas final : public Behaviour<Canvas> {
  public:
    static constexpr const char* kTypeName = "Canvas";
    int sortingOrder = 0;
    bool scaleWithScreenSize = true;
    glm::vec2 referenceResolution{1080.0f, 1920.0f};
    float matchWidthOrHeight = 0.5f;
    // Instead of the blend: the smaller of the width and height ratios, so that the whole
    // reference area fits on any screen (a phone turned to landscape shows the portrait layout
    // whole, centred, rather than panels piled over each other). On a screen of the reference's
    // shape both give the same factor.
    bool shrinkToFit = false;
    // With shrinkToFit: the reference of a screen wider than tall, where the interface takes
    // its landscape arrangement (zero: referenceResolution on every screen).
    glm::vec2 landscapeReferenceResolution{0.0f};

    float scaleFactor() const;
    // The canvas covers the screen's safe rectangle (Screen::safeRect): the factors are those
    // of its size.
    static float scaleFactor(const Screen& screen, const glm::vec2& reference, float match);
    // The factor of shrinkToFit.
    static float shrinkFactor(const Screen& screen, const glm::vec2& reference);
    // shrinkToFit's factor with the reference that the screen's shape picks.
    static float shrinkFactor(const Screen& screen, const glm::vec2& portraitReference,
                              const glm::vec2& landscapeReference);
};

// Layout rectangle of an interface object, relative to its parent rectangle (the screen's safe
// rectangle for a canvas). Anchors are fractions of the parent; sizeDelta is added to the anchored
// span. anchoredPosition and sizeDelta are in canvas units (pixels at the reference resolution).
class RectTransform final : public Behaviour<RectTransform> {
  public:
    static constexpr const char* kTypeName = "RectTransform";
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchoredPosition{0.0f};  // canvas units
    glm::vec2 sizeDelta{100.0f};       // canvas units

    // Screen rectangle in pixels: x, y of the bottom-left corner, width, height.
    glm::vec4 screenRect() const;
    // The same from its parent's screen rectangle (the screen's for a parent without one) and
    // its canvasScale(), for a walk down the tree that has both at hand: screenRect() asks
    // every ancestor again.
    glm::vec4 screenRectWithin(const glm::vec4& parentRect, float canvasScale) const;
    // Corners in screen pixels (z 0): bottom left, top left, top right, bottom right.
    std::array<glm::vec3, 4> GetWorldCorners() const;
    bool contains(const glm::vec2& screenPoint) const;
    // Screen pixels per canvas unit for this object (its canvas's scale factor; 1 without one).
    float canvasScale() const;
};

class Image final : public Behaviour<Image> {
  public:
    static constexpr const char* kTypeName = "Image";
    // Simple stretches the sprite over the rectangle; Sliced keeps the sprite's border
    // unstretched (corners at their pixel size in canvas units) and stretches the middle.
    enum class Type { Simple, Sliced };
    SpriteRef sprite;  // none: a plain rectangle of `color`
    glm::vec4 color{1.0f};
    bool raycastTarget = true;
    Type type = Type::Simple;
    bool preserveAspect = false;  // Simple only: fit the sprite inside the rectangle
};

// Makes its interface object a modal panel: while the object is active and its rectangle
// overlaps the screen, the interface holds every pointer, wherever it is, so that no toy and no
// 2D collider under the panel sees a touch (a dialog on a phone). A panel that slides in holds
// the pointers from its first pixel on screen; one slid fully off screen holds none.
class ModalPanel final : public Behaviour<ModalPanel> {
  public:
    static constexpr const char* kTypeName = "ModalPanel";
};

// Shows a texture directly (downloaded pictures).
class RawImage final : public Behaviour<RawImage> {
  public:
    static constexpr const char* kTypeName = "RawImage";
    TextureRef texture;
    glm::vec4 color{1.0f};
    bool raycastTarget = true;
};

// A label. Lines break at '\n' and, with `wrap`, where the next word (or, in Chinese, the next
// character) would leave the rectangle.
class Text final : public Behaviour<Text> {
  public:
    static constexpr const char* kTypeName = "Text";
    enum class Align { Left, Center, Right };
    enum class VerticalAlign { Top, Middle, Bottom };
    std::string text;   // UTF-8
    FontRef font;       // none: the interface's default face
    int fontSize = 32;  // canvas units (pixels at the reference resolution)
    glm::vec4 color{0.0f, 0.0f, 0.0f, 1.0f};
    Align alignment = Align::Center;
    VerticalAlign verticalAlignment = VerticalAlign::Middle;
    bool wrap = true;
    float lineSpacing = 1.0f;  // multiple of the font's line height
};

// Draws a sprite in the world (2D toys), facing the camera in the plane of its object.
class SpriteRenderer final : public Behaviour<SpriteRenderer> {
  public:
    static constexpr const char* kTypeName = "SpriteRenderer";
    SpriteRef sprite;
    glm::vec4 color{1.0f};
    int sortingOrder = 0;
};

// Places the active children of its object in a row, left to right, each at its own width and
// vertically centred, and (with controlParentWidth) sets the object's own width to fit them:
// the content of a horizontal scroll view. Children are expected to use a centred anchor.
class HorizontalLayoutGroup final : public Behaviour<HorizontalLayoutGroup> {
  public:
    static constexpr const char* kTypeName = "HorizontalLayoutGroup";
    float spacing = 24.0f;  // canvas units between neighbours
    float paddingLeft = 24.0f;
    float paddingRight = 24.0f;
    bool controlParentWidth = true;

    // Positions the children now (the renderer and the pointer handling call it every frame).
    void layout();
};

// Places the active children of its object in a column, top to bottom, each at its own height
// and horizontally centred, and (with controlParentHeight) sets the object's own height to fit
// them: the content of a vertical list. The children's vertical anchors are set to the top.
class VerticalLayoutGroup final : public Behaviour<VerticalLayoutGroup> {
  public:
    static constexpr const char* kTypeName = "VerticalLayoutGroup";
    float spacing = 24.0f;  // canvas units between neighbours
    float paddingTop = 24.0f;
    float paddingBottom = 24.0f;
    bool controlParentHeight = true;

    void layout();
};

// A scroll view: its rectangle is the viewport, `content` (a child) moves inside it when the
// pointer drags, and what leaves the viewport is clipped. Horizontal by default. A fling keeps
// moving and slows down (decelerationRate: share of the speed left after one second); the
// content is kept inside the viewport's span.
class ScrollRect final : public Behaviour<ScrollRect> {
  public:
    static constexpr const char* kTypeName = "ScrollRect";
    Ref<RectTransform> content;
    bool horizontal = true;
    bool vertical = false;
    bool inertia = true;
    float decelerationRate = 0.135f;
    bool clipContent = true;

    glm::vec2 velocity{0.0f};  // canvas units per second, while flung

    // 0: content at its start (left or top edge in view), 1: at its end. 0 when it fits.
    float horizontalNormalizedPosition() const;
    void setHorizontalNormalizedPosition(float t);
    // Moves the content by a drag of `screenDelta` pixels, kept in range.
    void dragBy(const glm::vec2& screenDelta);
    // Advances a fling by `seconds` (unscaled) and keeps the content in range.
    void advance(float seconds);
    static void describeReferences(ReferenceTable& r) { r.add(&ScrollRect::content); }

  private:
    void clampContent();
};

}  // namespace engine
