#pragma once
#include "engine/mesh/mesh.h"
#include "engine/scene/component.h"

namespace engine {

// Holds the mesh of its object. `sharedMesh` may be shared by many objects; mesh() gives this
// object its own copy the first time it is asked, so that changing it leaves the others alone.
class MeshFilter final : public Behaviour<MeshFilter> {
  public:
    static constexpr const char* kTypeName = "MeshFilter";
    MeshFilter() = default;
    MeshFilter(const MeshFilter& o) : Behaviour(o), sharedMesh(o.sharedMesh) {}

    MeshRef sharedMesh;
    Mesh* mesh() {
        if (sharedMesh && !ownsInstance_) {
            sharedMesh = std::make_shared<Mesh>(*sharedMesh);
            ownsInstance_ = true;
        }
        return sharedMesh.get();
    }

  private:
    bool ownsInstance_ = false;
};

}  // namespace engine
