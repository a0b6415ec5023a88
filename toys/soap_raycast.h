#pragma once
#include <glm/vec3.hpp>

#include "engine/particles/particle_system.h"
#include "engine/render/camera.h"
#include "engine/scene/component.h"

namespace toys {

// Sheds the soap particles where the held pointer moves across an object tagged "Soap" fast
// enough; stops them when the pointer holds still, slows, leaves the soap or lifts.
class SoapRaycast : public engine::Behaviour<SoapRaycast> {
  public:
    static constexpr const char* kTypeName = "SoapRaycast";
    static constexpr float kParticleDepth = -0.5f;  // world z of the cut point, always

    engine::Ref<engine::ParticleSystem> soapParticles;
    float emissionThreshold = 10.0f;  // screen pixels per frame (frames, not seconds)

    void Start() override;
    void Update() override;
    // Hidden mid-cut: the press is forgotten, and a cutting buzz must not outlive the cutter.
    void OnDisable() override;
    bool isEmitting() const { return emitting; }

    static void describeReferences(engine::ReferenceTable& r);

  private:
    void ManageRaycasting();
    void stopParticles();

    glm::vec3 actualPos{0.0f};    // pixels, z 0
    glm::vec3 previousPos{0.0f};  // pixels, last frame over the soap; kept across presses
    engine::Camera* mainCamera = nullptr;
    bool emitting = false;
};

}  // namespace toys
