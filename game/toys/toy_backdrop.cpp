#include "engine/render/fill_view.h"
#include "engine/render/sprite_makers.h"
#include "engine/ui/widgets.h"
#include "game/toys/toy_scenes.h"

namespace game {

engine::SceneObject& addToyBackdrop(engine::Engine& e, engine::SceneObject* parent,
                                    const std::string& name, glm::vec3 top, glm::vec3 bottom,
                                    glm::vec3 glow) {
    engine::SceneObject& backdrop = e.CreateObject("Backdrop", parent);
    // As the slime's wall: 48 x 38 world units at 23 units from the camera, wide enough for a
    // landscape window. No collider, so it never takes a touch.
    backdrop.transform().setLocalPosition({0.0f, 0.0f, 8.0f});
    backdrop.transform().setLocalScale({3.0f, 1.2f, 1.0f});
    auto* wall = backdrop.AddComponent<engine::SpriteRenderer>();
    wall->sprite = engine::makeBackdropSprite(name, top, bottom, glow);
    wall->sortingOrder = -10;
    backdrop.AddComponent<engine::FillView>();  // wider still for a wider window
    return backdrop;
}

}  // namespace game
