// Row layout and scroll views.
#include <cmath>

#include "engine/scene/scene_object.h"
#include "engine/ui/widgets.h"

namespace engine {

// Places the active children left to right in child order, each centred vertically on the parent's
// middle line. Children without a RectTransform take no space.
void HorizontalLayoutGroup::layout() {
    SceneObject& self = object();
    float cursor = paddingLeft;
    bool any = false;
    for (int i = 0; i < self.childCount(); ++i) {
        SceneObject& ch = self.child(i);
        if (!ch.activeSelf() || ch.pendingDestroy()) continue;
        RectTransform* rt = ch.GetComponent<RectTransform>();
        if (!rt) continue;
        glm::vec3 s = ch.transform().localScale();
        float w = rt->sizeDelta.x * s.x;
        float h = rt->sizeDelta.y * s.y;
        rt->anchorMin = rt->anchorMax = {0.0f, 0.5f};
        // The anchored position locates the pivot, not the left edge. With padding 10, width 100,
        // pivot 0.5 and spacing 5, the pivot lands at 60 and the next child starts at 115.
        rt->anchoredPosition = {cursor + w * rt->pivot.x, (rt->pivot.y - 0.5f) * h};
        cursor += w + spacing;
        any = true;
    }
    if (!controlParentWidth) return;
    // The loop adds spacing after every child, so the last one is taken back; an empty row has
    // none to remove.
    float total = (any ? cursor - spacing : cursor) + paddingRight;
    RectTransform* own = self.GetComponent<RectTransform>();
    if (!own) return;
    if (own->anchorMin.x == own->anchorMax.x) {
        own->sizeDelta.x = total;
        return;
    }
    // Stretched anchors: the anchored span is part of the width, in canvas units.
    SceneObject* p = self.parent();
    RectTransform* pr = p ? p->GetComponent<RectTransform>() : nullptr;
    float k = own->canvasScale();
    float parentWidth = pr ? pr->screenRect().z / k : 0.0f;
    // With a total of 300, a parent 200 wide and anchors 0 to 1, the anchors already supply 200
    // and sizeDelta.x becomes 100.
    own->sizeDelta.x = total - parentWidth * (own->anchorMax.x - own->anchorMin.x);
}

// Stacks children from the top edge down and leaves their horizontal anchors and positions alone.
void VerticalLayoutGroup::layout() {
    SceneObject& self = object();
    float cursor = paddingTop;  // down from the top edge
    bool any = false;
    for (int i = 0; i < self.childCount(); ++i) {
        SceneObject& ch = self.child(i);
        if (!ch.activeSelf() || ch.pendingDestroy()) continue;
        RectTransform* rt = ch.GetComponent<RectTransform>();
        if (!rt) continue;
        float h = rt->sizeDelta.y * ch.transform().localScale().y;
        rt->anchorMin.y = rt->anchorMax.y = 1.0f;
        // Positions grow upwards, hence the minus signs. With padding 10, height 40 and pivot 0.5,
        // the pivot sits at -30.
        rt->anchoredPosition.y = -cursor - h * (1.0f - rt->pivot.y);
        cursor += h + spacing;
        any = true;
    }
    if (!controlParentHeight) return;
    float total = (any ? cursor - spacing : cursor) + paddingBottom;
    RectTransform* own = self.GetComponent<RectTransform>();
    if (!own) return;
    if (own->anchorMin.y == own->anchorMax.y) {
        own->sizeDelta.y = total;
        return;
    }
    SceneObject* p = self.parent();
    RectTransform* pr = p ? p->GetComponent<RectTransform>() : nullptr;
    float k = own->canvasScale();
    float parentHeight = pr ? pr->screenRect().w / k : 0.0f;
    own->sizeDelta.y = total - parentHeight * (own->anchorMax.y - own->anchorMin.y);
}

// Gives 0 when the content's left edge meets the view's and 1 when the right edges meet. A view at
// 100, 300 wide, over content at -50, 600 wide, gives 150 / 300 = 0.5.
float ScrollRect::horizontalNormalizedPosition() const {
    RectTransform* view = object().GetComponent<RectTransform>();
    if (!content || !view) return 0.0f;
    glm::vec4 v = view->screenRect(), c = content->screenRect();
    float room = c.z - v.z;
    // Content no wider than the view cannot scroll, and this also keeps the division away from
    // zero.
    if (room <= 0.0f) return 0.0f;
    return std::fmin(std::fmax((v.x - c.x) / room, 0.0f), 1.0f);
}

void ScrollRect::setHorizontalNormalizedPosition(float t) {
    RectTransform* view = object().GetComponent<RectTransform>();
    if (!content || !view) return;
    glm::vec4 v = view->screenRect(), c = content->screenRect();
    float room = std::fmax(c.z - v.z, 0.0f);
    t = std::fmin(std::fmax(t, 0.0f), 1.0f);
    float wantX = v.x - t * room;
    // The rectangles are in screen units while anchoredPosition is in canvas units, so the shift
    // is divided by the canvas scale.
    content->anchoredPosition.x += (wantX - c.x) / content->canvasScale();
    // Otherwise a fling in progress would carry the content away from the position just set.
    velocity = {0.0f, 0.0f};
}

// Shifts the content by the least amount that leaves no gap at the view's edges, and stops the
// velocity on an axis it had to correct.
void ScrollRect::clampContent() {
    RectTransform* view = object().GetComponent<RectTransform>();
    if (!content || !view) return;
    glm::vec4 v = view->screenRect(), c = content->screenRect();
    float k = content->canvasScale();
    auto fit = [](float viewLo, float viewSize, float lo, float size) {
        // Content smaller than the view sits at the view's start; larger covers it fully.
        if (size <= viewSize) return viewLo - lo;
        if (lo > viewLo) return viewLo - lo;
        // For a view from 0 to 300, content from -350 to 250 leaves a gap of 50 on the right and
        // moves by +50.
        if (lo + size < viewLo + viewSize) return viewLo + viewSize - (lo + size);
        return 0.0f;
    };
    if (horizontal) {
        float dx = fit(v.x, v.z, c.x, c.z);
        if (dx != 0.0f) {
            content->anchoredPosition.x += dx / k;
            velocity.x = 0.0f;
        }
    }
    if (vertical) {
        // The start of a vertical list is its top edge.
        float top = v.y + v.w, ctop = c.y + c.w;
        float dy = 0.0f;
        // Short content, or content whose top has dropped below the view's top, is aligned at the
        // top. Otherwise a bottom edge above the view's bottom is pulled down to it.
        if (c.w <= v.w || ctop < top)
            dy = top - ctop;
        else if (c.y > v.y)
            dy = v.y - c.y;
        if (dy != 0.0f) {
            content->anchoredPosition.y += dy / k;
            velocity.y = 0.0f;
        }
    }
}

void ScrollRect::dragBy(const glm::vec2& screenDelta) {
    if (!content) return;
    float k = content->canvasScale();
    if (horizontal) content->anchoredPosition.x += screenDelta.x / k;
    if (vertical) content->anchoredPosition.y += screenDelta.y / k;
    clampContent();
}

// Velocity is in canvas units per second, so it moves the content without the scale division that
// dragBy needs.
void ScrollRect::advance(float seconds) {
    if (!content) return;
    if (inertia && seconds > 0.0f && (velocity.x != 0.0f || velocity.y != 0.0f)) {
        if (horizontal) content->anchoredPosition.x += velocity.x * seconds;
        if (vertical) content->anchoredPosition.y += velocity.y * seconds;
        // The rate is the share of speed left after one second, whatever the frame length: at
        // 0.25, half a second leaves half the speed.
        velocity *= std::pow(decelerationRate, seconds);
        // Exponential decay only approaches zero, so speeds below one unit per second are cut off.
        if (std::fabs(velocity.x) < 1.0f) velocity.x = 0.0f;
        if (std::fabs(velocity.y) < 1.0f) velocity.y = 0.0f;
    } else if (!inertia) {
        velocity = {0.0f, 0.0f};
    }
    // Runs even when nothing moves, so a change in the size of the view or content is corrected
    // too.
    clampContent();
}

}  // namespace engine
