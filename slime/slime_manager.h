#pragma once
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "slime/slime.h"

namespace engine {
class MeshRenderer;
class SceneObject;
}  // namespace engine

namespace slime {

class Jellyfier;
class Raycaster;

// The slime catalogue and its picker: one button per slime in a scrolling list, and the
// choice of a slime, which restyles the one slime object of the scene (material, spring and
// damping rates) and the touch input (pressure parameters and sounds). Slime 0 is applied at
// start; the choice is not remembered.
class SlimeManager : public engine::Behaviour<SlimeManager> {
  public:
    static constexpr const char* kTypeName = "SlimeManager";

    engine::Ref<Jellyfier> slime;
    engine::Ref<engine::MeshRenderer> slimeRenderer;
    engine::Ref<Raycaster> raycaster;
    std::vector<Slime> slimes;  // in picker order
    // The content object of the picker's scrolling list: the buttons become its children.
    engine::Ref<engine::SceneObject> slimeContentParent;
    // Copied once per slime; carries a Button and a SlimeButton on its root.
    engine::Ref<engine::SceneObject> slimeButtonTemplate;

    // Builds the picker, then applies slime 0.
    void Start() override;
    static void describeReferences(engine::ReferenceTable& r);
    std::string describe() const override;
    static void describeMethods(engine::MethodTable& m);

    // Applies slime `slimeIndex`; an index outside the catalogue changes nothing. Vertex
    // state, the squish state and the sources' volumes carry over; a squish loop that is
    // sounding goes on as the new slime's.
    void SetSlime(int slimeIndex);
    // Unlock() on the SlimeButton of every child of the content object, in child order.
    void UnlockSlimes();
};

}  // namespace slime
