#pragma once
// Small scenes shared by the slime tests.
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "engine/mesh/mesh_filter.h"
#include "engine/scene/engine.h"
#include "game/slime/slime_mesh.h"
#include "slime/jellyfier.h"

namespace slimetest {

constexpr float kDt = 1.0f / 60.0f;

struct Placement {
    glm::vec3 position{0.0f};
    glm::vec3 eulerDegrees{0.0f};
    glm::vec3 scale{1.0f};
};

// A blob of about `vertices` vertices (not a whole number of the kernel's blocks).
inline engine::MeshRef smallBlob(int vertices = 2100) {
    return game::makeSlimeMesh(game::slimeShapeWithVertices(vertices));
}

// One slime object with a Jellyfier, set up by one frame of kDt, placed under a parent so
// that its world transform has two levels.
struct SlimeRig {
    engine::Engine engine;
    engine::SceneObject* slime = nullptr;
    slime::Jellyfier* jelly = nullptr;
    engine::MeshRef rest;

    explicit SlimeRig(engine::MeshRef mesh = smallBlob(), const Placement& place = {},
                      float bounceSpeed = 80.0f, float stiffness = 5.0f)
        : rest(std::move(mesh)) {
        engine.LoadScene([&](engine::Engine& e) {
            auto& parent = e.CreateObject("Toy");
            parent.transform().setLocalPosition({0.1f, -0.2f, 0.0f});
            slime = &e.CreateObject("Slime", &parent);
            slime->transform().setLocalPosition(place.position);
            slime->transform().setLocalEulerDegrees(place.eulerDegrees);
            slime->transform().setLocalScale(place.scale);
            if (rest) slime->AddComponent<engine::MeshFilter>()->sharedMesh = rest;
            jelly = slime->AddComponent<slime::Jellyfier>();
            jelly->bounceSpeed = bounceSpeed;
            jelly->stiffness = stiffness;
        });
        engine.tick(kDt);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.tick(kDt);
    }
    // The rest vertex nearest to `point` (mesh space).
    int nearestVertex(const glm::vec3& point) const {
        int v = 0;
        for (int i = 1; i < rest->vertexCount(); ++i)
            if (glm::distance(rest->vertices[size_t(i)], point) <
                glm::distance(rest->vertices[size_t(v)], point))
                v = i;
        return v;
    }
    // World point of the slime's rest vertex i.
    glm::vec3 worldOfVertex(int i) const {
        return slime->transform().TransformPoint(rest->vertices[static_cast<size_t>(i)]);
    }
};

}  // namespace slimetest
