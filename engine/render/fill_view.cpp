#include "engine/render/fill_view.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/widgets.h"

namespace engine {

void FillView::Start() {
    authored_ = transform().localScale();
}

void FillView::Update() {
    Camera* cam = engine().mainCamera();
    auto* wall = object().GetComponent<SpriteRenderer>();
    if (!cam || !wall || !wall->sprite) return;
    const Sprite& s = *wall->sprite;
    float w = static_cast<float>(s.w ? s.w : (s.texture ? s.texture->width : 0));
    float h = static_cast<float>(s.h ? s.h : (s.texture ? s.texture->height : 0));
    if (w <= 0.0f || h <= 0.0f || s.pixelsPerUnit <= 0.0f) return;
    w /= s.pixelsPerUnit;
    h /= s.pixelsPerUnit;

    // The wall's plane, and where the rays through the screen's corners meet it, in the
    // wall's own units (its current scale undone by InverseTransformPoint).
    const Transform& t = transform();
    const glm::vec3 centre = t.position();
    const glm::vec3 normal = t.TransformDirection({0.0f, 0.0f, 1.0f});
    const Screen& screen = engine().screen();
    const float sw = static_cast<float>(std::max(screen.width, 1));
    const float sh = static_cast<float>(std::max(screen.height, 1));
    // How far past its edges the view reaches on each side, as a multiple of the half-widths.
    float needX = 0.0f, needY = 0.0f;
    for (glm::vec2 corner :
         {glm::vec2(0, 0), glm::vec2(sw, 0), glm::vec2(0, sh), glm::vec2(sw, sh)}) {
        Ray r = cam->ScreenPointToRay({corner, 0.0f});
        float across = glm::dot(r.direction, normal);
        if (std::fabs(across) < 1e-6f) return;  // seen edge on: nothing to fill
        float along = glm::dot(centre - r.origin, normal) / across;
        if (along <= 0.0f) return;  // behind the camera
        glm::vec3 p = t.InverseTransformPoint(r.GetPoint(along));
        needX =
            std::max(needX, p.x >= 0.0f ? p.x / ((1.0f - s.pivot.x) * w) : -p.x / (s.pivot.x * w));
        needY =
            std::max(needY, p.y >= 0.0f ? p.y / ((1.0f - s.pivot.y) * h) : -p.y / (s.pivot.y * h));
    }
    if (!std::isfinite(needX) || !std::isfinite(needY)) return;
    glm::vec3 scale = t.localScale();
    scale.x = std::max(authored_.x, scale.x * needX * margin);
    scale.y = std::max(authored_.y, scale.y * needY * margin);
    transform().setLocalScale(scale);
}

}  // namespace engine
