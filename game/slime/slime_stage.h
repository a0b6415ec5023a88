#pragma once
#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "game/slime/marble_dropper.h"

namespace game {

// Where the slime stands before the camera for the screen's shape, and the marbles' drop point
// with it. On a portrait phone the slime keeps the same share of the screen's width whatever
// its height: phones are about as wide in the hand, and on a taller one the slime would
// otherwise come larger (the camera's view is as high as the screen), fill a narrow screen
// and crowd two fingers' dents into one. So on a screen narrower than 9:16 it stands farther
// back, by as much as the view is taller. On a landscape screen it has the room of the middle
// to itself and comes nearer and higher (`landscapeShift`).
class SlimeStage : public engine::Behaviour<SlimeStage> {
  public:
    static constexpr const char* kTypeName = "SlimeStage";
    static void describeReferences(engine::ReferenceTable& r);

    glm::vec3 rest{0.0f};                // local position on the reference 9:16 phone
    glm::vec3 landscapeShift{0.0f};      // added on a screen wider than tall
    glm::vec3 restDrop{0.0f};            // the marbles' drop point on the reference phone, world
    engine::Ref<MarbleDropper> dropper;  // whose drop point follows, if any
    float cameraDistance = 15.0f;        // from the camera to the slime at rest, along the view

    // The offset from `rest` for a screen of `width` x `height` pixels.
    glm::vec3 shiftFor(int width, int height) const;
    // Places the slime (and the drop point) for the current screen.
    void place();

    void Start() override;
    void Update() override;

  private:
    int placedWidth_ = 0, placedHeight_ = 0;
};

}  // namespace game
