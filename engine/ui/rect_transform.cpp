#include "engine/scene/engine.h"
#include "engine/ui/widgets.h"

namespace engine {

glm::vec4 RectTransform::screenRect() const {
    glm::vec4 parentRect(0.0f, 0.0f, static_cast<float>(engine().screen().width),
                         static_cast<float>(engine().screen().height));
    SceneObject* p = object().parent();
    RectTransform* pr = p ? p->GetComponent<RectTransform>() : nullptr;
    if (pr) parentRect = pr->screenRect();
    glm::vec2 pmin(parentRect.x, parentRect.y), psize(parentRect.z, parentRect.w);
    glm::vec2 amin = pmin + anchorMin * psize;
    glm::vec2 amax = pmin + anchorMax * psize;
    glm::vec2 size = (amax - amin) + sizeDelta;
    glm::vec2 anchorRef = amin + (amax - amin) * pivot;
    glm::vec2 pivotPos = anchorRef + anchoredPosition;
    // Scale of the object applies around the pivot.
    glm::vec3 s = object().transform().localScale();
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
    return p.x >= r.x && p.x <= r.x + r.z && p.y >= r.y && p.y <= r.y + r.w;
}

}  // namespace engine
