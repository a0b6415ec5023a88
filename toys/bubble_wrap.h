#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "engine/audio/audio_source.h"
#include "engine/physics2d/collider2d.h"
#include "engine/render/texture.h"
#include "engine/scene/component.h"
#include "engine/ui/widgets.h"

namespace toys {

// One cell of a bubble-wrap sheet. It pops the first time the pointer enters its collider:
// the burst picture shows, the collider switches off (so the cell cannot pop again until it is
// reset) and the sheet plays one pop sound.
class BubbleWrap : public engine::Behaviour<BubbleWrap> {
  public:
    static constexpr const char* kTypeName = "BubbleWrap";

    engine::Ref<engine::SpriteRenderer> renderer;
    engine::Ref<engine::Collider2D> collider;
    engine::SpriteRef explodedBubble;

    void Start() override;
    void OnPointerEnter() override;
    // Back to the intact picture, collider on. A popped cell pops again on the next entry.
    void Reset();
    bool popped() const;

    static void describeReferences(engine::ReferenceTable& r);
    std::string describe() const override;
    static void describeMethods(engine::MethodTable& t);

  private:
    engine::SpriteRef bubble;  // the intact picture, taken from the renderer before frame one
    bool bubbleTaken_ = false;
};

// The sheet: the parent of every cell. It plays the pop sounds and resets the cells.
class BubbleWrapParent : public engine::Behaviour<BubbleWrapParent> {
  public:
    static constexpr const char* kTypeName = "BubbleWrapParent";

    std::vector<engine::Ref<engine::AudioSource>> popSounds;

    // Plays one of `popSounds`, drawn afresh each time but never the one before (a playing one
    // starts over).
    void PlayPopSound();
    // Resets every direct child's cell, in child order. No sound.
    void Reset();

    static void describeReferences(engine::ReferenceTable& r);
    static void describeMethods(engine::MethodTable& t);

  private:
    int lastPop_ = -1;  // index of the pop played last
};

}  // namespace toys

namespace toys {

// Makes the sheet's pops physical: a cell that pops first squashes flat for a moment with its
// dome still whole, then bursts and springs back with its popped picture (`squashSeconds`,
// then `settleSeconds`), instead of swapping pictures in one frame. It watches the cells (the
// sheet object's children) and leaves their state to them: a cell reset mid-squash simply
// stops squashing.
class WrapSquash : public engine::Behaviour<WrapSquash> {
  public:
    static constexpr const char* kTypeName = "WrapSquash";

    float squashSeconds = 0.05f;
    float settleSeconds = 0.12f;
    float squash = 0.22f;  // how flat it gets: share of its height lost

    void Start() override;
    void Update() override;
    void OnDisable() override;
    int squashing() const;

  private:
    struct Cell {
        BubbleWrap* wrap = nullptr;
        engine::SpriteRenderer* renderer = nullptr;
        engine::SpriteRef intact;
        glm::vec3 scale{1.0f};
        float t = -1.0f;  // seconds since its pop; below 0: at rest
        bool wasPopped = false;
    };
    void rest(Cell& c);
    std::vector<Cell> cells_;
};

}  // namespace toys
