#pragma once
#include <string>

#include "engine/render/texture.h"
#include "engine/scene/component.h"

namespace language {

// A fixed alternative for one label or picture: when the shown language differs from the
// authored one, before its first frame, the object's label shows `transstr` in the language
// manager's font and its image (or raw image) shows `trancsprite`.
class ItemTransalte : public engine::Behaviour<ItemTransalte> {
  public:
    static constexpr const char* kTypeName = "ItemTransalte";
    std::string transstr;
    engine::SpriteRef trancsprite;  // may be empty: pictures then stay as they are

    void Start() override;
};

}  // namespace language
