/*
 * Turns anchors, offsets and pivots into rectangles in screen coordinates, held as x, y, width,
 * height. A canvas takes the screen's safe rectangle, and each rectangle below it is worked out
 * from its parent's. Canvas settings give one scale factor, which applies to offsets and sizes but
 * not to the anchors' fractions. screenRect() climbs the parents for every call, while
 * screenRectWithin() lets a caller walking down the tree pass in what it already has.
 */
#include <cmath>

#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"

namespace engine {

float Canvas::scaleFactor(const Screen& screen, const glm::vec2& reference, float match) {
    const Screen::Rect area = screen.safeRect();
    if (reference.x <= 0.0f || reference.y <= 0.0f || area.w <= 0.0f || area.h <= 0.0f) return 1.0f;
    // Blend in log space, so that a screen twice as wide and half as high gives 1 at 0.5.
    float lw = std::log2(area.w / reference.x);
    // With twice the reference width and an equal height, lw is 1 and lh is 0: match 0 gives 2,
    // match 1 gives 1, and 0.5 gives about 1.41.
    float lh = std::log2(area.h / reference.y);
    float m = std::fmin(std::fmax(match, 0.0f), 1.0f);
    return std::exp2(lw + (lh - lw) * m);
}

float Canvas::shrinkFactor(const Screen& screen, const glm::vec2& reference) {
    const Screen::Rect area = screen.safeRect();
    if (reference.x <= 0.0f || reference.y <= 0.0f || area.w <= 0.0f || area.h <= 0.0f) return 1.0f;
    // The smaller ratio wins, so the whole reference area fits: ratios of 1.0 and 0.8 give 0.8.
    return std::fmin(area.w / reference.x, area.h / reference.y);
}

float Canvas::shrinkFactor(const Screen& screen, const glm::vec2& portraitReference,
                           const glm::vec2& landscapeReference) {
    const bool wide =
        screen.landscape() && landscapeReference.x > 0.0f && landscapeReference.y > 0.0f;
    return shrinkFactor(screen, wide ? landscapeReference : portraitReference);
}

float Canvas::scaleFactor() const {
    if (!scaleWithScreenSize) return 1.0f;
    if (shrinkToFit)
        return shrinkFactor(engine().screen(), referenceResolution, landscapeReferenceResolution);
    return scaleFactor(engine().screen(), referenceResolution, matchWidthOrHeight);
}

float RectTransform::canvasScale() const {
    // The outermost canvas sets the scale for everything under it, nested canvases included.
    const Canvas* found = nullptr;
    // No break on a match: the climb goes on to the root, so the last canvas found is the
    // outermost.
    for (const SceneObject* o = &object(); o; o = o->parent())
        if (const Canvas* c = o->GetComponent<Canvas>()) found = c;
    return found ? found->scaleFactor() : 1.0f;
}

glm::vec4 RectTransform::screenRect() const {
    const Screen::Rect safe = engine().screen().safeRect();
    glm::vec4 screen(safe.x, safe.y, safe.w, safe.h);
    // A canvas root covers the screen inside its insets, whatever its own anchors say.
    if (object().GetComponent<Canvas>()) return screen;
    glm::vec4 parentRect = screen;
    SceneObject* p = object().parent();
    RectTransform* pr = p ? p->GetComponent<RectTransform>() : nullptr;
    // Recurses until it meets a canvas, or a parent without a RectTransform, where the safe
    // rectangle stands in.
    if (pr) parentRect = pr->screenRect();
    return screenRectWithin(parentRect, canvasScale());
}

glm::vec4 RectTransform::screenRectWithin(const glm::vec4& parentRect, float k) const {
    if (object().GetComponent<Canvas>()) {
        // As screenRect(): a canvas root covers the screen inside its insets.
        const Screen::Rect safe = engine().screen().safeRect();
        return {safe.x, safe.y, safe.w, safe.h};
    }
    glm::vec2 pmin(parentRect.x, parentRect.y), psize(parentRect.z, parentRect.w);
    glm::vec2 amin = pmin + anchorMin * psize;
    glm::vec2 amax = pmin + anchorMax * psize;
    // Anchors that coincide leave sizeDelta as the whole size; anchors apart make it a difference
    // from their span. In a parent 1000 wide at k = 2, anchors 0 and 1 with a sizeDelta of -20
    // give 1000 - 40 = 960.
    glm::vec2 size = (amax - amin) + sizeDelta * k;
    glm::vec2 anchorRef = amin + (amax - amin) * pivot;
    glm::vec2 pivotPos = anchorRef + anchoredPosition * k;
    // Scale of the object applies around the pivot.
    glm::vec3 s = object().transform().localScale();
    // Children anchor to this scaled size, but their own offsets and sizeDelta do not take up the
    // scale.
    size *= glm::vec2(s.x, s.y);
    glm::vec2 lo = pivotPos - size * pivot;
    return {lo.x, lo.y, size.x, size.y};
}

std::array<glm::vec3, 4> RectTransform::GetWorldCorners() const {
    glm::vec4 r = screenRect();
    return {glm::vec3(r.x, r.y, 0), glm::vec3(r.x, r.y + r.w, 0),
            glm::vec3(r.x + r.z, r.y + r.w, 0), glm::vec3(r.x + r.z, r.y, 0)};
}

bool RectTransform::contains(const glm::vec2& p) const {
    glm::vec4 r = screenRect();
    // Half open: the right and top edges belong to the neighbour.
    return p.x >= r.x && p.x < r.x + r.z && p.y >= r.y && p.y < r.y + r.w;
}

SceneObject& uiRect(Engine& engine, const std::string& name, SceneObject* parent,
                    glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot, glm::vec2 position,
                    glm::vec2 size) {
    SceneObject& o = engine.CreateObject(name, parent);
    auto* rt = o.AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return o;
}

}  // namespace engine
